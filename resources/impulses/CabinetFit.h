#pragma once

// Designs a speaker-cabinet impulse response of a fixed, short length from a
// magnitude curve. Part of the impulse generator (a build tool), not of the
// plug-ins.

#include <cstddef>
#include <functional>
#include <vector>

namespace ImpulseGeneration
{
/** Level in decibels of the wanted response at a frequency in hertz. */
using MagnitudeCurve = std::function<double (double frequency)>;

/** A response of exactly `length` samples at `sampleRate` whose magnitude
    follows `curve` as closely as that length allows, fitted at that length
    (not a long design cut short, which loses the low end):

    - from 75 Hz to 6.5 kHz the level in decibels, relative to 1 kHz, is
      fitted to the curve's in the least-squares sense;
    - below 75 Hz it is fitted with a small weight (a few milliseconds cannot
      hold a steep roll-off there);
    - above 6.5 kHz it may fall below the curve but not rise above it;
    - it passes no DC.

    Deterministic: the same curve gives the same samples. The result has its
    largest sample magnitude at 1.0. */
std::vector<double> fitCabinetResponse (const MagnitudeCurve& curve, std::size_t length, double sampleRate);
}
