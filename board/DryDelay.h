#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

/** Delays the board's dry signal by the latency the board reports, so that the
    power crossfade and host bypass line up with the processed signal instead
    of jumping by the amp's and the oversampler's delay. The storage is made
    once; the delay length may change from any thread and is read once per
    block. */
class DryDelay
{
public:
    /** Longest delay kept: well above the cabinet block plus the deepest oversampler. */
    static constexpr int capacity = 1024;

    DryDelay() { for (auto& c : lines) c.assign ((std::size_t) capacity, 0.0f); }

    void setDelay (int samples) noexcept { delay.store (samples < 0 ? 0 : (samples >= capacity ? capacity - 1 : samples)); }
    int getDelay() const noexcept { return delay.load(); }

    /** Audio thread: delays both channels in place. */
    void process (float* const* channels, std::uint64_t n) noexcept
    {
        const int d = delay.load (std::memory_order_relaxed);
        int w = writeIndex;
        for (int c = 0; c < 2; ++c)
        {
            float* line = lines[(std::size_t) c].data();
            float* x = channels[c];
            w = writeIndex;
            for (std::uint64_t i = 0; i < n; ++i)
            {
                line[w] = x[i];
                int r = w - d;
                if (r < 0)
                    r += capacity;
                x[i] = line[r];
                if (++w == capacity)
                    w = 0;
            }
        }
        writeIndex = w;
    }

    void reset() noexcept
    {
        for (auto& c : lines)
            std::fill (c.begin(), c.end(), 0.0f);
    }

private:
    std::array<std::vector<float>, 2> lines;
    std::atomic<int> delay { 0 };
    int writeIndex = 0;
};
