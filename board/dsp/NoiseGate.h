#pragma once

#include "dsp/SpinIirFilter.h"

#include <atomic>
#include <cstdint>

/** The board's noise gate: listens to a band-limited copy of the input
    (150 Hz .. 4300 Hz), opens when the louder channel rises above the
    threshold, closes 6 dB below it, holds, then fades out linearly; the same
    gain goes to both channels. One object per sample rate.

    Threshold and steps are written by setting threads and read by the audio
    thread as whole values (atomics, no lock). */
class NoiseGate
{
public:
    explicit NoiseGate (double sampleRate);

    /** Audio thread: gates both channels in place; returns the block's
        smallest gain. */
    float process (float* const* channels, std::uint64_t n) noexcept;

    /** Closed at gain 0 with a full hold counter: after a reset the gate
        opens within the attack time, holds, then releases. */
    void reset() noexcept;

    void setThreshold (float linear) noexcept { threshold.store (linear, std::memory_order_relaxed); }
    void setReleaseStep (float step) noexcept { releaseStep.store (step, std::memory_order_relaxed); }
    void setAttackStep (float step) noexcept { attackStep.store (step, std::memory_order_relaxed); }
    void setHoldLength (std::uint64_t samples) noexcept { holdLength.store (samples, std::memory_order_relaxed); }

    double getSampleRate() const noexcept { return sampleRate; }
    float getGain() const noexcept { return gain; }
    bool isOpen() const noexcept { return open; }

    /** The lower threshold is this far below the threshold (-6 dB). */
    static constexpr float hysteresis = 0.5011872f;

private:
    double sampleRate;
    std::atomic<float> threshold { 1.0f };
    bool open = false;
    std::uint64_t holdCounter = 0;
    std::atomic<std::uint64_t> holdLength { 0 };
    SpinIirFilterPair<float> detector;
    std::atomic<float> attackStep { 1.0f };
    std::atomic<float> releaseStep { -1.0f };
    float gain = 0.0f;
};
