#pragma once

#include "dsp/LinearRamp.h"
#include "dsp/RealtimeValue.h"

#include <cstdint>

/** A control value set from any thread and followed on the audio thread by
    a per-sample ramp (pedals; double precision). Used as a gain on one or
    two channels, and as the Power value of the pedals' output crossfade. */
class SmoothedValue
{
public:
    struct Record
    {
        double value;
        std::uint64_t rampSamples;
    };

    explicit SmoothedValue (double value);

    /** Setting thread: glide to `value` over `rampSamples` samples. */
    void setTarget (double value, std::uint64_t rampSamples);

    /** Audio thread: picks up the latest published target and writes the
        next n ramp values to out. */
    void fillRamp (double* out, std::uint64_t n) noexcept;

    /** Audio thread: x *= ramp. */
    void applyGainMono (double* x, std::uint64_t n) noexcept;

    /** Audio thread: both channels *= the same ramp, channel 0 first. */
    void applyGainStereo (double* const* channels, std::uint64_t n) noexcept;

    /** While processing is suspended: jump to the published target. */
    void snap() noexcept;

    const LinearRamp<double>& getRamp() const noexcept { return ramp; }

private:
    RealtimeValue<Record> record;
    LinearRamp<double> ramp;
};

/** The pedals' output stage: crossfade from the dry input to the processed
    signal along the Power value's ramp (1 = processed, 0 = dry), so that
    switching a pedal on or off never clicks. `out` may be `dry` or `wet`. */
struct PowerCrossfade
{
    static void processMono (SmoothedValue& power, const double* dry, const double* wet,
                             double* out, std::uint64_t n) noexcept;

    static void processStereo (SmoothedValue& power, const double* const* dry, const double* const* wet,
                               double* const* out, std::uint64_t n) noexcept;
};
