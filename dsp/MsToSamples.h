#pragma once

#include <cstdint>

/** Milliseconds to whole samples at a sample rate, truncated towards zero;
    0 when the rate is not positive. Every ramp length in the products is
    computed this way so that fades of pedals and board agree to the sample. */
inline std::uint64_t msToSamples (double ms, double sampleRate) noexcept
{
    if (! (sampleRate > 0.0))
        return 0;

    const double samples = sampleRate * ms / 1000.0;
    return samples > 0.0 ? static_cast<std::uint64_t> (samples) : 0;
}
