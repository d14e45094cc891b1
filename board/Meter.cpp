/*
 * Folds each pushed value into a held peak or lowest gain; the separate load and store rely on a
 * single writing thread.
 */
#include "board/Meter.h"

#include <algorithm>
#include <cmath>

namespace QN
{
void Meter::pushStereo (float left, float right) noexcept
{
    push ((left + right) * 0.5f);
}

void Meter::push (float x) noexcept
{
    float held = level.load (std::memory_order_relaxed);
    // Dropping the old value before comparing keeps this push: held 0.8, reset, then 0.3 gives
    // 0.3.
    if (resetRequested.exchange (false, std::memory_order_relaxed))
        held = 0.0f;
    level.store (std::max (held, std::abs (x)), std::memory_order_relaxed);
}

void ReductionMeter::pushStereo (float a, float b) noexcept
{
    push (std::min (a, b));
}

void ReductionMeter::push (float x) noexcept
{
    float held = level.load (std::memory_order_relaxed);
    // From 1.0, gains 0.6 then 0.9 hold 0.6.
    if (resetRequested.exchange (false, std::memory_order_relaxed))
        held = 1.0f;
    level.store (std::min (held, std::abs (x)), std::memory_order_relaxed);
}
} // namespace QN
