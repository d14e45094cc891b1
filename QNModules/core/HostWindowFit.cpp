// JUCE's X11 declarations (its display connection and its table of Xlib functions); the
// plug-in loads Xlib only through that table.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "QNModules/core/HostWindowFit.h"

#include <cmath>

namespace QN
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
/** Keeps the X errors of the requests made while it lives away from the host: an X error
    that reaches a host whose handler is GTK's default ends the host. The host's window can
    be gone by the time we look at it (the host closes it before it tells the plug-in). */
class ScopedErrorTrap
{
public:
    explicit ScopedErrorTrap (::Display* d) : display (d)
    {
        failed() = false;
        previous = juce::X11Symbols::getInstance()->xSetErrorHandler (onError);
    }

    ~ScopedErrorTrap()
    {
        juce::X11Symbols::getInstance()->xSync (display, False);
        juce::X11Symbols::getInstance()->xSetErrorHandler (previous);
    }

    /** Waits until the server has handled every request made so far; true when none failed. */
    bool succeeded()
    {
        juce::X11Symbols::getInstance()->xSync (display, False);
        return ! failed();
    }

private:
    static bool& failed()
    {
        static bool flag = false;
        return flag;
    }

    static int onError (::Display*, XErrorEvent*)
    {
        failed() = true;
        return 0;
    }

    ::Display* display;
    XErrorHandler previous = nullptr;
};

struct Geometry
{
    unsigned int width = 0, height = 0;
};

bool getGeometry (::Display* display, ::Window window, Geometry& g)
{
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int border = 0, depth = 0;
    return juce::X11Symbols::getInstance()->xGetGeometry (display, window, &root, &x, &y, &g.width, &g.height, &border, &depth) != 0;
}

/** The X window of the editor's peer, when the editor is what a host embedded: the
    component of a peer, or that component's only content (JUCE's VST2 wrapper holds the
    editor in a component of its own). */
::Window embeddedWindowOf (juce::Component& editor)
{
    auto* peer = editor.getPeer();
    if (peer == nullptr || ! editor.isShowing())
        return 0;
    auto& holder = peer->getComponent();
    if (&holder != &editor && &holder != editor.getParentComponent())
        return 0;
    return (::Window) peer->getNativeHandle();
}

} // namespace
#endif

HostWindowFit::HostWindowFit (juce::Component& editorToFit, std::function<juce::Rectangle<int>()> frameSizeOf)
    : editor (editorToFit), frameSize (std::move (frameSizeOf))
{
}

HostWindowFit::~HostWindowFit()
{
    stopTimer();
}

void HostWindowFit::setWatching (bool shouldWatch)
{
    if (shouldWatch)
    {
        startTimer (intervalMilliseconds);
        update();
    }
    else
    {
        stopTimer();
    }
}

void HostWindowFit::update()
{
    const auto frame = frameSize();
    if (frame != followedFrame)
    {
        followedFrame = frame;
        hostsOwnSize = {};
    }
    if (frame.isEmpty())
        return; // not sized yet

#if JUCE_LINUX || JUCE_BSD
    const auto window = embeddedWindowOf (editor);
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (window == 0 || display == nullptr)
        return;

    Geometry host;
    {
        auto* x = juce::X11Symbols::getInstance();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        ScopedErrorTrap trap (display);
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (x->xQueryTree (display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
            x->xFree (children);
        const bool embedded = parent != 0 && parent != root && getGeometry (display, parent, host);
        if (! trap.succeeded() || ! embedded)
            return;
    }

    // The host's window in the editor's units (JUCE places an embedded window in physical pixels).
    const auto scale = (double) editor.getPeer()->getPlatformScaleFactor();
    const juce::Point<int> hostSize ((int) std::floor (host.width / scale), (int) std::floor (host.height / scale));

    // While the editor is at its frame's size, the host's window has the size the host
    // chose for it. Once the editor took that size, a host window that grows again is the
    // host answering the editor's new size, and is not followed.
    if (editor.getWidth() == frame.getWidth() && editor.getHeight() == frame.getHeight())
        hostsOwnSize = hostSize;
    const int width = juce::jmax (frame.getWidth(), juce::jmin (hostSize.x, hostsOwnSize.x));
    const int height = juce::jmax (frame.getHeight(), juce::jmin (hostSize.y, hostsOwnSize.y));
    if (width != editor.getWidth() || height != editor.getHeight())
        editor.setSize (width, height);
#endif
}
} // namespace QN
