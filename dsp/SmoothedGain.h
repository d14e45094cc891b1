#pragma once

#include "dsp/LinearRamp.h"
#include "dsp/RealtimeValue.h"

#include <cstdint>

/** A gain set from any thread and applied on the audio thread as a
    per-sample ramp (board gains; single precision). */
class SmoothedGain
{
public:
    struct Record
    {
        float target;
        std::uint64_t rampSamples;
    };

    explicit SmoothedGain (float value);

    /** Setting thread: glide to `target` over `rampSamples` samples. */
    void setTarget (float target, std::uint64_t rampSamples);

    /** Audio thread: multiplies both channels by the ramped gain. */
    void process (float* const* channels, std::uint64_t n) noexcept;

    /** While processing is suspended: jump to the published target. */
    void snap() noexcept;

    const LinearRamp<float>& getRamp() const noexcept { return ramp; }

private:
    RealtimeValue<Record> value;
    LinearRamp<float> ramp;
};
