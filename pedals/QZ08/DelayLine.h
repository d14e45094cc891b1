#pragma once
// The variable-speed echo ring of the delay pedal.
#include "dsp/BiquadCoefficients.h"
#include "dsp/LinearRamp.h"
#include "dsp/SpinIirFilter.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

/** One echo: a ring that always holds 1.5 s at speed 1. The delay time is set by how
    fast the read/write position runs through it (speed s delays by about length / s
    samples), so turning Time glides the pitch of the repeats instead of clicking. The
    input is darkened once on the way in, and every pass through the loop goes through
    two more low-pass sections, so each repeat is darker than the last.

    Setting thread: setSpeedTarget, setFeedbackTarget (single atomic values; the ramps
    inside the line smooth every change over 10 ms). Audio thread: process. reset only
    while processing is suspended. */
class DelayLine
{
public:
    /** Second-order sections in transposed direct form II with b0 = 1, state first, and
        their overall gain, guarded by a spin flag that the audio thread only tries. */
    struct ToneCascade
    {
        struct Section
        {
            double z1 = 0.0, z2 = 0.0;
            double c1 = 0.0, c2 = 0.0; // b1 / b0, b2 / b0
            double d1 = 0.0, d2 = 0.0; // -a1 / a0, -a2 / a0
        };

        std::vector<Section> sections;
        double gain = 1.0;
        std::atomic<std::int32_t> flag { 0 };

        /** Replaces the sections (spins for the flag; allocates; never on the audio thread). */
        void setSections (const BiquadCascade& designed);
        /** Clears the filter memory (spins for the flag). */
        void clear() noexcept;
        /** One try of the flag; true when taken. */
        bool tryTake() noexcept { return flag.exchange (1, std::memory_order_acquire) == 0; }
        void release() noexcept { flag.store (0, std::memory_order_release); }

        /** One sample through every section, with the flag held by the caller. */
        inline double processSample (double w) noexcept
        {
            for (auto& s : sections)
            {
                const double y = w + s.z1;
                s.z1 = s.c1 * w + s.d1 * y + s.z2;
                s.z2 = s.c2 * w + s.d2 * y;
                w = y;
            }
            return w * gain;
        }

    private:
        void take() noexcept;
    };

    /** Ring length in seconds at speed 1. */
    static constexpr double ringSeconds = 1.5;

    /** Feedback values above unity loop gain are kept bounded by a soft limit on what
        re-enters the ring: linear up to `feedbackKnee`, approaching `feedbackCeiling`. */
    static constexpr double feedbackKnee = 1.0;
    static constexpr double feedbackCeiling = 2.0;

    /** Slowest and fastest speed the line accepts (a speed of 0 would freeze the loop,
        an unbounded one would write without end). */
    static constexpr double minimumSpeed = 1.0e-4;
    static constexpr double maximumSpeed = 4096.0;

    /** A rate that is not positive builds the line for 44100. */
    explicit DelayLine (double sampleRate);

    //============================================================================== setting thread
    void setSpeedTarget (double speed) noexcept;
    void setFeedbackTarget (double feedback) noexcept;

    /** Speed for a delay time t (seconds): 2 / (1.5 t). The echo then arrives after
        1.125 t: the pedal's timing was voiced that way. */
    static double speedForTime (double seconds) noexcept;

    //============================================================================== audio thread
    /** x in place: the input goes in, the echo alone comes out. */
    void process (double* x, std::size_t n) noexcept;

    /** While processing is suspended: silent ring and filters, position 0. Ramps,
        targets and coefficients stay. */
    void reset() noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    std::uint64_t getLength() const noexcept { return length; }
    double getPosition() const noexcept { return position; }
    const LinearRamp<double>& getSpeedRamp() const noexcept { return speedRamp; }

    /** What re-enters the ring from the loop: linear below the knee, bounded above. */
    static double limitFeedback (double v) noexcept;

private:
    double sampleRate;
    SpinIirFilter<double> inputFilter;
    ToneCascade tone;
    double position = 0.0;
    std::atomic<double> feedbackTarget { 0.0 };
    std::atomic<double> speedTarget { 1.0 };
    LinearRamp<double> feedbackRamp { 0.0 };
    LinearRamp<double> speedRamp { 1.0 };
    std::uint64_t rampLength;
    std::uint64_t length;
    std::vector<double> ring;
};
