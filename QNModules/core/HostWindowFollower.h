#pragma once
// Which size an editor takes in a host window of a given size: the host window's, where that
// is larger than the editor's frame, less whatever the host adds to every size it is asked for.
//
// A VST2 host embeds the editor in a window of its own, sized from the editor's rectangle,
// and may make that window larger on its own (Ardour keeps it at least as wide as its
// toolbar, and the user may enlarge it). Each size the editor takes is asked of the host in
// turn (JUCE's wrapper does that), and a host may answer every size with a window larger
// still: Ardour makes its window 6 pixels taller than any size asked for, so an editor that
// simply took the window's size would grow without end. So the host's answer to a size the
// editor took on its own is measured, and what it adds is left to the host from then on.
// No X here: the caller looks at the windows and tells the sizes (HostWindowFit).
#include <juce_graphics/juce_graphics.h>

namespace QN
{
class HostWindowFollower
{
public:
    /** `knownMargin`: what this host was found to add to every size before (by an earlier
        editor: a host may give a new editor the window it last made for the old one). */
    explicit HostWindowFollower (juce::Point<int> knownMargin = {}) : margin (knownMargin) {}

    /** Looks the follower holds still after the editor took a size while the host's window
        stays as it was: the host's answer may come late, and asking more before it came
        would chase it. Any change of the host's window ends the wait. */
    static constexpr int answerLooks = 50;
    /** The most a host is believed to add to a size: a window that grew by more than that
        after the editor took a size was enlarged by the host on its own (by the user). */
    static constexpr int maximumMargin = 32;

    /** One look at the host's window: `frame` is the size the editor needs, `editor` the
        size it has, `host` the host window's size, all in the editor's units. Returns the
        size the editor should take (its own when nothing is to change). */
    juce::Point<int> look (juce::Point<int> frame, juce::Point<int> editor, juce::Point<int> host);

    /** What the host was found to add to every size (0, 0 until it answered one). */
    juce::Point<int> getHostMargin() const noexcept { return margin; }

private:
    /** The editor takes `wanted` (when it is not its size already) and awaits the answer. */
    juce::Point<int> take (juce::Point<int> wanted, juce::Point<int> editor, juce::Point<int> host);

    juce::Point<int> margin;               ///< what the host adds to every size, per dimension
    juce::Point<int> firstHost;            ///< the host's window at the first look (its answer to the editor's rectangle)
    juce::Point<int> asked;                ///< the size last taken on the host window's account
    juce::Point<int> hostWhenAsked;        ///< the host window's size when it was taken
    int looksWaiting = -1;                 ///< looks since then while no answer came; -1: none awaited
};
} // namespace QN
