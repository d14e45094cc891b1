/*
 * Brings impulse tables from their own sample rate to the processing rate. The output length is
 * computed first, and the resampler then fills a buffer of exactly that size.
 */
#include "board/dsp/ImpulseLoading.h"

#include "dsp/Resampler.h"
#include "resources/impulses/Impulses.h"

#include <cmath>

namespace QN
{
std::uint64_t rescaleSampleCount (std::uint64_t n, double sourceRate, double targetRate) noexcept
{
    if (sourceRate == targetRate)
        return n;
    // From 48000 to 44100 Hz, 1000 samples give 918.75 and so become 919.
    return static_cast<std::uint64_t> (std::llround (static_cast<double> (n) * targetRate / sourceRate));
}

std::vector<float> resampleImpulse (const float* samples, std::uint64_t length, double sourceRate, double targetRate)
{
    std::vector<float> out (static_cast<std::size_t> (rescaleSampleCount (length, sourceRate, targetRate)));
    const float* in[] = { samples };
    float* outs[] = { out.data() };
    Resampler::resampleParallel<float> (1, in, length, sourceRate, outs, out.size(), targetRate);
    return out;
}

std::vector<float> loadAmpImpulse (const float* table, double sourceRate, double targetRate)
{
    return resampleImpulse (table, Impulses::cabinetLength, sourceRate, targetRate);
}
}
