/*
 * Stores the input in a ring, reads it back at a fractional distance that may change with every
 * sample, and blends the result with the undelayed input through ramped gains. The mono class does
 * all this in one call. The stereo class splits it into delay and mixInto, so its caller has to
 * keep a copy of the dry input. The geometry is constant and sizes the rings, so another sample
 * rate needs a new object.
 */
#include "pedals/QZ03/ModulatedDelay.h"

#include "dsp/ScratchArena.h"

#include <algorithm>
#include <cmath>

namespace
{
double roundHalfAway (double v) noexcept { return std::round (v); }

/** Whole delay N and fraction F of a delay time, kept inside the ring. */
inline void splitDelay (double t, std::uint64_t ringLength, std::int32_t& whole, double& fraction) noexcept
{
    // At this longest delay the fraction is 0, so the older neighbour, which wraps round to the
    // sample just written, gets no weight.
    const double maximum = (double) (ringLength - 1);
    t = t >= 0.0 ? (t <= maximum ? t : maximum) : 0.0; // also turns a NaN into 0
    whole = (std::int32_t) t;
    fraction = t - whole;
}
} // namespace

// A rate that is zero, negative or NaN becomes 44100. There baseDelay is round(4.41) = 4, sweep is
// round(352.8) = 353 and the ring holds 358 samples.
ModulatedDelayGeometry::ModulatedDelayGeometry (double fs)
    : sampleRate (fs > 0.0 ? fs : 44100.0),
      baseDelay (roundHalfAway (sampleRate * 0.0001)),
      sweep (roundHalfAway (sampleRate * 0.008)),
      ringLength ((std::uint64_t) (baseDelay + sweep) + 1)
{
}

// The share must stay within 0..1, or one of the two roots is NaN. A share of 0.5 gives both gains
// 0.707, whose squares add up to 1.
double EqualPowerMix::dryGain (double wetShare) noexcept { return std::sqrt (1.0 - wetShare); }
double EqualPowerMix::wetGain (double wetShare) noexcept { return std::sqrt (wetShare); }

//==============================================================================
ModulatedDelay::ModulatedDelay (double sampleRate)
    : geometry (sampleRate),
      ring ((std::size_t) geometry.ringLength, 0.0),
      mix (EqualPowerMix::dryGain (1.0), EqualPowerMix::wetGain (1.0))
{
}

void ModulatedDelay::setWetShare (double wetShare, std::uint64_t rampSamples)
{
    mix.setTargets (EqualPowerMix::dryGain (wetShare), EqualPowerMix::wetGain (wetShare), rampSamples);
}

void ModulatedDelay::process (double* x, const double* m, std::size_t n) noexcept
{
    // The loop overwrites x with the delayed signal, so the dry input is saved for the final mix.
    ScratchVector<double> before (n);
    std::copy (x, x + n, before.get());

    const std::uint64_t length = geometry.ringLength;
    std::uint64_t w = writePosition;
    for (std::size_t i = 0; i < n; ++i)
    {
        std::int32_t whole;
        double fraction;
        splitDelay (geometry.delayFor (m[i]), length, whole, fraction);

        // Writing comes before reading so that a delay of 0 returns the current sample.
        ring[(std::size_t) w] = x[i];
        // Adding length first keeps the unsigned subtraction from wrapping below zero. With length
        // 358, w = 0 and whole = 4, j is 353 and a comes from 354, four samples back.
        const std::uint64_t j = (w + length - (std::uint64_t) whole - 1) % length;
        const double a = ring[(std::size_t) ((j + 1) % length)];
        const double b = ring[(std::size_t) j];
        x[i] = a + fraction * (b - a);
        w = (w + 1) % length;
    }
    writePosition = w;

    ScratchVector<double> dryGain (n);
    ScratchVector<double> wetGain (n);
    mix.fill (dryGain, wetGain, n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = dryGain[i] * before[i] + wetGain[i] * x[i];
}

void ModulatedDelay::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0);
    writePosition = 0;
    mix.snap();
}

//==============================================================================
StereoModulatedDelay::StereoModulatedDelay (double sampleRate)
    : geometry (sampleRate),
      left ((std::size_t) geometry.ringLength, 0.0),
      right ((std::size_t) geometry.ringLength, 0.0),
      mix (EqualPowerMix::dryGain (1.0), EqualPowerMix::wetGain (1.0))
{
}

void StereoModulatedDelay::setWetShare (double wetShare, std::uint64_t rampSamples)
{
    mix.setTargets (EqualPowerMix::dryGain (wetShare), EqualPowerMix::wetGain (wetShare), rampSamples);
}

void StereoModulatedDelay::delay (double* const* channels, const double* times, std::size_t n) noexcept
{
    const std::uint64_t length = geometry.ringLength;
    double* l = channels[0];
    double* r = channels[1];
    std::uint64_t w = writePosition;
    for (std::size_t i = 0; i < n; ++i)
    {
        std::int32_t whole;
        double fraction;
        splitDelay (times[i], length, whole, fraction);

        left[(std::size_t) w] = l[i];
        right[(std::size_t) w] = r[i];
        // One position and one fraction serve both channels, which keeps left and right aligned in
        // time.
        const auto j = (std::size_t) ((w + length - (std::uint64_t) whole - 1) % length);
        const auto j1 = (std::size_t) ((j + 1) % length);
        l[i] = left[j1] + fraction * (left[j] - left[j1]);
        r[i] = right[j1] + fraction * (right[j] - right[j1]);
        w = (w + 1) % length;
    }
    writePosition = w;
}

void StereoModulatedDelay::mixInto (const double* const* dry, const double* const* wet, double* const* out,
                                    std::size_t n) noexcept
{
    ScratchVector<double> dryGain (n);
    ScratchVector<double> wetGain (n);
    // The gains are filled once and used for both channels, so the two follow the same ramp.
    mix.fill (dryGain, wetGain, n);
    for (int c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < n; ++i)
            out[c][i] = dryGain[i] * dry[c][i] + wetGain[i] * wet[c][i];
}

void StereoModulatedDelay::reset() noexcept
{
    std::fill (left.begin(), left.end(), 0.0);
    std::fill (right.begin(), right.end(), 0.0);
    writePosition = 0;
    mix.snap();
}
