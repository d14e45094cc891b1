#pragma once
// Real input for tests that put windows on an X desktop (Xvfb): pointer motion, clicks and
// keys through the X server's test extension, so they reach the program as a user's would.
// (Xlib's headers stay in XInput.cpp: their macros clash with other headers.)
#include <juce_gui_basics/juce_gui_basics.h>

namespace QN::GuiTest
{
class XInput
{
public:
    XInput();
    ~XInput();

    /** A display with the test extension. */
    bool isAvailable() const;

    /** Screen points are the X server's pixels (logical points times the desktop scale). */
    void moveTo (juce::Point<int> screen);
    /** The left button down or up where the pointer is. Give the program a moment after a
        move before pressing: a press that arrives together with the move can be lost. */
    void pressButton (bool down);
    void pressEscape();
    /** Types the text key by key (letters, digits, space, '.', '-' and '_'), with Shift
        held for capitals, as a user types it into the window that has the X focus. */
    void typeText (const juce::String& text);

private:
    void* display;

    JUCE_DECLARE_NON_COPYABLE (XInput)
};
} // namespace QN::GuiTest
