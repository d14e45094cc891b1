#pragma once

#include <vector>

/** One filter section, H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2).
    A first-order section has b2 = a2 = 0. A cascade is a vector of sections
    applied in vector order. */
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;

    static BiquadCoefficients identity() noexcept { return {}; }

    /** The same section with a0 = 1. */
    BiquadCoefficients normalised() const noexcept;

    /** Multiplies the numerator (the section's overall gain) by k. */
    void scaleGain (double k) noexcept { b0 *= k; b1 *= k; b2 *= k; }

    /** True when every coefficient is finite and both poles lie strictly
        inside the unit circle. */
    bool isStable() const noexcept;

    /** |H| at frequency f for sample rate fs. */
    double magnitudeAt (double f, double fs) const noexcept;

    bool operator== (const BiquadCoefficients& o) const noexcept
    {
        return b0 == o.b0 && b1 == o.b1 && b2 == o.b2 && a0 == o.a0 && a1 == o.a1 && a2 == o.a2;
    }
    bool operator!= (const BiquadCoefficients& o) const noexcept { return ! (*this == o); }
};

using BiquadCascade = std::vector<BiquadCoefficients>;

/** Filter kinds of the general designers. */
namespace FilterKind
{
enum : int
{
    lowPass = 0,
    highPass = 1,
    bandPass = 2,   // 0 dB at the centre
    notch = 3,
    lowShelf = 4,
    highShelf = 5,
    peak = 6
};
}
