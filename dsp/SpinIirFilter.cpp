#include "dsp/SpinIirFilter.h"

#include <utility>

template <typename T, int N>
void SpinIirFilterBase<T, N>::takeFlagSpinning() noexcept
{
    // No yield: the audio thread holds the flag for one block's filtering.
    while (flag.exchange (1, std::memory_order_acq_rel) != 0)
        while (flag.load (std::memory_order_relaxed) != 0) {}
}

template <typename T, int N>
void SpinIirFilterBase<T, N>::init (const std::vector<BiquadCoefficients>& sections)
{
    // Everything that allocates happens outside the flag.
    std::vector<Taps> newTaps;
    newTaps.reserve (sections.size());
    for (const auto& s : sections)
    {
        const auto c = s.normalised();
        newTaps.push_back ({ static_cast<T> (c.b0), static_cast<T> (c.b1), static_cast<T> (c.b2),
                             static_cast<T> (c.a1), static_cast<T> (c.a2) });
    }

    const auto count = static_cast<std::uint64_t> (sections.size());
    std::array<std::vector<State>, N> newStates;
    if (count != numSections)
        for (auto& s : newStates)
            s.assign (sections.size(), State { T (0), T (0) });

    takeFlagSpinning();

    taps.swap (newTaps);
    if (count != numSections)
    {
        states.swap (newStates);
        numSections = count;
    }
    else
    {
        for (auto& channel : states)
            for (auto& s : channel)
                s = State { T (0), T (0) };
    }

    releaseFlag();
    // The old coefficient and state vectors are freed here, outside the flag.
}

template <typename T, int N>
void SpinIirFilterBase<T, N>::reset() noexcept
{
    takeFlagSpinning();
    for (auto& channel : states)
        for (auto& s : channel)
            s = State { T (0), T (0) };
    releaseFlag();
}

template <typename T, int N>
bool SpinIirFilterBase<T, N>::processChannels (T* const* channels, std::uint64_t n) noexcept
{
    if (flag.exchange (1, std::memory_order_acq_rel) != 0)
        return false;

    // Section by section over the whole block, all channels in the same
    // loop: each channel's recursion is a chain of dependent multiply-adds,
    // so running the channels side by side keeps the multipliers busy.
    const auto count = numSections;
    for (std::uint64_t k = 0; k < count; ++k)
    {
        const Taps t = taps[(std::size_t) k];
        T z1[N], z2[N];
        T* x[N];
        for (int c = 0; c < N; ++c)
        {
            z1[c] = states[(std::size_t) c][(std::size_t) k].z1;
            z2[c] = states[(std::size_t) c][(std::size_t) k].z2;
            x[c] = channels[c];
        }

        for (std::uint64_t i = 0; i < n; ++i)
        {
            for (int c = 0; c < N; ++c)
            {
                const T in = x[c][i];
                const T out = t.b0 * in + z1[c];
                z1[c] = t.b1 * in - t.a1 * out + z2[c];
                z2[c] = t.b2 * in - t.a2 * out;
                x[c][i] = out;
            }
        }

        for (int c = 0; c < N; ++c)
        {
            states[(std::size_t) c][(std::size_t) k].z1 = z1[c];
            states[(std::size_t) c][(std::size_t) k].z2 = z2[c];
        }
    }

    releaseFlag();
    return true;
}

template class SpinIirFilterBase<double, 1>;
template class SpinIirFilterBase<double, 2>;
template class SpinIirFilterBase<float, 1>;
template class SpinIirFilterBase<float, 2>;
