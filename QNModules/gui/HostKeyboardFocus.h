#pragma once
// An editor inside a host's window leaves the keyboard to the host. On X11 the framework
// gives its window the keyboard focus at every click into it, whatever the clicked control
// wants, and drops the keys no control uses: the host's own keys (Space, Ctrl+S, ...) would
// stop working until the user clicked into the host. After a click in such an editor, and
// whenever the keyboard focus moves inside it, the focus goes back to the host, unless a
// text field of ours is being edited or a menu or dialog of ours is open (they need the
// keys, and the framework closes a menu when its process loses the focus). It waits for an
// open menu or dialog to close. Windows of our own (standalone, dialogs) are left alone.
// One per process, shared by every parameter widget.
#include <juce_gui_basics/juce_gui_basics.h>

namespace QN
{
class HostKeyboardFocus : private juce::MouseListener,
                          private juce::FocusChangeListener,
                          private juce::AsyncUpdater,
                          private juce::Timer
{
public:
    HostKeyboardFocus();
    ~HostKeyboardFocus() override;

private:
    /** Nothing of ours needs the keyboard: no text field has the focus, no menu or dialog of
        ours is open. */
    static bool isKeyboardFreeForHost();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void globalFocusChanged (juce::Component*) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    /** Gives the keyboard back to the host when the editor last clicked inside a host's
        window, or nothing, holds it and nothing of ours needs it. */
    void giveBackIfFree();

    /** The top-level component of the editor last clicked inside a host's window. */
    juce::Component::SafePointer<juce::Component> embeddedEditor;

    JUCE_DECLARE_NON_COPYABLE (HostKeyboardFocus)
};
} // namespace QN
