/*
 * Computes both filter sections afresh from the knob value and sample rate, keeping no state
 * between calls.
 */
#include "pedals/QZ02/ToneDesign.h"

#include "dsp/FilterDesign.h"

#include <algorithm>

OverdriveToneDesign designOverdriveTone (float v, double fs)
{
    const float c = v * 0.8f + 0.2f;
    const float lowPassHz = c * 4500.0f + 520.0f;
    const float shelfHz = v * 100.0f + 80.0f;
    const float shelfDb = c * 9.0f + 0.4f;
    const float shelfSlope = 1.0f - v * 0.5f;

    // At 22050 Hz the cap is about 3000 Hz, replacing the 5020 Hz of v = 1.
    const double corner = std::min ((double) lowPassHz, overdriveToneMaxCornerFraction * fs);

    return { { designLowPassSection (corner, 4.0, fs),
             designHighShelfSection ((double) shelfHz, (double) shelfDb, (double) shelfSlope, fs) } };
}
