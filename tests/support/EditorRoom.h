#pragma once
// What an editor in a window of another size than it asked for must show: its own picture,
// unchanged, from the window's top-left corner (a window smaller than asked for clips that
// same picture), and in the room beyond it our dark surface beside the face between the
// bars, black everywhere else (the bars' heights across the window, all below the face).
// Used on in-process snapshots and on X captures of hosted plug-ins alike.
#include "QNModules/core/RoomBackground.h"

#include <juce_graphics/juce_graphics.h>

#include <ostream>
#include <vector>

namespace QN::Test
{
struct RoomDifference
{
    int insideFrame = 0;    ///< pixels of the editor's picture that changed
    int outsideFrame = 0;   ///< pixels of the extra room that are not what the room shows
    juce::Point<int> firstInside { -1, -1 }, firstOutside { -1, -1 };
    juce::Colour firstOutsideColour;

    bool none() const { return insideFrame == 0 && outsideFrame == 0; }
};

inline std::ostream& operator<< (std::ostream& os, const RoomDifference& d)
{
    return os << d.insideFrame << " pixels of the editor's picture differ (first at " << d.firstInside.toString()
              << "), " << d.outsideFrame << " pixels of the room beyond it are not the room's (first at "
              << d.firstOutside.toString() << ": " << d.firstOutsideColour.toDisplayString (true) << ")";
}

/** The room's picture beside and below a frame of `frameSize` at the window's top-left
    corner: the surface right of the frame in the face's rows (`faceRows`) that no bar covers
    (`bars`: the bars' vertical ranges), black everywhere else. */
struct ExpectedRoom
{
    juce::Point<int> frameSize;
    juce::Range<int> faceRows;
    std::vector<juce::Range<int>> bars;

    juce::Colour at (int x, int y) const
    {
        if (x < frameSize.x || ! faceRows.contains (y))
            return juce::Colours::black;
        for (auto bar : bars)
            if (bar.contains (y))
                return juce::Colours::black;
        return juce::Colour (QN::RoomBackground::surfaceArgb);
    }
};

/** Compares `shown` (a window's content) with `designed` (the editor at the size it asked
    for) placed at the top-left corner, and with `room` everywhere else. `tolerance` allows
    for captures that went through another pixel format. */
inline RoomDifference compareWithFrame (const juce::Image& designed, const juce::Image& shown, const ExpectedRoom& room,
                                        int tolerance = 0)
{
    RoomDifference d;
    const juce::Image::BitmapData a (designed, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (shown, juce::Image::BitmapData::readOnly);
    const auto near = [tolerance] (juce::Colour p, juce::Colour q) {
        return std::abs ((int) p.getRed() - (int) q.getRed()) <= tolerance
               && std::abs ((int) p.getGreen() - (int) q.getGreen()) <= tolerance
               && std::abs ((int) p.getBlue() - (int) q.getBlue()) <= tolerance && p.getAlpha() == q.getAlpha();
    };
    for (int y = 0; y < shown.getHeight(); ++y)
        for (int x = 0; x < shown.getWidth(); ++x)
        {
            const auto pixel = b.getPixelColour (x, y);
            if (x < designed.getWidth() && y < designed.getHeight())
            {
                if (! near (pixel, a.getPixelColour (x, y)) && d.insideFrame++ == 0)
                    d.firstInside = { x, y };
            }
            else if (! near (pixel, room.at (x, y)) && d.outsideFrame++ == 0)
            {
                d.firstOutside = { x, y };
                d.firstOutsideColour = pixel;
            }
        }
    return d;
}
} // namespace QN::Test
