#pragma once
// A host's window as a DAW's toolkit (GTK) makes one on X11, for tests that embed an editor
// the way the VST2 and VST3 wrappers do (the editor's window made a child of a window of the
// host): a top-level window holding the area the editor goes into and, beside it, a 1 x 1
// focus window that holds the keyboard focus while the host has it, so the host gets keys
// wherever the pointer is. Asked with WM_TAKE_FOCUS, it puts the focus there (at the time
// the message gives, as GTK does). It uses an X connection of its own, and handles what
// arrived only when the test calls processEvents.
#include <juce_gui_basics/juce_gui_basics.h>

namespace QN::GuiTest
{
class FakeHostWindow
{
public:
    /** The window on the screen, in X server pixels, mapped. */
    explicit FakeHostWindow (juce::Rectangle<int> screenArea);
    ~FakeHostWindow();

    bool isAvailable() const;

    /** The window an editor is embedded in: pass it to addToDesktop (0, window). */
    void* getEmbeddingWindow() const;
    /** Puts the component into the host's window as the plug-in wrappers do, at its top-left
        corner, and waits until it shows. */
    bool embed (juce::Component& editor);
    /** The X server's pixel of a point of the embedded editor. (The framework's own idea of
        where an embedded window lies on the screen is not to be trusted: it learns the host
        window's place only now and then, and keeps it when the host's window moves.) */
    juce::Point<int> toScreen (juce::Point<int> pointInEditor) const;

    /** The host takes the keyboard focus, as when the user clicks into it. */
    void takeFocus();
    /** Handles what arrived: focus requests, keys. */
    void processEvents();
    /** The host's focus window has the X keyboard focus. */
    bool hasFocus();
    /** Handles events and runs the message loop until the host has the focus. */
    bool waitForFocus (int timeoutMilliseconds = 3000);
    /** A key typed now (through `input`) reaches the host. */
    template <typename Input>
    bool receivesKey (Input& input, const char* keyName, int timeoutMilliseconds = 3000)
    {
        processEvents();
        forgetKeys();
        input.tapKey (keyName);
        return waitForKey (keyName, timeoutMilliseconds);
    }

    /** The names of the keys the host received ("space", "Return"), oldest first. */
    const juce::StringArray& getKeysReceived() const noexcept { return keys; }
    void forgetKeys() { keys.clear(); }

private:
    bool waitForKey (const char* keyName, int timeoutMilliseconds);

    void* display;
    juce::Rectangle<int> screenArea;
    unsigned long topLevel = 0, embeddingArea = 0, focusWindow = 0;
    unsigned long protocols = 0, takeFocusAtom = 0;
    juce::StringArray keys;

    JUCE_DECLARE_NON_COPYABLE (FakeHostWindow)
};
} // namespace QN::GuiTest
