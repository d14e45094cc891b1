#pragma once
// Gain law of the tremolo/auto-pan pedal.
#include <cstddef>

namespace TremoloPan
{
/** Gain from the centred modulation h (l d + (1 - d) / 2): g = 2 h = 1 + d (2 l - 1),
    between 1 - d and 1 + d. In place. */
void gainFromModulation (double* h, std::size_t n) noexcept;

/** Tremolo: both channels times g. */
void applyTremolo (double* left, double* right, const double* g, std::size_t n) noexcept;

/** Auto-pan: moves signal between the channels while keeping left + right. Above unity
    part of the left signal goes to the right, below unity part of the right goes left. */
void applyAutoPan (double* left, double* right, const double* g, std::size_t n) noexcept;
} // namespace TremoloPan
