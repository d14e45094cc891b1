/*
 * Carries two targets and a ramp length between threads as one record, from which the audio thread
 * sets both ramps together.
 */
#include "dsp/RealtimeValuePair.h"

RealtimeValuePair::RealtimeValuePair (double first, double second)
    : firstRamp (first), secondRamp (second), record (Record { first, second, 0 })
{
}

void RealtimeValuePair::setTargets (double first, double second, std::uint64_t rampSamples)
{
    record.publish (Record { first, second, rampSamples });
}

void RealtimeValuePair::update() noexcept
{
    const auto& r = record.acquire();
    firstRamp.setTarget (r.first, r.rampSamples);
    secondRamp.setTarget (r.second, r.rampSamples);
    record.release();
}

void RealtimeValuePair::fill (double* firstOut, double* secondOut, std::uint64_t n) noexcept
{
    update();
    firstRamp.fill (firstOut, n);
    secondRamp.fill (secondOut, n);
}

void RealtimeValuePair::snap() noexcept
{
    // The record's ramp length is not used here; a later update() on the same record finds equal
    // targets and starts no ramp.
    const auto& r = record.acquire();
    firstRamp.snapTo (r.first);
    secondRamp.snapTo (r.second);
    record.release();
}
