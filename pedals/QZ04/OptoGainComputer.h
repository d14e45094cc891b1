#pragma once

#include <cstddef>

/** The gain law of an optical cell.

    The gain g falls while the compressed level o = g * s lies above the
    threshold and recovers while it lies below, and both speeds depend on o
    the way a light-dependent resistor does: 20 dB of attack take
    (0.01 o + 0.01) s and 20 dB of release (0.3 o + 0.1) s. The gain never
    rises to 1 or above and never falls to 0. */
class OptoGainComputer
{
public:
    explicit OptoGainComputer (double sampleRate) noexcept : sampleRate (sampleRate) {}

    /** Runs over n detector samples s with threshold t, writing the gain per sample. */
    void process (const double* s, double* gainOut, std::size_t n, double threshold) noexcept;

    double getGain() const noexcept { return gain; }
    void setGain (double g) noexcept { gain = g; }

private:
    double sampleRate;
    double gain = 1.0;
};
