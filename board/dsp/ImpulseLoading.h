#pragma once

// Bringing the built-in impulse responses (recorded at 48 kHz) to the
// processing rate.

#include <cstdint>
#include <vector>

namespace QN
{
/** n unchanged for equal rates, else n * target / source rounded to the
    nearest integer. */
std::uint64_t rescaleSampleCount (std::uint64_t n, double sourceRate, double targetRate) noexcept;

/** Gain applied to every built-in response after resampling (about -1.47 dB). */
constexpr float builtInImpulseGain = 0.84410155f;

/** One channel of `length` samples at sourceRate, resampled to targetRate
    (length rescaled as above). Not for the audio thread. */
std::vector<float> resampleImpulse (const float* samples, std::uint64_t length, double sourceRate, double targetRate);

/** A cabinet table of the amp model resampled to targetRate (no gain). */
std::vector<float> loadAmpImpulse (const float* table, double sourceRate, double targetRate);
}
