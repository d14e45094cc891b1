#pragma once

#include "dsp/BiquadCoefficients.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

/** A fixed biquad cascade run on the audio thread whose coefficients are
    (re)built on another thread, guarded by one spin flag.

    The audio thread tries the flag once per block and lets the block
    through unfiltered when it is taken: it never waits. The rebuilding
    thread (message thread, sample-rate change) spins for the flag; it is
    held only for a few pointer swaps, because everything that allocates
    is prepared outside it.

    T is double (pedals) or float (board: the coefficients are rounded to
    single precision). Sections run in transposed direct form II, in cascade
    order. A filter that was never initialised passes audio through. */
template <typename T, int NumChannels>
class SpinIirFilterBase
{
public:
    static constexpr int numChannels = NumChannels;

    SpinIirFilterBase() = default;
    SpinIirFilterBase (const SpinIirFilterBase&) = delete;
    SpinIirFilterBase& operator= (const SpinIirFilterBase&) = delete;

    /** Replaces the cascade and clears the filter memory (a coefficient
        change through init is therefore not click-free). Not for the audio
        thread: allocates when the number of sections changes, and spins. */
    void init (const std::vector<BiquadCoefficients>& sections);

    /** Clears the filter memory of every channel, keeping the coefficients.
        Spins until the audio thread is out of process. */
    void reset() noexcept;

    std::uint64_t getNumSections() const noexcept { return numSections; }

protected:
    /** Audio thread: filters n samples of each channel in place. Returns
        false (block untouched) when the flag was busy. */
    bool processChannels (T* const* channels, std::uint64_t n) noexcept;

    /** Take and give back the flag as init and reset do (spinning, no yield). */
    void takeFlagSpinning() noexcept;
    void releaseFlag() noexcept { flag.store (0, std::memory_order_release); }

private:
    struct Taps
    {
        T b0, b1, b2, a1, a2;
    };

    struct State
    {
        T z1, z2;
    };

    std::vector<Taps> taps;
    std::array<std::vector<State>, NumChannels> states;
    std::uint64_t numSections = 0;
    std::atomic<std::int32_t> flag { 0 };
};

/** One channel. */
template <typename T = double>
class SpinIirFilter : public SpinIirFilterBase<T, 1>
{
public:
    /** Audio thread; see SpinIirFilterBase. */
    bool process (T* samples, std::uint64_t n) noexcept
    {
        T* channels[1] = { samples };
        return this->processChannels (channels, n);
    }
};

/** Two channels sharing one cascade of coefficients and one flag. */
template <typename T = double>
class SpinIirFilterPair : public SpinIirFilterBase<T, 2>
{
public:
    /** Audio thread; see SpinIirFilterBase. */
    bool process (T* const* channels, std::uint64_t n) noexcept
    {
        return this->processChannels (channels, n);
    }

    bool process (T* left, T* right, std::uint64_t n) noexcept
    {
        T* channels[2] = { left, right };
        return this->processChannels (channels, n);
    }
};

extern template class SpinIirFilterBase<double, 1>;
extern template class SpinIirFilterBase<double, 2>;
extern template class SpinIirFilterBase<float, 1>;
extern template class SpinIirFilterBase<float, 2>;
