#include "dsp/Lfo.h"

#include "dsp/SyncNotes.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>

namespace QN
{
namespace
{
// Bits of the rate word: the float rate in the low 32 bits, the sync flag in bit 32 and
// the note index in bits 33..37.
constexpr std::uint64_t syncBit = std::uint64_t (1) << 32;
constexpr int noteShift = 33;
} // namespace

Lfo::Lfo (float newSampleRate)
{
    const double rate = static_cast<double> (newSampleRate);
    sampleRate = rate > 0.0 ? rate : 44100.0;
    depthLength = static_cast<std::int32_t> (std::floor (sampleRate * 0.01));

    // One cycle starting at its minimum, in single precision like the stored tables
    // the pedals were voiced with.
    for (int i = 0; i < tableSize; ++i)
    {
        const float angle = (static_cast<float> (i) * (1.0f / 2048.0f) - 0.25f) * 6.2831855f;
        table[(size_t) i] = (std::sin (angle) + 1.0f) * 0.5f;
    }
    rateWord.store (packRate (0.0f, false, 3), std::memory_order_relaxed);
}

std::uint64_t Lfo::packRate (float rate, bool synced, int noteIndex) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &rate, sizeof (bits));
    const auto note = static_cast<std::uint64_t> (juce::jlimit (0, numSyncNotes - 1, noteIndex));
    return std::uint64_t (bits) | (synced ? syncBit : 0) | (note << noteShift);
}

void Lfo::setFreeRate (float cyclesPerSecond) noexcept
{
    rateWord.store (packRate (cyclesPerSecond, false, 3), std::memory_order_release);
}

void Lfo::setSyncedRate (float beatsPerSecond, int noteIndex) noexcept
{
    rateWord.store (packRate (beatsPerSecond, true, noteIndex), std::memory_order_release);
}

void Lfo::setDepthTarget (float target) noexcept
{
    depthTargetShared.store (target, std::memory_order_release);
}

float Lfo::freeRate (float v) noexcept
{
    return std::pow (v, 4.5f) * 14.5f + 0.5f;
}

double Lfo::syncNoteMultiplier (int index) noexcept
{
    return juce::isPositiveAndBelow (index, numSyncNotes) ? syncNoteMultipliers[(size_t) index] * 0.25 : 0.0;
}

float Lfo::getRate() const noexcept
{
    const auto word = rateWord.load (std::memory_order_acquire);
    const auto bits = static_cast<std::uint32_t> (word);
    float rate = 0.0f;
    std::memcpy (&rate, &bits, sizeof (rate));
    return rate;
}

bool Lfo::isSynced() const noexcept
{
    return (rateWord.load (std::memory_order_acquire) & syncBit) != 0;
}

double Lfo::getMultiplier() const noexcept
{
    const auto word = rateWord.load (std::memory_order_acquire);
    if ((word & syncBit) == 0)
        return 1.0;
    return syncNoteMultiplier (static_cast<int> ((word >> noteShift) & 31));
}

float Lfo::nextDepth() noexcept
{
    // A new target restarts the ramp from where it stands; the same target lets it run on.
    const float t = depthTargetShared.load (std::memory_order_acquire);
    if (t != depthTarget)
    {
        depthTarget = t;
        if (depthLength > 0)
        {
            depthRemaining = depthLength;
            depthStep = (t - depthCurrent) / static_cast<float> (depthLength);
        }
        else
        {
            depthCurrent = t;
            depthRemaining = 0;
        }
    }

    if (depthRemaining > 0)
    {
        --depthRemaining;
        depthCurrent = depthRemaining > 0 ? depthCurrent + depthStep : depthTarget;
        return depthCurrent;
    }
    return depthTarget;
}

float Lfo::tick() noexcept
{
    const auto word = rateWord.load (std::memory_order_acquire);
    const auto bits = static_cast<std::uint32_t> (word);
    float rate = 0.0f;
    std::memcpy (&rate, &bits, sizeof (rate));

    double increment = static_cast<double> (rate) / sampleRate;
    if ((word & syncBit) != 0)
        increment *= syncNoteMultiplier (static_cast<int> ((word >> noteShift) & 31));

    // A tempo or rate that is not a finite, non-negative number stands the phase still
    // rather than letting it (and the table index) leave the cycle.
    if (! (increment >= 0.0 && increment < 1.0e9))
        increment = 0.0;

    phase += increment;
    if (phase >= 1.0)
    {
        phase -= 1.0;
        if (phase >= 1.0) // more than one cycle per sample
            phase -= std::floor (phase);
    }

    const double x = phase * tableSize;
    int i = static_cast<int> (x);
    const double f = x - i;
    i &= tableSize - 1;
    const double a = table[(size_t) i];
    const double b = table[(size_t) ((i + 1) & (tableSize - 1))];
    return static_cast<float> (a * (1.0 - f) + b * f);
}
} // namespace QN

namespace QN
{
void Lfo::fillModulation (double* out, std::size_t n, bool centred) noexcept
{
    float l = lastValue.load (std::memory_order_relaxed);
    for (std::size_t i = 0; i < n; ++i)
    {
        const float d = nextDepth();
        l = tick();
        out[i] = centred ? static_cast<double> (l * d + (1.0f - d) * 0.5f) : static_cast<double> (l * d);
    }
    lastValue.store (l, std::memory_order_relaxed);
}
} // namespace QN
