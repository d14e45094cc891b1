#include "dsp/BiquadCoefficients.h"

#include <cmath>
#include <complex>

BiquadCoefficients BiquadCoefficients::normalised() const noexcept
{
    const double k = 1.0 / a0;
    return { b0 * k, b1 * k, b2 * k, 1.0, a1 * k, a2 * k };
}

bool BiquadCoefficients::isStable() const noexcept
{
    for (double v : { b0, b1, b2, a0, a1, a2 })
        if (! std::isfinite (v))
            return false;

    if (a0 == 0.0)
        return false;

    // Jury's conditions for z^2 + p z + q: both roots inside the unit circle
    // exactly when |q| < 1 and |p| < 1 + q.
    const double p = a1 / a0, q = a2 / a0;
    return std::abs (q) < 1.0 && std::abs (p) < 1.0 + q;
}

double BiquadCoefficients::magnitudeAt (double f, double fs) const noexcept
{
    const double w = 2.0 * M_PI * f / fs;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    return std::abs ((b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2));
}
