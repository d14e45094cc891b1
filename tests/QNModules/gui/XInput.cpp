/*
 * Drives the pointer and keyboard of an X server over its own connection, opened at construction
 * and closed at destruction. Motion, button and key requests go through XTest, so the server
 * itself generates the events, while the nudges are client messages sent straight to one window.
 * Apart from isAvailable() and the destructor, the methods use the connection without checking it,
 * so a test has to see isAvailable() return true first. Requests collect in Xlib's output buffer,
 * which is why the senders end with a flush.
 */
#include "XInput.h"

#include "tests/support/TestSupport.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace QN::GuiTest
{
namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }

/** A message of no meaning to `window`: something for its program to read. */
void sendNudge (Display* d, Window window)
{
    // Zeroed, so the message's data is all zeros. With NoEventMask the server delivers it to the
    // client that created the window, whatever events that client selected. Flushing is left to
    // the caller.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (d, "QN_TEST_NUDGE", False);
    event.xclient.format = 32;
    XSendEvent (d, window, False, NoEventMask, &event);
}
} // namespace

// A null name makes Xlib take the display from the DISPLAY environment variable; if it can't be
// opened, the pointer stays null.
XInput::XInput() : display (XOpenDisplay (nullptr)) {}

XInput::~XInput()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

bool XInput::isAvailable() const
{
    int event = 0, error = 0, major = 0, minor = 0;
    return display != nullptr && XTestQueryExtension (asDisplay (display), &event, &error, &major, &minor);
}

void XInput::moveTo (juce::Point<int> screen, int delayMilliseconds)
{
    // Screen -1 means the one the pointer is on now.
    XTestFakeMotionEvent (asDisplay (display), -1, screen.x, screen.y, (unsigned long) delayMilliseconds);
    XFlush (asDisplay (display));
}

void XInput::pressButton (bool down)
{
    XTestFakeButtonEvent (asDisplay (display), 1, down ? True : False, CurrentTime);
    XFlush (asDisplay (display));
}

void XInput::typeText (const juce::String& text)
{
    auto* d = asDisplay (display);
    const auto shift = XKeysymToKeycode (d, XK_Shift_L);
    for (auto character : text)
    {
        // Stays NoSymbol for a character outside the supported set, which the assertion below
        // catches.
        KeySym symbol = NoSymbol;
        if (character == ' ')
            symbol = XK_space;
        else if (character == '.')
            symbol = XK_period;
        else if (character == '-')
            symbol = XK_minus;
        else if (character == '_')
            symbol = XK_underscore;
        else if (juce::CharacterFunctions::isLetterOrDigit (character))
            symbol = XStringToKeysym (juce::String::charToString (juce::CharacterFunctions::toLowerCase (character)).toRawUTF8());
        jassert (symbol != NoSymbol);
        const auto code = XKeysymToKeycode (d, symbol);
        // Letters are looked up in lower case, so Shift is what makes the capital: "Ab" goes out
        // as Shift down, a down, a up, Shift up, b down, b up.
        const bool shifted = juce::CharacterFunctions::isUpperCase (character) || character == '_';
        if (shifted)
            XTestFakeKeyEvent (d, shift, True, CurrentTime);
        XTestFakeKeyEvent (d, code, True, CurrentTime);
        XTestFakeKeyEvent (d, code, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent (d, shift, False, CurrentTime);
        XFlush (d);
    }
}

void XInput::nudge()
{
    auto* d = asDisplay (display);
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    // The child is None when the pointer is over the bare root window, where there is no program
    // to wake.
    if (! XQueryPointer (d, DefaultRootWindow (d), &root, &child, &x, &y, &wx, &wy, &mask) || child == None)
        return;
    sendNudge (d, child);
    XFlush (d);
}

juce::String XInput::describePointer() const
{
    auto* d = asDisplay (display);
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (! XQueryPointer (d, DefaultRootWindow (d), &root, &child, &x, &y, &wx, &wy, &mask))
        return "pointer not on the screen";
    return "pointer at " + juce::String (x) + "," + juce::String (y) + ((mask & Button1Mask) != 0 ? ", button down" : ", button up")
         + " over window " + juce::String::toHexString ((juce::int64) child);
}

void XInput::clickAt (juce::Point<int> screen)
{
    moveTo (screen);
    Test::pumpMessages (50);
    pressButton (true);
    Test::pumpMessages (20);
    pressButton (false);
    Test::pumpMessages (50);
}

void XInput::turnWheel (int notches, bool down, int gapMilliseconds, int firstDelayMilliseconds)
{
    // Buttons 4 and 5 are the wheel's notches, up and down.
    const unsigned int button = down ? 5 : 4;
    for (int i = 0; i < notches; ++i)
    {
        // Only the press carries a delay; CurrentTime is 0, so the release follows at once. With 3
        // notches, a first delay of 50 and a gap of 10, the presses come about 50, 60 and 70 ms
        // after the server starts on them.
        XTestFakeButtonEvent (asDisplay (display), button, True, (unsigned long) (i == 0 ? firstDelayMilliseconds : gapMilliseconds));
        XTestFakeButtonEvent (asDisplay (display), button, False, CurrentTime);
    }
    XFlush (asDisplay (display));
}

void XInput::tapKey (const char* keyName)
{
    auto* d = asDisplay (display);
    const auto code = XKeysymToKeycode (d, XStringToKeysym (keyName));
    XTestFakeKeyEvent (d, code, True, CurrentTime);
    XTestFakeKeyEvent (d, code, False, CurrentTime);
    // JUCE 7 reads its X connection only when the socket has data: a key that one of its
    // timers' round trips (the pointer query, say) took off the socket waits in Xlib's queue
    // until something more arrives, as the user's next move would bring. A message of no
    // meaning to the window with the focus is that something more.
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus (d, &focus, &revertTo);
    // None and PointerRoot are special focus values, not windows a message could be sent to.
    if (focus != None && focus != PointerRoot)
        sendNudge (d, focus);
    XFlush (d);
}

void XInput::pressEscape() { tapKey ("Escape"); }
} // namespace QN::GuiTest
