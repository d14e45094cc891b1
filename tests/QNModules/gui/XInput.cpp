#include "XInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace QN::GuiTest
{
namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }
} // namespace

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

void XInput::moveTo (juce::Point<int> screen)
{
    XTestFakeMotionEvent (asDisplay (display), -1, screen.x, screen.y, CurrentTime);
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
    if (! XQueryPointer (d, DefaultRootWindow (d), &root, &child, &x, &y, &wx, &wy, &mask) || child == None)
        return;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = child;
    event.xclient.message_type = XInternAtom (d, "QN_TEST_NUDGE", False);
    event.xclient.format = 32;
    XSendEvent (d, child, False, NoEventMask, &event);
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

void XInput::pressEscape()
{
    const auto code = XKeysymToKeycode (asDisplay (display), XK_Escape);
    XTestFakeKeyEvent (asDisplay (display), code, True, CurrentTime);
    XTestFakeKeyEvent (asDisplay (display), code, False, CurrentTime);
    XFlush (asDisplay (display));
}
} // namespace QN::GuiTest
