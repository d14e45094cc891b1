/*
 * Publishes gain targets as whole records on the setting thread; process turns the latest one into
 * per-sample gains in scratch memory and multiplies the channels in place.
 */
#include "dsp/SmoothedGain.h"

#include "dsp/ScratchArena.h"
#include "dsp/VectorOps.h"

SmoothedGain::SmoothedGain (float v)
    : value (Record { v, 0 }), ramp (v)
{
}

void SmoothedGain::setTarget (float target, std::uint64_t rampSamples)
{
    value.publish (Record { target, rampSamples });
}

void SmoothedGain::process (float* const* channels, std::uint64_t n) noexcept
{
    {
        const auto& r = value.acquire();
        ramp.setTarget (r.target, r.rampSamples);
        value.release();
    }

    ScratchVector<float> g (n);
    ramp.fill (g, n);
    // Both channels share one filled vector, so they stay equally loud throughout a glide.
    for (int c = 0; c < 2; ++c)
        vecops::multiply (channels[c], g, channels[c], n);
}

void SmoothedGain::snap() noexcept
{
    const auto& r = value.acquire();
    ramp.snapTo (r.target);
    value.release();
}
