#pragma once
// Fits a VST2 editor to the window that its host embeds it in, when that window is larger.
//
// A VST2 host gives the plug-in a window of its own to embed the editor in and may make it
// larger than the editor asked for (Ardour: at least as wide as its toolbar). JUCE's wrapper
// keeps the editor's window at the editor's size at the host window's origin, so the rest of
// the host's window would be left to the host, unpainted. While the editor is shown, this
// looks at the host's window ten times a second and gives the editor the size that
// HostWindowFollower works out; the editor keeps its frame at its top-left corner and paints
// its own background over the rest (BasePluginEditor). The wrapper tells the host each size
// the editor takes.
//
// Looking is polling: X tells a client of a window's size changes only for windows it
// selected them on, and the events of the host's window would reach JUCE's connection, whose
// event loop drops events of windows that are not its own. Selecting them would also make
// requests on the host's window at moments of our choosing, when the host may have destroyed
// it: an X error in a host whose error handler is GTK's ends the host, and swapping the
// process-wide handler around our requests races the host's own threads, which swap it too.
// So each look asks only about the editor's own window and its parent as the server reports
// it (X11Embedding::getHostWindowSize), with no handler of ours, and hands the events that
// its replies took off the connection back to JUCE's loop: left in Xlib's queue, they would
// wait for the next event to arrive (the ConfigureNotify with which the wrapper follows the
// editor's new size among them, leaving the new room unpainted).
#include "QNModules/core/HostWindowFollower.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace QN
{
class HostWindowFit : private juce::Timer
{
public:
    /** `frameSize` gives the size the editor asks for (its frame); `editor` outlives this. */
    HostWindowFit (juce::Component& editor, std::function<juce::Rectangle<int>()> frameSize);
    ~HostWindowFit() override;

    /** Looks at the host's window while `shouldWatch` (the editor is visible). */
    void setWatching (bool shouldWatch);

    static constexpr int intervalMilliseconds = 100;

private:
    void timerCallback() override;

    /** What the host was found to add to every size, kept for the next editor of this
        plug-in: a host may give that editor the window it last made, which already holds
        what it added (Ardour, when it destroys plug-in windows on close). */
    static juce::Point<int>& hostMargin();

    juce::Component& editor;
    std::function<juce::Rectangle<int>()> frameSize;
    HostWindowFollower follower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostWindowFit)
};
} // namespace QN
