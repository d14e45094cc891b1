/*
 * Builds three nested X11 windows over a private connection and plays the host's part in the focus
 * protocol. The keyboard focus reaches the host either directly, through takeFocus, or when
 * processEvents reads a WM_TAKE_FOCUS message. Key presses read in that same loop collect in
 * `keys`, where waitForKey looks for them, so both wait methods drain the connection before they
 * test their condition. Without a display no window exists, and a test has to ask isAvailable
 * before using the rest.
 */
#include "FakeHostWindow.h"

#include "tests/support/TestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace QN::GuiTest
{
namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }
constexpr long keyMask = KeyPressMask;
} // namespace

FakeHostWindow::FakeHostWindow (juce::Rectangle<int> area) : display (XOpenDisplay (nullptr)), screenArea (area)
{
    if (display == nullptr)
        return;
    auto* d = asDisplay (display);
    const auto root = DefaultRootWindow (d);
    XSetWindowAttributes attributes {};
    attributes.event_mask = keyMask;
    attributes.background_pixel = BlackPixel (d, DefaultScreen (d));
    topLevel = XCreateWindow (d, root, area.getX(), area.getY(), (unsigned) area.getWidth(), (unsigned) area.getHeight(), 0,
                              CopyFromParent, InputOutput, CopyFromParent, CWEventMask | CWBackPixel, &attributes);
    embeddingArea = XCreateWindow (d, topLevel, 0, 0, (unsigned) area.getWidth(), (unsigned) area.getHeight(), 0,
                                   CopyFromParent, InputOutput, CopyFromParent, CWEventMask | CWBackPixel, &attributes);
    // An InputOnly window can have no depth, border or background, so those arguments are 0 and
    // CWBackPixel is left out of the mask; the server would answer BadMatch otherwise.
    focusWindow = XCreateWindow (d, topLevel, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &attributes);

    protocols = XInternAtom (d, "WM_PROTOCOLS", False);
    takeFocusAtom = XInternAtom (d, "WM_TAKE_FOCUS", False);
    Atom list[] = { (Atom) takeFocusAtom };
    XSetWMProtocols (d, topLevel, list, 1);
    XStoreName (d, topLevel, "fake host");

    // Children are mapped before their parent, so they become viewable together with it.
    // XSetInputFocus needs a viewable window, which this one is even at (-1, -1), outside its
    // parent's visible area.
    XMapWindow (d, focusWindow);
    XMapWindow (d, embeddingArea);
    XMapWindow (d, topLevel);
    XSync (d, False);
}

FakeHostWindow::~FakeHostWindow()
{
    if (display == nullptr)
        return;
    // Destroys the child windows too.
    XDestroyWindow (asDisplay (display), topLevel);
    XCloseDisplay (asDisplay (display));
}

bool FakeHostWindow::isAvailable() const { return display != nullptr; }

void* FakeHostWindow::getEmbeddingWindow() const { return (void*) (uintptr_t) embeddingArea; }

bool FakeHostWindow::embed (juce::Component& editor)
{
    editor.setTopLeftPosition (0, 0);
    editor.addToDesktop (0, getEmbeddingWindow());
    editor.setVisible (true);
    return Test::pumpUntil ([&] { return editor.isShowing(); }, 5000);
}

juce::Point<int> FakeHostWindow::toScreen (juce::Point<int> pointInEditor) const
{
    // With the area at (100, 50) and a global scale of 1.5, editor point (10, 20) becomes (15, 30)
    // and then (115, 80).
    return screenArea.getTopLeft() + (pointInEditor.toFloat() * juce::Desktop::getInstance().getGlobalScaleFactor()).roundToInt();
}

bool FakeHostWindow::waitForFocus (int timeoutMilliseconds)
{
    return Test::pumpUntil ([&] { processEvents(); return hasFocus(); }, timeoutMilliseconds);
}

bool FakeHostWindow::waitForKey (const char* keyName, int timeoutMilliseconds)
{
    return Test::pumpUntil ([&] { processEvents(); return keys.contains (keyName); }, timeoutMilliseconds);
}

void FakeHostWindow::takeFocus()
{
    XSetInputFocus (asDisplay (display), focusWindow, RevertToParent, CurrentTime);
    XSync (asDisplay (display), False);
}

void FakeHostWindow::processEvents()
{
    auto* d = asDisplay (display);
    // XNextEvent blocks on an empty queue, hence the XPending test.
    while (XPending (d) > 0)
    {
        XEvent event;
        XNextEvent (d, &event);
        if (event.type == ClientMessage && event.xclient.message_type == (Atom) protocols
            && (unsigned long) event.xclient.data.l[0] == takeFocusAtom)
        {
            // The server ignores a request whose time is older than the last focus change, so a
            // stale message cannot steal the focus back.
            XSetInputFocus (d, focusWindow, RevertToParent, (Time) event.xclient.data.l[1]);
            XSync (d, False);
        }
        else if (event.type == KeyPress)
        {
            // Index 0 is the unshifted symbol: Shift+A is recorded as "a".
            if (const char* name = XKeysymToString (XLookupKeysym (&event.xkey, 0)))
                keys.add (name);
        }
    }
}

bool FakeHostWindow::hasFocus()
{
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus (asDisplay (display), &focus, &revertTo);
    return focus == (Window) focusWindow;
}
} // namespace QN::GuiTest
