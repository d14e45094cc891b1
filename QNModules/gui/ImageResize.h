#pragma once
// High-quality image resampling for the film strips and faces: every widget
// redraws its art at the physical pixel size of the screen, so knobs, switches
// and meters stay sharp at any editor scale.
#include <juce_graphics/juce_graphics.h>

namespace QN
{
/** A new image of the source's pixel format, width x height pixels, holding
    the source resampled with a three-lobe Lanczos filter. When shrinking, the
    filter is widened by the reduction factor (antialiasing); pixels outside
    the source repeat its edge. Every byte channel is filtered alike, so ARGB
    images are resampled in their stored premultiplied form; colour channels
    are then limited to the alpha value so the result stays valid
    premultiplied data.

    A null source or a size below 1 x 1 gives a null image. */
juce::Image resizeImageHighQuality (const juce::Image& source, int width, int height);

/** The source at width x height for faces and film strips, which keep one
    resampled copy: the source itself at its own size (the copy is dropped),
    otherwise the copy, resampled again only when the size differs from the
    copy's. */
juce::Image getScaledImageCached (const juce::Image& source, int width, int height,
                                  juce::Image& cachedImage, int& cachedWidth, int& cachedHeight);
} // namespace QN
