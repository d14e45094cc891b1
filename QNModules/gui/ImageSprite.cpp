/*
 * Cuts single frames out of a strip image and draws them at screen resolution. The constructor
 * derives the frame size from the strip, and everything later relies on it. There are two ways to
 * a picture: getFrame() scales the whole strip, keeps that copy and crops from it, while
 * drawFrame() crops at source size and lets drawImageSharply() resample just that one frame for
 * the context. The free functions at the end serve any image, not only strips.
 */
#include "QNModules/gui/ImageSprite.h"

#include "QNModules/gui/ImageResize.h"

namespace QN
{
ImageSprite::ImageSprite (juce::Image sourceImage, int factor, int count, bool isHorizontal,
                          juce::Rectangle<int> area)
    : image (std::move (sourceImage)),
      // A factor or frame count below 1 would divide by zero below and in
      // every widget that sizes itself from the strip.
      resolutionFactor (juce::jmax (1, factor)),
      frameCount (juce::jmax (1, count)),
      horizontal (isHorizontal)
{
    // A null image leaves the frame size at 0, which later makes getScaledArea() return an empty
    // rectangle.
    if (image.isValid())
    {
        // Whole-number division: a 650 pixel high strip of 64 frames has frames 10 pixels high,
        // and the last 10 rows belong to none.
        frameWidth = horizontal ? image.getWidth() / frameCount : image.getWidth();
        frameHeight = horizontal ? image.getHeight() : image.getHeight() / frameCount;
    }
    // Has to follow the frame size, because the default area is computed from it.
    activeArea = (area.getWidth() <= 0 || area.getHeight() <= 0) ? getLogicalFrameBounds() : area;
}

ImageSprite::~ImageSprite()
{
    cachedImage = {};
    image = {};
}

juce::Image ImageSprite::getScaledImage (int width, int height)
{
    return getScaledImageCached (image, width, height, cachedImage, cachedWidth, cachedHeight);
}

juce::Image ImageSprite::getFrame (int index, int width, int height)
{
    if (width <= 0 || height <= 0 || ! image.isValid())
        return {};
    // The index is not checked here. A negative or too large one gives a rectangle outside the
    // strip, which the containment test below turns into an empty image.
    const juce::Rectangle<int> frame = horizontal ? juce::Rectangle<int> (width * index, 0, width, height)
                                                  : juce::Rectangle<int> (0, height * index, width, height);
    // Scaling the whole strip means that a change of index at the same size only moves the crop.
    // For 64 stacked frames at 40 x 40 the strip becomes 40 x 2560, and frame 3 starts at row 120.
    auto strip = horizontal ? getScaledImage (width * frameCount, height) : getScaledImage (width, height * frameCount);
    if (! strip.isValid() || ! strip.getBounds().contains (frame))
        return {};
    return strip.getClippedImage (frame);
}

// A frame 80 source pixels wide at factor 2 is 40 logical pixels. In a widget 60 wide the scale is
// 1.5, so an area from 10 to 30 becomes 15 to 45. Fractions round outwards, so no part of the area
// is lost.
juce::Rectangle<int> ImageSprite::getScaledArea (int width, int height) const
{
    const int logicalWidth = frameWidth / resolutionFactor;
    const int logicalHeight = frameHeight / resolutionFactor;
    if (logicalWidth <= 0 || logicalHeight <= 0)
        return {};
    const float sx = (float) width / (float) logicalWidth;
    const float sy = (float) height / (float) logicalHeight;
    return activeArea.toFloat().transformedBy (juce::AffineTransform::scale (sx, sy)).getSmallestIntegerContainer();
}

// Asks for the frame at its source size, so that the picture is resampled once, straight to
// physical pixels, rather than twice.
void ImageSprite::drawFrame (juce::Graphics& g, int index, int width, int height)
{
    if (index < 0 || index >= frameCount)
        return;
    drawImageSharply (g, getFrame (index, frameWidth, frameHeight), width, height);
}

juce::Point<int> getPhysicalSize (juce::Graphics& g, int width, int height)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    return { juce::roundToInt ((float) width * s), juce::roundToInt ((float) height * s) };
}

void drawImageSharply (juce::Graphics& g, const juce::Image& image, int width, int height)
{
    if (! image.isValid() || width <= 0 || height <= 0)
        return;
    // Tested before the costly resampling, so widgets outside the repainted region cost little.
    if (! g.clipRegionIntersects ({ 0, 0, width, height }))
        return;
    const auto physical = getPhysicalSize (g, width, height);
    if (physical.x <= 0 || physical.y <= 0)
        return;
    // The result is not kept: each draw at another size than the image's own resamples again.
    const auto pixels = (physical.x == image.getWidth() && physical.y == image.getHeight())
                            ? image
                            : resizeImageHighQuality (image, physical.x, physical.y);
    // The context still applies its own scale. Mapping the physical-size image back onto the
    // logical area cancels that, so image pixels land on screen pixels: at scale 2, an 80 pixel
    // image is placed in a 40 wide area.
    g.drawImageTransformed (pixels, juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                        .getTransformToFit (pixels.getBounds().toFloat(),
                                                            juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height)));
}
} // namespace QN
