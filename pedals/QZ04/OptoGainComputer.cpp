/*
 * Moves a gain step by step towards the threshold by feedback, carrying it from block to block.
 */
#include "pedals/QZ04/OptoGainComputer.h"

#include <cmath>

void OptoGainComputer::process (const double* s, double* gainOut, std::size_t n, double threshold) noexcept
{
    double g = gain;
    const double fs = sampleRate;

    for (std::size_t i = 0; i < n; ++i)
    {
        const double o = g * s[i];

        if (o > threshold)
        {
            // With o = 1 at 48000 Hz the exponent is -1/960, so 960 such steps, or 20 ms, would
            // cut the gain tenfold.
            const double down = std::pow (10.0, -1.0 / ((0.01 * o + 0.01) * fs));
            if (g * down > 0.0)
                g *= down;
        }
        else if (o < threshold)
        {
            const double up = std::pow (10.0, 1.0 / ((0.3 * o + 0.1) * fs));
            if (g * up < 1.0)
                g *= up;
        }

        gainOut[i] = g;
    }

    gain = g;
}
