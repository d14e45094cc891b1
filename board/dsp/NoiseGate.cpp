/*
 * Derives one gain per sample from a filtered, rectified copy of both channels and multiplies the
 * original signal by it, so the filters shape the decision and not the sound. The open flag, hold
 * counter, gain and filter states carry over from call to call, which lets a hold or fade run
 * across block boundaries.
 */
#include "board/dsp/NoiseGate.h"

#include "dsp/FilterDesign.h"
#include "dsp/ScratchArena.h"
#include "dsp/VectorOps.h"

#include <algorithm>

NoiseGate::NoiseGate (double rate) : sampleRate (rate)
{
    const double nyquist = rate / 2.0;
    detector.init ({ designLowPassSection (std::min (4300.0, nyquist), 1.0, rate),
                     designHighPassSection (std::min (150.0, nyquist), 1.0, rate) });
}

float NoiseGate::process (float* const* channels, std::uint64_t n) noexcept
{
    if (n == 0)
        return gain;

    const auto count = static_cast<std::size_t> (n);
    ScratchBuffer<float> detect (n);
    for (int c = 0; c < 2; ++c)
        vecops::copy (channels[c], detect[c], count);
    detector.process (detect.getChannels(), n);
    for (int c = 0; c < 2; ++c)
        vecops::abs (detect[c], detect[c], count);

    ScratchVector<float> gains (count);
    const float upper = threshold.load (std::memory_order_relaxed);
    const float lower = upper * hysteresis;
    const auto hold = holdLength.load (std::memory_order_relaxed);

    for (std::size_t i = 0; i < count; ++i)
    {
        const float l = detect[0][i], r = detect[1][i];
        const float level = l >= r ? l : r;

        // A level between the two thresholds changes nothing: with a threshold of 0.1, a level of
        // 0.07 keeps an open gate open and a closed one closed.
        if (upper < level)
            open = true;
        else if (lower > level)
            open = false;

        float step;
        if (open)
        {
            step = attackStep.load (std::memory_order_relaxed);
            // Refilled on each open sample, so the hold counts from the last one. With a hold of
            // 3, two closed samples still take the attack step and the third takes the release
            // step.
            holdCounter = hold;
        }
        else if (holdCounter > 0)
        {
            // Keeps opening through the hold time; the last held sample
            // already starts the release.
            step = holdCounter == 1 ? releaseStep.load (std::memory_order_relaxed)
                                    : attackStep.load (std::memory_order_relaxed);
            --holdCounter;
        }
        else
        {
            step = releaseStep.load (std::memory_order_relaxed);
        }

        // Both steps are added, so the release step has to be negative to close the gate.
        gain = std::clamp (gain + step, 0.0f, 1.0f);
        gains[i] = gain;
    }

    for (int c = 0; c < 2; ++c)
        vecops::multiply (channels[c], gains, channels[c], count);
    return vecops::min (gains, count);
}

void NoiseGate::reset() noexcept
{
    holdCounter = holdLength.load (std::memory_order_relaxed);
    open = false;
    gain = 0.0f;
    detector.reset();
}
