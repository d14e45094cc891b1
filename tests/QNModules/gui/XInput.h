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

    /** Screen points are the X server's pixels (logical points times the desktop scale).
        With a delay the X server waits that long after the request before it moves (the
        requests of this connection wait with it), so a sequence of requests sent at once
        keeps its spacing in the events' time stamps however late the program reads them. */
    void moveTo (juce::Point<int> screen, int delayMilliseconds = 0);
    /** The left button down or up where the pointer is. Give the program a moment after a
        move before pressing: a press that arrives together with the move can be lost. */
    void pressButton (bool down);
    /** A click as a user makes one: the pointer moves there, rests, and the left button goes
        down and up, the program's message loop running in between. */
    void clickAt (juce::Point<int> screen);
    /** Wheel notches where the pointer is, spaced by the X server: the first after
        `firstDelayMilliseconds`, then one every `gapMilliseconds`. Down is the wheel turned
        towards the user (a view scrolls on towards its end, a knob turns down). */
    void turnWheel (int notches, bool down, int gapMilliseconds, int firstDelayMilliseconds = 0);
    /** A key pressed and released, by its X key name ("space", "Return", "3"). */
    void tapKey (const char* keyName);
    void pressEscape();
    /** Makes the program look at its X connection again: a client message (which it ignores)
        to the window under the pointer. JUCE reads X events when its connection has data
        to read; events that arrived while it waited for the answer to a request of its own
        (its tooltip window asks for the pointer position every 123 ms) wait in Xlib's queue
        until more data comes, so a click can sit there unseen while nothing else happens. */
    void nudge();
    /** Where the X server has the pointer and which buttons it has down (a round trip). */
    juce::String describePointer() const;
    /** Types the text key by key (letters, digits, space, '.', '-' and '_'), with Shift
        held for capitals, as a user types it into the window that has the X focus. */
    void typeText (const juce::String& text);

private:
    void* display;

    JUCE_DECLARE_NON_COPYABLE (XInput)
};
} // namespace QN::GuiTest
