/*
 * Serves an image at a requested pixel size through a resize helper that is handed the cache
 * fields, and keeps the factor at 1 or more so the logical size never divides by zero.
 */
#include "QNModules/gui/ScalableImage.h"

#include "QNModules/gui/ImageResize.h"

namespace QN
{
ScalableImage::ScalableImage (juce::Image sourceImage, int factor)
    : image (std::move (sourceImage)), resolutionFactor (juce::jmax (1, factor))
{
}

juce::Rectangle<int> ScalableImage::getLogicalBounds() const noexcept
{
    if (! image.isValid())
        return {};
    return { 0, 0, image.getWidth() / resolutionFactor, image.getHeight() / resolutionFactor };
}

juce::Image ScalableImage::getScaledImage (int width, int height)
{
    return getScaledImageCached (image, width, height, cachedImage, cachedWidth, cachedHeight);
}
} // namespace QN
