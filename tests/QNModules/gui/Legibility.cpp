/*
 * Turns colours into luminances and contrast ratios, and applies these to a picture to judge its
 * text. measureText first finds the ground by counting exact colours, then ranks the text area's
 * pixels by their contrast against it. A ratio of 0 means that there was nothing to measure, as
 * opposed to 1 for text that cannot be told from its ground.
 */
#include "Legibility.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace QN::GuiTest
{
namespace
{
double linear (juce::uint8 channel)
{
    const double c = channel / 255.0;
    // The sRGB curve is linear near black: channel 10 (0.039) is divided, 11 (0.043) already takes
    // the power branch.
    return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
}
} // namespace

double relativeLuminance (juce::Colour colour)
{
    return 0.2126 * linear (colour.getRed()) + 0.7152 * linear (colour.getGreen()) + 0.0722 * linear (colour.getBlue());
}

double contrastRatio (juce::Colour a, juce::Colour b)
{
    const double la = relativeLuminance (a), lb = relativeLuminance (b);
    // Sorting the two makes the argument order irrelevant, and 0.05 keeps the divisor above zero:
    // white on black gives 1.05 / 0.05 = 21.
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

TextContrast measureText (const juce::Image& picture, juce::Rectangle<int> textArea, juce::Rectangle<int> groundArea,
                          const std::vector<juce::Rectangle<int>>& excluded)
{
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
    const auto bounds = picture.getBounds();
    // Partly transparent pixels (rounded corners) are seen over black, as a window shows them.
    auto pixel = [&] (int x, int y) { return juce::Colours::black.overlaidWith (pixels.getPixelColour (x, y)); };

    TextContrast result;
    std::map<juce::uint32, int> counts;
    groundArea = groundArea.getIntersection (bounds);
    for (int y = groundArea.getY(); y < groundArea.getBottom(); ++y)
        for (int x = groundArea.getX(); x < groundArea.getRight(); ++x)
            ++counts[pixel (x, y).getARGB()];
    if (counts.empty())
        return result;
    // On a tie the lowest ARGB value wins, as the map is ordered and max_element keeps the first
    // maximum.
    result.ground = juce::Colour (std::max_element (counts.begin(), counts.end(), [] (auto& a, auto& b) {
                                      return a.second < b.second;
                                  })->first);

    struct Ink { double ratio; juce::Colour colour; };
    std::vector<Ink> inks;
    textArea = textArea.getIntersection (bounds);
    for (int y = textArea.getY(); y < textArea.getBottom(); ++y)
        for (int x = textArea.getX(); x < textArea.getRight(); ++x)
            if (std::none_of (excluded.begin(), excluded.end(), [&] (auto& r) { return r.contains (x, y); }))
            {
                const auto c = pixel (x, y);
                inks.push_back ({ contrastRatio (c, result.ground), c });
            }
    // Also guards the size() - 1 above the sort, which would wrap around for an empty list.
    if (inks.empty())
        return result;
    // The glyphs' stems cover whole pixels; a handful of the strongest are let go.
    const size_t skip = std::min<size_t> (4, inks.size() - 1);
    // Descending order, so index `skip` holds the fifth strongest pixel, or the weakest when there
    // are fewer than five.
    std::nth_element (inks.begin(), inks.begin() + (long) skip, inks.end(), [] (auto& a, auto& b) { return a.ratio > b.ratio; });
    result.ratio = inks[skip].ratio;
    result.ink = inks[skip].colour;
    return result;
}
} // namespace QN::GuiTest
