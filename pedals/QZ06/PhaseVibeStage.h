#pragma once
// The swept all-pass chain of the phase-vibe pedal.
#include <cstddef>

/** State of one channel: three first-order all-pass sections in series, the third
    section's output fed back into the first one's input. */
struct PhaseVibeChannel
{
    double base = 0.0;  // radians per sample at modulation 0
    double range = 0.0; // radians per sample added at modulation 1
    double u = 0.0;     // last input of section 1 (signal plus feedback)
    double p1 = 0.0, p2 = 0.0, p3 = 0.0; // previous inputs
    double q1 = 0.0, q2 = 0.0, q3 = 0.0; // previous outputs

    /** Coefficient of the sections for a modulation value: (1 - w) / (1 + w). */
    double coefficientFor (double m) const noexcept
    {
        const double w = base + range * m;
        return (1.0 / (w + 1.0)) * (1.0 - w);
    }

    /** x through the chain with per-sample coefficients c, in place (before the sum with the input). */
    void run (double* x, const double* c, std::size_t n) noexcept;
    void clear() noexcept { u = p1 = p2 = p3 = q1 = q2 = q3 = 0.0; }
};

/** One-channel phase-vibe: sweeps from 50 Hz over 770 Hz (in radians per sample). */
class PhaseVibeStage
{
public:
    /** Level of the sum of chain output and input (-2.51 dB). */
    static constexpr double outputGain = 0.7490054920860318;
    static constexpr double feedback = 0.392;

    explicit PhaseVibeStage (double sampleRate);

    /** Audio thread: x in place; m is the modulation signal (0 .. depth). */
    void process (double* x, const double* m, std::size_t n) noexcept;
    void reset() noexcept { channel.clear(); }

    PhaseVibeChannel channel;
};

/** Two channels: the right sweeps a slightly narrower, shifted range, so the two sides
    move apart and the image widens. */
class StereoPhaseVibeStage
{
public:
    explicit StereoPhaseVibeStage (double sampleRate);

    void process (double* const* channels, const double* m, std::size_t n) noexcept;
    void reset() noexcept
    {
        left.clear();
        right.clear();
    }

    PhaseVibeChannel left, right;
};
