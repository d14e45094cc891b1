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

void XInput::moveTo (juce::Point<int> screen, int delayMilliseconds)
{
    XTestFakeMotionEvent (asDisplay (display), -1, screen.x, screen.y, (unsigned long) delayMilliseconds);
    XFlush (asDisplay (display));
}

void XInput::pressButton (bool down)
{
    XTestFakeButtonEvent (asDisplay (display), 1, down ? True : False, CurrentTime);
    XFlush (asDisplay (display));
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
        XTestFakeButtonEvent (asDisplay (display), button, True, (unsigned long) (i == 0 ? firstDelayMilliseconds : gapMilliseconds));
        XTestFakeButtonEvent (asDisplay (display), button, False, CurrentTime);
    }
    XFlush (asDisplay (display));
}

void XInput::tapKey (const char* keyName)
{
    const auto code = XKeysymToKeycode (asDisplay (display), XStringToKeysym (keyName));
    XTestFakeKeyEvent (asDisplay (display), code, True, CurrentTime);
    XTestFakeKeyEvent (asDisplay (display), code, False, CurrentTime);
    XFlush (asDisplay (display));
}

void XInput::pressEscape() { tapKey ("Escape"); }
} // namespace QN::GuiTest
