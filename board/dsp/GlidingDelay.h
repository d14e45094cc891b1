#pragma once

#include <cstdint>

/** Delays two channels by a number of samples given for every sample, from 0 to maxDelay:
    lines the board's plain path and dry signal up with the cabinet's latency while it comes
    and goes (AmpPresence). A whole number of samples is an exact copy; between them the
    line is read with third-order Lagrange interpolation, so that a gliding delay changes
    the pitch a little for its few milliseconds instead of stepping.

    The storage is part of the object: nothing is allocated. Belongs to the audio thread;
    `reset` runs while processing is suspended. */
class GlidingDelay
{
public:
    static constexpr int maxDelay = 28;

    /** Audio thread: delays both channels in place by delays[i] at sample i. */
    void process (float* const* channels, const float* delays, std::uint64_t n) noexcept;
    /** The same with one delay for the whole block (a whole number of samples is moved
        block-wise, as the steady board needs it on every block). */
    void process (float* const* channels, float delay, std::uint64_t n) noexcept;

    /** Silence in the line. */
    void reset() noexcept;

private:
    static constexpr int size = 32; // a power of two above maxDelay plus the interpolation's reach
    static constexpr int mask = size - 1;
    static_assert (maxDelay + 3 < size, "the interpolation reaches three samples beyond the delay");

    float lines[2][size] {};
    int writeIndex = 0;
};
