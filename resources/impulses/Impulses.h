#pragma once

// The board's built-in impulse responses, generated at build time by
// ImpulseGenerator.cpp. One channel each, recorded at 48000 Hz; the board
// resamples them to the processing rate before loading them.

#include <cstddef>

namespace QN
{
namespace Impulses
{
    constexpr double sampleRate = 48000.0;

    /** Room reverb: decaying, diffuse, band-limited, no DC. */
    constexpr std::size_t reverbLength = 140360;
    extern const float reverb[reverbLength];

    /** Speaker cabinets of the four amp models ("Amp #1" is index 0). */
    constexpr std::size_t numCabinets = 4;
    constexpr std::size_t cabinetLength = 241;
    extern const float cabinet[numCabinets][cabinetLength];
}
}
