#pragma once
// A film strip: one bitmap holding every position of a control, drawn at a
// multiple of its logical size so that it stays sharp when the editor scales.
#include <juce_graphics/juce_graphics.h>

namespace QN
{
class ImageSprite
{
public:
    /** The strip (shared pixel data), source pixels per logical pixel, number
        of frames, frames laid left to right (else top to bottom), and the
        part of a frame that takes the mouse, in logical frame coordinates
        (empty: the whole frame). */
    ImageSprite (juce::Image image, int resolutionFactor, int frameCount, bool horizontal,
                 juce::Rectangle<int> activeArea = {});
    ~ImageSprite();

    /** Frame `index` out of the strip scaled so that one frame is width x
        height pixels. At the frame's own pixel size this is a view into the
        source, without resampling. An index outside the strip gives an empty
        image. */
    juce::Image getFrame (int index, int width, int height);

    /** The whole strip at exactly width x height pixels. One resampled copy
        is kept; asking for the source's own size drops it. */
    juce::Image getScaledImage (int width, int height);

    /** The active area scaled to a widget of width x height. */
    juce::Rectangle<int> getScaledArea (int width, int height) const;

    /** Draws frame `index` sharply into (0, 0, width, height): the frame is
        resampled to the physical pixels that area covers on the context. */
    void drawFrame (juce::Graphics& g, int index, int width, int height);

    const juce::Image& getImage() const noexcept { return image; }
    int getFrameCount() const noexcept { return frameCount; }
    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }
    int getResolutionFactor() const noexcept { return resolutionFactor; }
    bool isHorizontal() const noexcept { return horizontal; }
    juce::Rectangle<int> getActiveArea() const noexcept { return activeArea; }
    /** Frame size in logical pixels: the size of a widget that shows it. */
    juce::Rectangle<int> getLogicalFrameBounds() const noexcept
    {
        return { 0, 0, frameWidth / resolutionFactor, frameHeight / resolutionFactor };
    }

private:
    // The first four fields match those of the face image holder, which
    // shares the cached-resampling behaviour.
    juce::Image image;
    int resolutionFactor = 1;
    juce::Image cachedImage;
    int cachedWidth = 0, cachedHeight = 0;

    juce::Rectangle<int> activeArea;
    int frameCount = 1;
    int frameWidth = 0, frameHeight = 0;
    bool horizontal = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageSprite)
};

/** Draws an image sharply into (0, 0, width, height): resampled to the
    physical pixel size of that area on the context, then drawn without
    further scaling. Nothing is drawn when the area is clipped away. */
void drawImageSharply (juce::Graphics& g, const juce::Image& image, int width, int height);

/** The physical pixel size of a width x height area on the context. */
juce::Point<int> getPhysicalSize (juce::Graphics& g, int width, int height);
} // namespace QN
