/*
 * Applies a ready-made gain vector to two channels, either equally or as a shift from one to the
 * other.
 */
#include "pedals/QZ07/TremoloPan.h"

namespace TremoloPan
{
void gainFromModulation (double* h, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        h[i] *= 2.0;
}

void applyTremolo (double* left, double* right, const double* g, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
    {
        left[i] *= g[i];
        right[i] *= g[i];
    }
}

void applyAutoPan (double* left, double* right, const double* g, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
    {
        // Both inputs are copied first, since each branch overwrites left before it computes
        // right. For l = r = 1, a gain of 1.5 gives 0.5 and 1.5, and a gain of 0.5 gives 1.5 and
        // 0.5.
        const double l = left[i], r = right[i];
        const double a = l * g[i];
        const double b = r * g[i];
        // At exactly 1 both formulas return the input unchanged, so crossing unity causes no jump.
        if (g[i] > 1.0)
        {
            left[i] = 2.0 * l - a;
            right[i] = r - l + a;
        }
        else
        {
            left[i] = l + r - b;
            right[i] = b;
        }
    }
}
} // namespace TremoloPan
