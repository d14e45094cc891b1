// JUCE's X11 declarations (its display connection and its table of Xlib functions); the
// plug-in loads Xlib only through that table.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "QNModules/core/HostWindowFit.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include <cmath>

namespace QN
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
/** The X window of the editor's peer, when the editor is what a host embedded and it is
    showing: the component of a peer, or that component's only content (JUCE's VST2 wrapper
    holds the editor in a component of its own). */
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

struct HostLook
{
    bool embedded = false;         ///< the editor's window has a parent other than the root
    unsigned int width = 0, height = 0;
};

/** The size of the window that holds the editor's window, in physical pixels. Only the
    editor's own window is named in a request, and then its parent as the server reports it
    in that reply: both exist while the editor's window does. */
HostLook lookAtHost (::Display* display, ::Window window)
{
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    HostLook look;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (x->xQueryTree (display, window, &root, &parent, &children, &count) != 0)
    {
        if (children != nullptr)
            x->xFree (children);
        if (parent != 0 && parent != root)
        {
            ::Window parentRoot = 0;
            int px = 0, py = 0;
            unsigned int border = 0, depth = 0;
            look.embedded = x->xGetGeometry (display, parent, &parentRoot, &px, &py, &look.width, &look.height, &border, &depth) != 0;
        }
    }
    return look;
}

/** Events that replies of ours read off the connection wait in Xlib's queue, where JUCE's
    loop, which wakes when the connection has something to read, would not see them before
    the next event arrives: hands them to it. */
void dispatchEventsReadByOurRequests (::Display* display)
{
    auto* x = juce::X11Symbols::getInstance();
    bool waiting = false;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        waiting = x->xEventsQueued (display, QueuedAlready) > 0;
    }
    if (waiting)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x->xConnectionNumber (display));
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
    // Only ever from the timer: a look may hand X events to JUCE's loop, which must not
    // happen inside the component callback that changed the editor's visibility.
    if (shouldWatch && ! isTimerRunning())
        startTimer (intervalMilliseconds);
    else if (! shouldWatch)
        stopTimer();
}

void HostWindowFit::timerCallback()
{
#if JUCE_LINUX || JUCE_BSD
    const auto frame = frameSize();
    const auto window = embeddedWindowOf (editor);
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (frame.isEmpty() || window == 0 || display == nullptr)
        return;

    const auto host = lookAtHost (display, window);
    if (host.embedded)
    {
        // The host's window in the editor's units (JUCE places an embedded window in physical pixels).
        const auto scale = (double) editor.getPeer()->getPlatformScaleFactor();
        const juce::Point<int> hostSize ((int) std::floor (host.width / scale), (int) std::floor (host.height / scale));
        const auto size = follower.look ({ frame.getWidth(), frame.getHeight() }, { editor.getWidth(), editor.getHeight() }, hostSize);
        if (size != juce::Point<int> (editor.getWidth(), editor.getHeight()))
            editor.setSize (size.x, size.y);
    }

    // Last: the events may do anything, down to changing the editor again.
    dispatchEventsReadByOurRequests (display);
#endif
}
} // namespace QN
