#pragma once
// What the X window system tells of an editor window that a host embeds, and the one thing
// we ask of the host: to take the keyboard focus back. Only X11 has anything here; on other
// systems every answer is "no".
#include <juce_gui_basics/juce_gui_basics.h>

namespace QN::X11Embedding
{
/** True when the peer's window lies inside a window of another program, as a plug-in
    editor's window does inside the host's: its parent is not the root window and no window
    manager manages it. Our own windows (standalone, dialogs, popups) are not. */
bool isInsideForeignWindow (juce::ComponentPeer& peer);

/** The size, in physical pixels, of the window that holds the peer's window, when that
    is a window other than the root (a host's, for an editor it embeds); (0, 0) otherwise.
    Asks about no window but the peer's own and its parent as the server reports it in
    that same moment: both exist while the peer's window does. */
juce::Point<int> getHostWindowSize (juce::ComponentPeer& peer);

/** Sends the requests waiting on the framework's X connection, waits until the server has
    handled them and hands every event read meanwhile to the framework's event loop now.
    That loop reads the connection only when the socket has data; events that a round trip
    outside it (ours, or the framework's own from a timer) moved into Xlib's queue would
    wait there for the next event to arrive. Call it on the message thread, from a timer or
    a posted message, never from inside a component callback: the events are handled before
    it returns. */
void dispatchQueuedEvents();

/** True when the X keyboard focus is on the peer's window, or has fallen back to the root
    or to nothing (a window of ours that had it closed). */
bool isFocusOnWindowOrNowhere (juce::ComponentPeer& peer);

/** Asks the host's top-level window (the managed window around the peer's) to take the
    keyboard focus, with the ICCCM message a window manager sends (WM_TAKE_FOCUS), stamped
    with the X server's current time: a host that handles it late, after a text field of
    ours took the focus, cannot take it from that field. False when the host does not take
    part in that protocol (its focus is then left alone). */
bool askHostToTakeFocus (juce::ComponentPeer& peer);
} // namespace QN::X11Embedding
