#pragma once

#include "dsp/BiquadCoefficients.h"

/** Filter designers of the pedals and the amp model. Pure functions; they
    run on whichever thread builds or retunes a filter, never on the audio
    thread (the cascade designer allocates).

    Every designer returns a finite section with its poles inside the unit
    circle: where the formulas break down (a frequency at or beyond the
    Nyquist frequency, zero or negative, a sample rate of 0, a non-positive
    Q) the result is the nearest stable design or, failing that, the
    identity section. */

/** One first- or second-order section of a FilterKind (bilinear transform;
    second order after the Audio EQ Cookbook); a0 as designed. Any other
    order, or fs = 0, gives the identity. */
BiquadCoefficients designFilterSection (int order, int kind, double frequency, double q,
                                        double gainDb, double sampleRate);

/** Butterworth-spaced cascade of ceil(order / 2) sections: the second-order
    sections first (the first one's Q multiplied by qScale), then the
    first-order section of an odd order. Shelf and peak gains are split
    evenly between sections. mode 0 designs each section directly, mode 1
    by response matching, any other mode gives identity sections. */
BiquadCascade designFilterCascade (int mode, int order, int kind, double frequency, double qScale,
                                   double gainDb, double sampleRate);

// Compact designers: frequency clamped to [1, fs / 2], a0 = 1.

/** Peaking section; bandwidth in octaves, clamped to [0.0001, 4]. */
BiquadCoefficients designPeakSection (double frequency, double gainDb, double bandwidth, double sampleRate);

/** Shelving sections; slope clamped to [0.0001, 2]. */
BiquadCoefficients designLowShelfSection (double frequency, double gainDb, double slope, double sampleRate);
BiquadCoefficients designHighShelfSection (double frequency, double gainDb, double slope, double sampleRate);

/** Second-order high- and low-pass with a bandwidth argument (in octaves). */
BiquadCoefficients designHighPassSection (double frequency, double bandwidth, double sampleRate);
BiquadCoefficients designLowPassSection (double frequency, double bandwidth, double sampleRate);
