#pragma once
// The swept short delay of the chorus/vibrato pedal.
#include "dsp/RealtimeValuePair.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/** Geometry of the swept delay at a sample rate: the delay runs from `baseDelay`
    (0.1 ms) at modulation 0 to `baseDelay + sweep` (8.1 ms) at modulation 1. */
struct ModulatedDelayGeometry
{
    explicit ModulatedDelayGeometry (double sampleRate);

    double sampleRate;
    double baseDelay;          // samples, whole
    double sweep;              // samples, whole
    std::uint64_t ringLength;  // baseDelay + sweep + 1

    /** Delay in samples for a modulation value m (0..1). */
    double delayFor (double m) const noexcept { return baseDelay + sweep * m; }
};

/** Dry and wet gains for a wet share x: equal power, sqrt(1 - x) and sqrt(x). */
struct EqualPowerMix
{
    static double dryGain (double wetShare) noexcept;
    static double wetGain (double wetShare) noexcept;
};

/** One channel: the input delayed by a per-sample time with linear interpolation
    between the two neighbouring whole delays, then mixed with the undelayed input.
    Vibrato hears the delayed signal alone (wet share 1), chorus both at equal power. */
class ModulatedDelay
{
public:
    explicit ModulatedDelay (double sampleRate);

    /** Setting thread: new wet share, glided over `rampSamples`. */
    void setWetShare (double wetShare, std::uint64_t rampSamples);

    /** Audio thread: x delayed by base + sweep * m[i] and mixed, in place. */
    void process (double* x, const double* m, std::size_t n) noexcept;

    /** While processing is suspended: silent ring, mix at rest on its target. */
    void reset() noexcept;

    const ModulatedDelayGeometry geometry;

private:
    std::vector<double> ring;
    std::uint64_t writePosition = 0;
    RealtimeValuePair mix;
};

/** Two channels with one shared write position; the mix is applied separately. */
class StereoModulatedDelay
{
public:
    explicit StereoModulatedDelay (double sampleRate);

    void setWetShare (double wetShare, std::uint64_t rampSamples);

    /** Audio thread: both channels delayed by the per-sample times T (samples), in place. */
    void delay (double* const* channels, const double* times, std::size_t n) noexcept;

    /** Audio thread: out = dry gain * dry + wet gain * wet, per channel. */
    void mixInto (const double* const* dry, const double* const* wet, double* const* out, std::size_t n) noexcept;

    void reset() noexcept;

    const ModulatedDelayGeometry geometry;

private:
    std::vector<double> left, right;
    std::uint64_t writePosition = 0;
    RealtimeValuePair mix;
};
