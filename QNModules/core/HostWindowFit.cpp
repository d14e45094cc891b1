#include "QNModules/core/HostWindowFit.h"

#include "QNModules/gui/X11Embedding.h"

#include <cmath>

namespace QN
{
HostWindowFit::HostWindowFit (juce::Component& editorToFit, std::function<juce::Rectangle<int>()> frameSizeOf)
    : editor (editorToFit), frameSize (std::move (frameSizeOf)), follower (hostMargin())
{
}

juce::Point<int>& HostWindowFit::hostMargin()
{
    static juce::Point<int> margin;   // message thread only
    return margin;
}

HostWindowFit::~HostWindowFit()
{
    stopTimer();
}

void HostWindowFit::setWatching (bool shouldWatch)
{
    if (shouldWatch && ! isTimerRunning())
        startTimer (intervalMilliseconds);
    else if (! shouldWatch)
        stopTimer();
}

void HostWindowFit::timerCallback()
{
    const auto frame = frameSize();
    auto* peer = editor.getPeer();
    if (frame.isEmpty() || peer == nullptr || ! editor.isShowing())
        return;
    // Only a window that a host embedded: the editor's own peer, or the wrapper's that holds
    // only the editor (JUCE's VST2 wrapper).
    auto& holder = peer->getComponent();
    if (&holder != &editor && &holder != editor.getParentComponent())
        return;

    const auto host = X11Embedding::getHostWindowSize (*peer);
    if (host.isOrigin())
    {
        X11Embedding::dispatchQueuedEvents();
        return;
    }
    // The host's window in the editor's units (JUCE places an embedded window in physical pixels).
    const auto scale = (double) peer->getPlatformScaleFactor();
    const juce::Point<int> hostSize ((int) std::floor (host.x / scale), (int) std::floor (host.y / scale));
    const auto size = follower.look ({ frame.getWidth(), frame.getHeight() }, { editor.getWidth(), editor.getHeight() }, hostSize);
    hostMargin() = follower.getHostMargin();
    if (size != juce::Point<int> (editor.getWidth(), editor.getHeight()))
        editor.setSize (size.x, size.y);

    // Last, from this timer: the events may do anything, down to changing the editor again.
    // (The notice that the look sent brings them later too, but the socket may stay quiet
    // while requests the wrapper made in the meantime wait unsent, and the wrapper follows
    // the editor's new size only once its window's ConfigureNotify is handled.)
    X11Embedding::dispatchQueuedEvents();
}
} // namespace QN
