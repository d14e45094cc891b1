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

void XInput::pressEscape()
{
    const auto code = XKeysymToKeycode (asDisplay (display), XK_Escape);
    XTestFakeKeyEvent (asDisplay (display), code, True, CurrentTime);
    XTestFakeKeyEvent (asDisplay (display), code, False, CurrentTime);
    XFlush (asDisplay (display));
}
} // namespace QN::GuiTest
