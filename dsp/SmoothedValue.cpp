#include "dsp/SmoothedValue.h"

#include "dsp/ScratchArena.h"
#include "dsp/VectorOps.h"

SmoothedValue::SmoothedValue (double v)
    : record (Record { v, 0 }), ramp (v)
{
}

void SmoothedValue::setTarget (double v, std::uint64_t rampSamples)
{
    record.publish (Record { v, rampSamples });
}

void SmoothedValue::fillRamp (double* out, std::uint64_t n) noexcept
{
    {
        const auto& r = record.acquire();
        ramp.setTarget (r.value, r.rampSamples);
        record.release();
    }
    ramp.fill (out, n);
}

void SmoothedValue::applyGainMono (double* x, std::uint64_t n) noexcept
{
    ScratchVector<double> g (n);
    fillRamp (g, n);
    vecops::multiply (x, g, x, n);
}

void SmoothedValue::applyGainStereo (double* const* channels, std::uint64_t n) noexcept
{
    ScratchVector<double> g (n);
    fillRamp (g, n);
    vecops::multiply (channels[0], g, channels[0], n);
    vecops::multiply (channels[1], g, channels[1], n);
}

void SmoothedValue::snap() noexcept
{
    const auto& r = record.acquire();
    ramp.snapTo (r.value);
    record.release();
}

void PowerCrossfade::processMono (SmoothedValue& power, const double* dry, const double* wet,
                                  double* out, std::uint64_t n) noexcept
{
    ScratchVector<double> g (n);
    power.fillRamp (g, n);
    ScratchVector<double> d (n);
    vecops::subtract (wet, dry, d, n);    // d = wet - dry
    multiplyAdd (dry, g, d, out, n);      // out = dry + g * d
}

void PowerCrossfade::processStereo (SmoothedValue& power, const double* const* dry, const double* const* wet,
                                    double* const* out, std::uint64_t n) noexcept
{
    ScratchVector<double> g (n);
    power.fillRamp (g, n);
    ScratchVector<double> d (n);
    for (int c = 0; c < 2; ++c)
    {
        vecops::subtract (wet[c], dry[c], d, n);
        multiplyAdd (dry[c], g, d, out[c], n);
    }
}
