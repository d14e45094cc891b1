/*
 * Crossfades stereo blocks by writing the ramp out as one weight per sample, then mixing each
 * channel with those weights.
 */
#include "board/dsp/MixWithRamp.h"

#include "dsp/ScratchArena.h"
#include "dsp/VectorOps.h"

void mixWithRamp (LinearRamp<float>& ramp, const float* const* a, const float* const* b,
                  float* const* out, std::uint64_t n) noexcept
{
    if (n == 0)
        return;

    ScratchVector<float> gains (static_cast<std::size_t> (n));
    // Filled once for both channels, so the ramp advances by n, not 2n.
    ramp.fill (gains, n);
    mixWithWeights (gains, a, b, out, n);
}

void mixWithWeights (const float* weights, const float* const* a, const float* const* b,
                     float* const* out, std::uint64_t n) noexcept
{
    if (n == 0)
        return;

    const auto count = static_cast<std::size_t> (n);
    ScratchVector<float> difference (count);
    // Channel 1 is read after out[0] is written, so out[0] must not overlap a[1], b[1] or weights.
    for (int c = 0; c < 2; ++c)
    {
        vecops::subtract (b[c], a[c], difference, count);
        // out = a + (b - a) * weights; the difference is taken first, so out may
        // alias either input.
        multiplyAdd (a[c], difference, weights, out[c], count);
    }
}
