#pragma once
// The one window class behind the modal dialogs: shown at the parent editor's
// scale, centred over it and kept inside its screen, always on top, with the
// system's title bar and a fixed size. Closing it ends the modal state, which
// deletes it.
#include <juce_gui_basics/juce_gui_basics.h>

namespace QN
{
class StandardDialogWindow : public juce::DialogWindow
{
public:
    /** Takes ownership of the content; the parent may be null. */
    StandardDialogWindow (const juce::String& title, juce::Component* content, juce::Component* parent);

    float getDesktopScaleFactor() const override;
    void closeButtonPressed() override;

    float getDialogScale() const noexcept { return dialogScale; }

    /** Where a W x H window goes for a parent: centred on the parent's centre
        (screen coordinates divided by the scale) and kept 12 pixels inside
        the parent's work area. Exposed for tests. */
    static juce::Rectangle<int> placeOverParent (juce::Point<int> parentCentreOnScreen, juce::Rectangle<int> workArea,
                                                 float scale, int width, int height);

private:
    float dialogScale = 1.0f;
};

/** Creates the dialog on the heap and enters its modal state (deleted when
    dismissed); the caller gets a pointer it does not own. */
StandardDialogWindow* launchModalDialog (StandardDialogWindow* dialog);
} // namespace QN
