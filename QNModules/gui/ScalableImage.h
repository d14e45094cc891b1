#pragma once
// One image shown at a resolution factor (a face drawn three times larger than
// it appears), with one resampled copy kept for the size it was last shown at.
#include <juce_graphics/juce_graphics.h>

namespace QN
{
class ScalableImage
{
public:
    ScalableImage (juce::Image sourceImage, int resolutionFactor);

    /** The image at exactly width x height pixels: the source itself at its
        own size (any cached copy is dropped), otherwise a resampled copy that
        is kept until a different size is asked for. */
    juce::Image getScaledImage (int width, int height);

    const juce::Image& getImage() const noexcept { return image; }
    int getResolutionFactor() const noexcept { return resolutionFactor; }
    /** The size it appears at: the source size divided by the factor. */
    juce::Rectangle<int> getLogicalBounds() const noexcept;
    bool hasCachedCopy() const noexcept { return cachedImage.isValid(); }

private:
    // The same four fields, in the same order, as a film strip's.
    juce::Image image;
    int resolutionFactor = 1;
    juce::Image cachedImage;
    int cachedWidth = 0, cachedHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScalableImage)
};
} // namespace QN
