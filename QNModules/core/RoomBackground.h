#pragma once
// What an editor shows in room that a host gives it beyond its frame (the frame stays at
// the window's top-left corner, unchanged). Beside the face, between the bars, lies the dark
// surface that the single pedals' faces are drawn on round their enclosures; everywhere else
// (the bars' heights across the whole window, and all below the face, as the bottom bar or
// the frame's bottom edge goes on down) is the bars' black. So the window is the editor's
// from edge to edge, with no band of the host's black beside the face, and a strip that a
// host keeps below the editor (Ardour's 6 pixels) joins the editor's black foot.
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace QN::RoomBackground
{
/** The surface beside the face: the colour round a single pedal's enclosure. */
constexpr juce::uint32 surfaceArgb = 0xff1b1c1f;

/** Paints `window` outside `frame` (nothing inside it): the surface right of the frame in
    the rows of `faceRows` (the content's) that no bar covers (`barBands`: the bars'
    vertical ranges), black everywhere else. */
void paint (juce::Graphics& g, juce::Rectangle<int> window, juce::Rectangle<int> frame, juce::Range<int> faceRows,
            const std::vector<juce::Range<int>>& barBands);
} // namespace QN::RoomBackground
