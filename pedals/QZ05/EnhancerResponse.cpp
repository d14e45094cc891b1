/*
 * Evaluates the enhancer's model mix at the single point z = -1.
 */
#include "pedals/QZ05/EnhancerResponse.h"

#include <cmath>
#include <complex>

double evaluateResponse (double fN, double q, double cLow, double cBand, double cHigh)
{
    if (cHigh == 0.0)
        return 0.0;

    const double pi = 3.14159265358979323846;
    const double f = 2.0 * std::sin (pi * fN);
    // Here z1 is -1 and 1 - z1 is 2. For gains 1, -1, 1 numerator and denominator are both 4 -
    // 2f/q - f * f, giving 1.
    const auto z = std::polar (1.0, pi);
    const auto z1 = std::pow (z, -1.0);
    const auto z2 = std::pow (z, -2.0);
    const auto oneMinusZ1 = 1.0 - z1;

    const auto numerator = cHigh * oneMinusZ1 * oneMinusZ1 + cBand * (f / q) * oneMinusZ1 + cLow * f * f * z1;
    const auto denominator = 1.0 - (2.0 - f / q - f * f) * z1 + (1.0 - f / q) * z2;
    return std::abs (numerator / denominator) / cHigh;
}
