#pragma once

#include "dsp/LinearRamp.h"

#include <cstdint>

/** Crossfade of two stereo blocks along a ramp: out = a + (b - a) * ramp,
    sample by sample; the ramp advances by n. `out` may be the same buffers
    as `a` or as `b`. Audio thread; temporaries come from the scratch arena. */
void mixWithRamp (LinearRamp<float>& ramp, const float* const* a, const float* const* b,
                  float* const* out, std::uint64_t n) noexcept;

/** The same crossfade with the weight of b given for every sample:
    out = a + (b - a) * weights[i]. */
void mixWithWeights (const float* weights, const float* const* a, const float* const* b,
                     float* const* out, std::uint64_t n) noexcept;
