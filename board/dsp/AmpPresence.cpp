/*
 * Moves two sample counters, fadePosition and glidePosition, by at most one step per sample and
 * turns them into the amp's weight and the plain path's delay. The fade leaves 0 only when the
 * glide is full, and the glide falls only when the fade is back at 0. Both counters and the
 * running flag carry over between blocks, so plan has to be called once per block, in order.
 */
#include "board/dsp/AmpPresence.h"

#include <algorithm>

AmpPresence::AmpPresence (std::uint64_t fadeSamples, std::uint64_t glideSamples, std::uint64_t cabinetLatency) noexcept
    // A length of 0 (no rate) becomes a single sample: the change takes effect at once.
    : fadeLength (std::max<std::uint64_t> (fadeSamples, 1)),
      glideLength (std::max<std::uint64_t> (glideSamples, 1)),
      latency (cabinetLatency)
{
}

float AmpPresence::weightAt (std::uint64_t position) const noexcept
{
    // Exactly 0 and 1 at the ends, so that a steady path is passed on unchanged.
    return static_cast<float> (static_cast<double> (position) / static_cast<double> (fadeLength));
}

float AmpPresence::delayAt (std::uint64_t position) const noexcept
{
    // Multiplying first makes the end exact: with latency 16 and glideLength 480, position 120
    // gives 4 and position 480 gives 16.
    return static_cast<float> (static_cast<double> (position) * static_cast<double> (latency) / static_cast<double> (glideLength));
}

void AmpPresence::snap (bool selected) noexcept
{
    fadePosition = selected ? fadeLength : 0;
    glidePosition = selected ? glideLength : 0;
    running = selected;
}

AmpPresence::Plan AmpPresence::plan (bool selected, bool ampMayRun, float* weights, float* delays, std::uint64_t n) noexcept
{
    const bool towardsAmp = selected && ampMayRun;
    if (! ampMayRun)
        fadePosition = 0;

    const bool steadyAmp = towardsAmp && fadePosition == fadeLength && glidePosition == glideLength;
    // In a bypassed block with an amp still selected, the rest position is the full delay, so the
    // amp can later fade in without a new glide.
    const bool steadyPlain = ! towardsAmp && fadePosition == 0 && glidePosition == (selected ? glideLength : 0);

    if (steadyAmp || steadyPlain)
    {
        const float w = weightAt (fadePosition), d = delayAt (glidePosition);
        for (std::uint64_t i = 0; i < n; ++i)
        {
            weights[i] = w;
            delays[i] = d;
        }
    }
    else
    {
        // One step per sample: first the delay, then the fade towards an amp; first the
        // fade, then the delay towards "Off".
        for (std::uint64_t i = 0; i < n; ++i)
        {
            if (towardsAmp)
            {
                if (glidePosition < glideLength)
                    ++glidePosition;
                else if (fadePosition < fadeLength)
                    ++fadePosition;
            }
            else if (fadePosition > 0)
            {
                --fadePosition;
            }
            else if (selected)
            {
                if (glidePosition < glideLength)
                    ++glidePosition;
            }
            else if (glidePosition > 0)
            {
                --glidePosition;
            }
            weights[i] = weightAt (fadePosition);
            delays[i] = delayAt (glidePosition);
        }
    }

    Plan p;
    p.steady = steadyAmp || steadyPlain;
    if (p.steady)
    {
        p.heard = fadePosition == fadeLength ? Heard::fully : Heard::none;
    }
    else if (n > 0)
    {
        const auto [lowest, highest] = std::minmax_element (weights, weights + n);
        // Exact comparison works because weightAt returns exactly 0 and 1 at its ends.
        p.heard = *highest == 0.0f ? Heard::none : (*lowest == 1.0f ? Heard::fully : Heard::partly);
    }
    // towardsAmp keeps the amp running through the glide, while its weights are still 0; restart
    // is then set only in the first such block.
    p.runAmp = p.heard != Heard::none || towardsAmp;
    p.restart = p.runAmp && ! running;
    running = p.runAmp;
    return p;
}
