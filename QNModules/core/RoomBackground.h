#pragma once
// What an editor shows in room that a host gives it beyond its frame (the frame stays at
// the window's top-left corner, unchanged). The bars' black runs across the whole window at
// the bars' heights, a bar along the frame's bottom edge down to the window's bottom, and
// beside and below the face lies the dark surface that the single pedals' faces are drawn
// on round their enclosures: the window is the editor's from edge to edge, with no band of
// the host's black beside the face.
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace QN::RoomBackground
{
/** The surface beside and below the face: the colour round a single pedal's enclosure. */
constexpr juce::uint32 surfaceArgb = 0xff1b1c1f;

/** Paints `window` outside `frame` (nothing inside it): black over each of `barBands`
    (vertical ranges, the bars' heights; a band that reaches the frame's bottom edge goes on
    to the window's), the surface everywhere else. */
void paint (juce::Graphics& g, juce::Rectangle<int> window, juce::Rectangle<int> frame,
            const std::vector<juce::Range<int>>& barBands);
} // namespace QN::RoomBackground
