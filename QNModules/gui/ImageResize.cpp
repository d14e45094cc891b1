/*
 * Resamples an image in two separable passes, first every row to the new width and then every
 * column to the new height, with a windowed-sinc kernel. Each pass reads a table built once per
 * axis that lists, for each destination position, which source pixels count and how much. The
 * horizontal result stays in floats between the passes, so rounding happens once, at the end. A
 * small cache function on top keeps one finished copy in variables owned by the caller.
 */
#include "QNModules/gui/ImageResize.h"

#include <cmath>
#include <vector>

namespace QN
{
namespace
{
// Half-width of the kernel in zero crossings. It sets both the cut-off in lanczos() and the number
// of taps gathered per position, so the two must keep using the same value.
constexpr int lobes = 3;

// Kernel value at distance x from the sample point: 1 at the centre, falling to 0 at three. It
// goes negative between 1 and 2, which keeps edges crisp but lets results overshoot the source
// range. For example, x = 0.5 gives about 0.61 and x = 1.5 about -0.135.
double lanczos (double x)
{
    x = std::abs (x);
    // The formula below is 0/0 at the centre; its limit there is 1.
    if (x < 1.0e-9)
        return 1.0;
    if (x >= (double) lobes)
        return 0.0;
    const double pix = juce::MathConstants<double>::pi * x;
    return (double) lobes * std::sin (pix) * std::sin (pix / (double) lobes) / (pix * pix);
}

/** The source taps and weights of every destination position along one axis. */
struct Contributions
{
    std::vector<int> first;      // index of the first tap in `weights` per position
    std::vector<int> count;      // number of taps per position
    std::vector<int> index;      // clamped source index of each tap
    std::vector<float> weights;  // normalised weight of each tap
};

// Works out the taps for one axis. Shrinking 4 pixels to 2 gives scale 0.5 and support 6; position
// 0 is centred on 0.5, so it reads source positions -5 to 6, twelve taps with the outside ones
// clamped. Both sizes must be at least 1, which resizeImageHighQuality checks first.
Contributions makeContributions (int sourceSize, int destSize)
{
    Contributions c;
    c.first.resize ((size_t) destSize);
    c.count.resize ((size_t) destSize);

    const double scale = (double) destSize / (double) sourceSize;
    const double filterScale = juce::jmin (1.0, scale);   // widen the kernel when shrinking
    const double support = (double) lobes / filterScale;

    for (int i = 0; i < destSize; ++i)
    {
        // Maps pixel centres, not corners, hence the two halves. Without them the picture would
        // shift by a fraction of a pixel whenever the size changes.
        const double centre = ((double) i + 0.5) / scale - 0.5;
        const int left = (int) std::ceil (centre - support);
        const int right = (int) std::floor (centre + support);

        // All taps lie in one flat list, so a position is found by its start and its count rather
        // than by a fixed stride.
        c.first[(size_t) i] = (int) c.weights.size();
        double sum = 0.0;
        const size_t begin = c.weights.size();
        for (int j = left; j <= right; ++j)
        {
            const double w = lanczos (((double) j - centre) * filterScale);
            if (w == 0.0)
                continue;
            // Taps beyond the ends repeat the edge pixel, so one source index can occur several
            // times for one position, each time with its own weight.
            c.index.push_back (juce::jlimit (0, sourceSize - 1, j));
            c.weights.push_back ((float) w);
            sum += w;
        }
        // Sampled weights rarely add up to exactly 1. Dividing by their sum keeps a flat area at
        // its level instead of showing faint ripples.
        if (sum != 0.0)
            for (size_t k = begin; k < c.weights.size(); ++k)
                c.weights[k] = (float) ((double) c.weights[k] / sum);
        c.count[(size_t) i] = (int) (c.weights.size() - begin);
    }
    return c;
}
} // namespace

juce::Image resizeImageHighQuality (const juce::Image& source, int width, int height)
{
    if (! source.isValid() || width < 1 || height < 1)
        return {};

    const int sw = source.getWidth(), sh = source.getHeight();
    // The new image is not cleared, because pass 2 writes each of its pixels.
    juce::Image dest (source.getFormat(), width, height, false);

    const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst (dest, juce::Image::BitmapData::writeOnly);
    const int channels = src.pixelStride;

    const auto horizontal = makeContributions (sw, width);
    const auto vertical = makeContributions (sh, height);

    // Pass 1: every source row resampled to the destination width.
    std::vector<float> rows ((size_t) sh * (size_t) width * (size_t) channels);
    for (int y = 0; y < sh; ++y)
    {
        const juce::uint8* line = src.getLinePointer (y);
        float* out = rows.data() + (size_t) y * (size_t) width * (size_t) channels;
        for (int x = 0; x < width; ++x)
        {
            const int first = horizontal.first[(size_t) x];
            const int count = horizontal.count[(size_t) x];
            for (int ch = 0; ch < channels; ++ch)
            {
                // Left unrounded and unlimited: values below 0 or above 255 may still be balanced
                // by the vertical taps.
                float acc = 0.0f;
                for (int k = 0; k < count; ++k)
                    acc += horizontal.weights[(size_t) (first + k)]
                           * (float) line[horizontal.index[(size_t) (first + k)] * channels + ch];
                out[x * channels + ch] = acc;
            }
        }
    }

    // Pass 2: columns to the destination height, rounded and limited to bytes.
    const bool premultiplied = source.getFormat() == juce::Image::ARGB && channels == 4;
    // One whole pixel is collected before it is stored, since the colours can only be limited once
    // the alpha of the same pixel is known.
    std::vector<float> pixel ((size_t) channels);
    for (int y = 0; y < height; ++y)
    {
        const int first = vertical.first[(size_t) y];
        const int count = vertical.count[(size_t) y];
        juce::uint8* line = dst.getLinePointer (y);
        for (int x = 0; x < width; ++x)
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                float acc = 0.0f;
                for (int k = 0; k < count; ++k)
                    acc += vertical.weights[(size_t) (first + k)]
                           * rows[((size_t) vertical.index[(size_t) (first + k)] * (size_t) width + (size_t) x) * (size_t) channels + (size_t) ch];
                // Limiting must come before the cast to a byte below, as overshoot can leave the 0
                // to 255 range.
                pixel[(size_t) ch] = juce::jlimit (0.0f, 255.0f, std::round (acc));
            }
            if (premultiplied)
            {
                // Ringing can push a colour above its alpha, which premultiplied
                // blending would turn into a bright fringe.
                const float alpha = pixel[juce::PixelARGB::indexA];
                // With alpha 200, a colour that came out as 203 is stored as 200.
                for (int ch = 0; ch < 4; ++ch)
                    if (ch != juce::PixelARGB::indexA)
                        pixel[(size_t) ch] = juce::jmin (pixel[(size_t) ch], alpha);
            }
            for (int ch = 0; ch < channels; ++ch)
                line[x * dst.pixelStride + ch] = (juce::uint8) pixel[(size_t) ch];
        }
    }
    return dest;
}

// The copy is matched by size alone, so one set of cache variables belongs to one source image and
// has to be reset if that source is exchanged.
juce::Image getScaledImageCached (const juce::Image& source, int width, int height,
                                  juce::Image& cachedImage, int& cachedWidth, int& cachedHeight)
{
    if (width == source.getWidth() && height == source.getHeight())
    {
        cachedImage = {};
        cachedWidth = cachedHeight = 0;
        return source;
    }
    // The size is remembered even when the result is a null image, so a request that cannot be met
    // is not tried again until the size changes.
    if (width != cachedWidth || height != cachedHeight)
    {
        cachedImage = resizeImageHighQuality (source, width, height);
        cachedWidth = width;
        cachedHeight = height;
    }
    return cachedImage;
}
} // namespace QN
