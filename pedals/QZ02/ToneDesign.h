#pragma once

#include "dsp/BiquadCoefficients.h"

#include <array>

/** The overdrive's tone control: a low-pass (1420 to 5020 Hz, bandwidth 4)
    followed by a low high-shelf (80 to 180 Hz, +2.2 to +9.4 dB) that lifts
    everything above the lows, both opening up as Tone turns up.

    tone is the knob's normalised value (0..1); fs > 0. At low sample rates
    the low-pass corner is held at or below 0.1360755 fs: beyond it the
    designer's bandwidth term ln2/2 * 4 * w0 / sin(w0) passes pi/2, the
    section's Q climbs past 0.5 and, near pi, the section turns into a
    resonator and then unstable (Tone 10 around 11 to 15 kHz). At 37 kHz and
    above the limit is never reached.

    A fixed-size record, not a vector: the Tone reaction runs on the audio
    thread when a host applies automation there, where nothing may allocate. */
using OverdriveToneDesign = std::array<BiquadCoefficients, 2>;
OverdriveToneDesign designOverdriveTone (float tone, double sampleRate);

/** Highest low-pass corner of the tone filter, as a fraction of the sample rate. */
constexpr double overdriveToneMaxCornerFraction = 0.1360754817043037;
