#pragma once

#include <cstdint>

/** A per-sample glide from the present value to a target over a number of
    samples. `LinearRamp` glides floats (board), `LinearRamp<double>`
    doubles (pedals). Belongs to the audio thread.

    The last sample of a ramp is always exactly the target, so a chain of
    ramps never drifts. */
template <typename T = float>
struct LinearRamp
{
    T current {};                 // value of the last sample produced
    T target {};                  // value the ramp ends at
    T step {};                    // increment per sample (meaningless at rest)
    std::uint64_t remaining = 0;  // samples left; 0 = at rest

    LinearRamp() = default;
    explicit LinearRamp (T value) noexcept : current (value), target (value) {}

    bool isRunning() const noexcept { return remaining > 0; }

    /** Starts a ramp towards t over `length` samples when t differs from
        the present target (a NaN counts as different). An unchanged target
        leaves a running ramp alone, so calling this every block with the
        same record is harmless. A length of 0 jumps at once.
        Returns true when a new ramp was started. */
    bool setTarget (T t, std::uint64_t length) noexcept
    {
        if (t == target)
            return false;

        target = t;
        remaining = length;

        if (length > 0)
        {
            step = (t - current) / static_cast<T> (length);
        }
        else
        {
            current = t;
            step = T (0);
        }
        return true;
    }

    /** Jumps to the target and stops. */
    void snap() noexcept
    {
        current = target;
        remaining = 0;
    }

    /** Jumps to `value` and stops there. */
    void snapTo (T value) noexcept
    {
        current = target = value;
        remaining = 0;
    }

    /** Value for the first sample of a block of n samples; leaves the ramp
        advanced by the whole block. For coefficients that stay constant
        within a block. */
    T skip (std::uint64_t n) noexcept
    {
        T v;
        if (remaining > 0)
        {
            --remaining;
            v = remaining == 0 ? target : current + step;
            current = v;
        }
        else
        {
            v = target;
        }

        if (n > 1 && remaining > 0)
        {
            if (n - 1 < remaining)
            {
                remaining -= n - 1;
                current += step * static_cast<T> (n - 1);
            }
            else
            {
                current = target;
                remaining = 0;
            }
        }
        return v;
    }

    /** Same as skip. */
    T next (std::uint64_t n) noexcept { return skip (n); }

    /** Writes the next n ramp values. */
    void fill (T* out, std::uint64_t n) noexcept
    {
        if (n == 0)
            return;

        if (remaining == 0)
        {
            for (std::uint64_t i = 0; i < n; ++i)
                out[i] = target;
            return;
        }

        const T s = current + step;
        if (n < remaining)
        {
            for (std::uint64_t i = 0; i < n; ++i)
                out[i] = s + static_cast<T> (i) * step;
            current = out[n - 1];
            remaining -= n;
        }
        else
        {
            const auto ramped = remaining - 1;
            for (std::uint64_t i = 0; i < ramped; ++i)
                out[i] = s + static_cast<T> (i) * step;
            for (std::uint64_t i = ramped; i < n; ++i)
                out[i] = target;
            current = target;
            remaining = 0;
        }
    }
};
