/*
 * Passes target and ramp length as one record to the audio thread, where fillRamp turns the latest
 * record into per-sample values. The gain methods and both crossfades draw on that same ramp, and
 * each fill moves it on, so a block takes one full-length fill. The crossfades first ask
 * passAtRest, which copies dry or wet and skips the blend once the ramp rests at 0 or 1.
 */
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

namespace
{
// A pedal that is simply on (or off) passes exactly its processed (or dry)
// signal, without the rounding of dry + 1 * (wet - dry).
template <typename Copy>
bool passAtRest (SmoothedValue& power, std::uint64_t n, Copy&& copy) noexcept
{
    // A fill of zero samples writes nothing, so the ramp state read below already reflects the
    // newest record.
    power.fillRamp (nullptr, 0);   // pick up a new target first
    const auto& ramp = power.getRamp();
    // A ramp resting in between, at 0.5 say, still needs the blend.
    if (ramp.isRunning() || (ramp.target != 1.0 && ramp.target != 0.0))
        return false;
    copy (ramp.target == 1.0);
    return true;
}
} // namespace

void PowerCrossfade::processMono (SmoothedValue& power, const double* dry, const double* wet,
                                  double* out, std::uint64_t n) noexcept
{
    if (passAtRest (power, n, [&] (bool processed) { vecops::copy (processed ? wet : dry, out, n); }))
        return;

    ScratchVector<double> g (n);
    power.fillRamp (g, n);
    // The difference gets its own vector because out may be dry or wet, and dry is still needed
    // afterwards. With dry 0.2, wet 0.6 and g 0.25, d is 0.4 and out is 0.3.
    ScratchVector<double> d (n);
    vecops::subtract (wet, dry, d, n);    // d = wet - dry
    multiplyAdd (dry, g, d, out, n);      // out = dry + g * d
}

void PowerCrossfade::processStereo (SmoothedValue& power, const double* const* dry, const double* const* wet,
                                    double* const* out, std::uint64_t n) noexcept
{
    if (passAtRest (power, n, [&] (bool processed) {
            for (int c = 0; c < 2; ++c)
                vecops::copy (processed ? wet[c] : dry[c], out[c], n);
        }))
        return;

    ScratchVector<double> g (n);
    // Filled once, before the channel loop: a fill per channel would give channel 1 later ramp
    // values than channel 0.
    power.fillRamp (g, n);
    ScratchVector<double> d (n);
    for (int c = 0; c < 2; ++c)
    {
        vecops::subtract (wet[c], dry[c], d, n);
        multiplyAdd (dry[c], g, d, out[c], n);
    }
}
