#pragma once
// What an editor in a window of another size than it asked for must show: its own picture,
// unchanged, from the window's top-left corner, and its background in all the room beyond
// (a window smaller than asked for clips the same picture). Used on in-process snapshots and
// on X captures of hosted plug-ins alike.
#include <juce_graphics/juce_graphics.h>

#include <ostream>

namespace QN::Test
{
struct RoomDifference
{
    int insideFrame = 0;    ///< pixels of the editor's picture that changed
    int outsideFrame = 0;   ///< pixels of the extra room that are not the background
    juce::Point<int> firstInside { -1, -1 }, firstOutside { -1, -1 };

    bool none() const { return insideFrame == 0 && outsideFrame == 0; }
};

inline std::ostream& operator<< (std::ostream& os, const RoomDifference& d)
{
    return os << d.insideFrame << " pixels of the editor's picture differ (first at " << d.firstInside.toString()
              << "), " << d.outsideFrame << " pixels of the room beyond it are not the background (first at "
              << d.firstOutside.toString() << ")";
}

/** Compares `shown` (a window's content) with `designed` (the editor at the size it asked
    for) placed at the top-left corner, and `background` (opaque) everywhere else.
    `tolerance` allows for captures that went through another pixel format. */
inline RoomDifference compareWithFrame (const juce::Image& designed, const juce::Image& shown, juce::Colour background,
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
            else if (! near (pixel, background) && d.outsideFrame++ == 0)
            {
                d.firstOutside = { x, y };
            }
        }
    return d;
}
} // namespace QN::Test
