// Xlib's headers come with JUCE's X11 declarations here only: their macros clash with other
// headers, so nothing else is included after them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "QNModules/gui/X11Embedding.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace QN::X11Embedding
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
using juce::X11Symbols;

::Display* getDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr && windowSystem->isX11Available() ? windowSystem->getDisplay() : nullptr;
}

::Window windowOf (juce::ComponentPeer& peer) { return (::Window) peer.getNativeHandle(); }

/** The window's parent, or 0 when X cannot tell. */
::Window parentOf (::Display* display, ::Window window, ::Window& root)
{
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int numChildren = 0;
    if (X11Symbols::getInstance()->xQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
        return 0;
    if (children != nullptr)
        X11Symbols::getInstance()->xFree (children);
    return parent;
}

bool hasProperty (::Display* display, ::Window window, ::Atom property)
{
    if (property == None)
        return false;
    const juce::XWindowSystemUtilities::GetXProperty prop (display, window, property, 0, 1, false, AnyPropertyType);
    return prop.success && prop.actualType != None;
}

/** An atom that some client made already, else None. Asked each time: the framework keeps
    only those that existed when it started, before a window manager or a host made them. */
::Atom existingAtom (::Display* display, const char* name)
{
    return X11Symbols::getInstance()->xInternAtom (display, name, True);
}

bool listsTakeFocus (::Display* display, ::Window window)
{
    const auto protocols = existingAtom (display, "WM_PROTOCOLS");
    const auto takeFocus = existingAtom (display, "WM_TAKE_FOCUS");
    if (protocols == None || takeFocus == None)
        return false;
    const juce::XWindowSystemUtilities::GetXProperty prop (display, window, protocols, 0, 64, false, XA_ATOM);
    if (! prop.success || prop.actualFormat != 32)
        return false;
    const auto* list = reinterpret_cast<const unsigned long*> (prop.data);
    for (unsigned long i = 0; i < prop.numItems; ++i)
        if ((::Atom) list[i] == takeFocus)
            return true;
    return false;
}

/** The managed top-level window the peer's window lies in (the first ancestor that a window
    manager marked, or the one just below the root), or 0. */
::Window hostTopLevelOf (::Display* display, ::Window window)
{
    const auto managed = existingAtom (display, "WM_STATE");
    ::Window root = 0;
    for (auto current = parentOf (display, window, root); current != 0; )
    {
        if (current == root)
            return 0;
        ::Window parent = parentOf (display, current, root);
        if (parent == 0)
            return 0;
        if (parent == root || hasProperty (display, current, managed))
            return current;
        current = parent;
    }
    return 0;
}

/** An empty append to a property of our own window: the X server answers it with a notice. */
::Atom touchOwnProperty (::Display* display, ::Window ownWindow)
{
    auto* x = X11Symbols::getInstance();
    const auto atom = x->xInternAtom (display, "_QN_TIME_STAMP", False);
    const unsigned char nothing = 0;
    x->xChangeProperty (display, ownWindow, atom, XA_CARDINAL, 32, PropModeAppend, &nothing, 0);
    return atom;
}

/** The framework reads its X connection only when the socket has data. The round trips
    made here, outside its reading, may have moved events that arrived meanwhile (the user's
    next click or key) off the socket into Xlib's queue, where they would wait until more
    arrived: a notice of our own brings the framework to read them now. */
void keepEventsFlowing (::Display* display, ::Window ownWindow)
{
    if (X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) > 0)
    {
        touchOwnProperty (display, ownWindow);
        X11Symbols::getInstance()->xFlush (display);
    }
}

/** The X server's current time: the time stamp of the notice of an empty append to a
    property of our own window (the way ICCCM describes). CurrentTime when none arrives. */
::Time serverTime (::Display* display, ::Window ownWindow)
{
    auto* x = X11Symbols::getInstance();
    const auto atom = touchOwnProperty (display, ownWindow);
    x->xSync (display, False);
    XEvent event;
    // Only our own property changes on this window: a window inside a host's has no window
    // manager that would change its properties.
    while (x->xCheckTypedWindowEvent (display, ownWindow, PropertyNotify, &event))
        if (event.xproperty.atom == atom)
            return event.xproperty.time;
    return CurrentTime;
}
} // namespace

