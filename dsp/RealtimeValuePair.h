#pragma once

#include "dsp/LinearRamp.h"
#include "dsp/RealtimeValue.h"

#include <cstdint>

/** Two control values that always change together (the two gains of a
    mix, two filter coefficients), handed over as one record so the audio
    thread never sees one new and one old, and each followed by its own
    per-sample ramp. */
class RealtimeValuePair
{
public:
    struct Record
    {
        double first;
        double second;
        std::uint64_t rampSamples;
    };

    RealtimeValuePair (double first, double second);

    /** Setting thread. */
    void setTargets (double first, double second, std::uint64_t rampSamples);

    /** Audio thread: picks up the latest record and writes the next n values
        of each ramp. */
    void fill (double* firstOut, double* secondOut, std::uint64_t n) noexcept;

    /** Audio thread: picks up the latest record and gives both ramps its
        targets without producing values (for callers that use skip). */
    void update() noexcept;

    /** While processing is suspended: both ramps jump to the published record. */
    void snap() noexcept;

    LinearRamp<double> firstRamp, secondRamp;

private:
    RealtimeValue<Record> record;
};