bool isInsideForeignWindow (juce::ComponentPeer& peer)
{
    auto* display = getDisplay();
    if (display == nullptr)
        return false;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window root = 0;
    const auto parent = parentOf (display, windowOf (peer), root);
    return parent != 0 && parent != root
           && ! hasProperty (display, windowOf (peer), existingAtom (display, "WM_STATE"));
}

juce::Point<int> getHostWindowSize (juce::ComponentPeer& peer)
{
    auto* display = getDisplay();
    if (display == nullptr)
        return {};
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window root = 0;
    const auto parent = parentOf (display, windowOf (peer), root);
    juce::Point<int> size;
    if (parent != 0 && parent != root)
    {
        ::Window parentRoot = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        if (X11Symbols::getInstance()->xGetGeometry (display, parent, &parentRoot, &x, &y, &width, &height, &border, &depth) != 0)
            size = { (int) width, (int) height };
    }
    keepEventsFlowing (display, windowOf (peer));
    return size;
}

void dispatchQueuedEvents()
{
    auto* display = getDisplay();
    if (display == nullptr)
        return;
    bool waiting = false;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        // Requests the framework made since (its VST2 wrapper resizes the editor's window with
        // a bare XResizeWindow) go out now and the events they bring are read with them, so
        // that the framework follows a size the editor just took before it draws again.
        X11Symbols::getInstance()->xSync (display, False);
        waiting = X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) > 0;
    }
    // The framework's own reader of the connection, as if the socket had data: it takes the
    // lock itself and handles every event queued.
    if (waiting)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (X11Symbols::getInstance()->xConnectionNumber (display));
}

bool isFocusOnWindowOrNowhere (juce::ComponentPeer& peer)
{
    auto* display = getDisplay();
    if (display == nullptr)
        return false;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window focus = 0;
    int revertTo = 0;
    X11Symbols::getInstance()->xGetInputFocus (display, &focus, &revertTo);
    // The editor's window has no windows inside it; a window of the host is not asked about,
    // as it may be gone by now (an X error ends a host whose toolkit sees it).
    const bool result = focus == None || focus == PointerRoot || focus == X11Symbols::getInstance()->xDefaultRootWindow (display)
                        || focus == windowOf (peer);
    keepEventsFlowing (display, windowOf (peer));
    return result;
}

bool askHostToTakeFocus (juce::ComponentPeer& peer)
{
    auto* display = getDisplay();
    if (display == nullptr)
        return false;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    // Every window asked about here is an ancestor of our live window, so none can be gone.
    const auto host = hostTopLevelOf (display, windowOf (peer));
    if (host == 0 || ! listsTakeFocus (display, host))
    {
        keepEventsFlowing (display, windowOf (peer));
        return false;
    }
    XEvent message {};
    message.xclient.type = ClientMessage;
    message.xclient.window = host;
    message.xclient.message_type = existingAtom (display, "WM_PROTOCOLS");
    message.xclient.format = 32;
    message.xclient.data.l[0] = (long) existingAtom (display, "WM_TAKE_FOCUS");
    message.xclient.data.l[1] = (long) serverTime (display, windowOf (peer));
    X11Symbols::getInstance()->xSendEvent (display, host, False, NoEventMask, &message);
    keepEventsFlowing (display, windowOf (peer));
    X11Symbols::getInstance()->xFlush (display);
    return true;
}
#else
bool isInsideForeignWindow (juce::ComponentPeer&) { return false; }
juce::Point<int> getHostWindowSize (juce::ComponentPeer&) { return {}; }
void dispatchQueuedEvents() {}
bool isFocusOnWindowOrNowhere (juce::ComponentPeer&) { return false; }
bool askHostToTakeFocus (juce::ComponentPeer&) { return false; }
#endif
} // namespace QN::X11Embedding
