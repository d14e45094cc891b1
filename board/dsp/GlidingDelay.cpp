#include "board/dsp/GlidingDelay.h"

#include <algorithm>

void GlidingDelay::process (float* const* channels, const float* delays, std::uint64_t n) noexcept
{
    int w = writeIndex;
    for (std::uint64_t i = 0; i < n; ++i)
    {
        const float d = std::clamp (delays[i], 0.0f, static_cast<float> (maxDelay));
        const int whole = static_cast<int> (d);
        if (static_cast<float> (whole) == d)
        {
            for (int c = 0; c < 2; ++c)
            {
                lines[c][w] = channels[c][i];
                channels[c][i] = lines[c][(w - whole) & mask];
            }
        }
        else
        {
            // The cubic through the four samples delayed by m .. m + 3, read at d = m + t;
            // m is one below d's whole part (t in 1..2, the middle of the four), except below
            // a delay of 1, where no later sample exists yet.
            const int m = std::max (whole - 1, 0);
            const float t = d - static_cast<float> (m);
            const float a = t, b = t - 1.0f, e = t - 2.0f, f = t - 3.0f;
            const float k0 = -b * e * f * (1.0f / 6.0f);
            const float k1 = a * e * f * 0.5f;
            const float k2 = -a * b * f * 0.5f;
            const float k3 = a * b * e * (1.0f / 6.0f);
            for (int c = 0; c < 2; ++c)
            {
                float* line = lines[c];
                line[w] = channels[c][i];
                channels[c][i] = k0 * line[(w - m) & mask] + k1 * line[(w - m - 1) & mask]
                               + k2 * line[(w - m - 2) & mask] + k3 * line[(w - m - 3) & mask];
            }
        }
        w = (w + 1) & mask;
    }
    writeIndex = w;
}

void GlidingDelay::process (float* const* channels, float delay, std::uint64_t n) noexcept
{
    const float d = std::clamp (delay, 0.0f, static_cast<float> (maxDelay));
    const int whole = static_cast<int> (d);
    if (static_cast<float> (whole) != d || n < static_cast<std::uint64_t> (size))
    {
        float delays[size];
        for (std::uint64_t done = 0; done < n; done += static_cast<std::uint64_t> (size))
        {
            const auto m = std::min (n - done, static_cast<std::uint64_t> (size));
            std::fill (delays, delays + m, d);
            float* part[] = { channels[0] + done, channels[1] + done };
            process (part, delays, m);
        }
        return;
    }

    // A block longer than the line: its last `size` samples become the line, the block
    // moves on by the delay, and the line's samples of the last block fill its start.
    const auto count = static_cast<std::size_t> (n);
    for (int c = 0; c < 2; ++c)
    {
        float* x = channels[c];
        float* line = lines[c];
        float last[size];
        std::copy (x + count - size, x + count, last);
        std::copy_backward (x, x + count - static_cast<std::size_t> (whole), x + count);
        for (int i = 0; i < whole; ++i)
            x[i] = line[(writeIndex - whole + i) & mask];
        std::copy (last, last + size, line);
    }
    writeIndex = 0;
}

void GlidingDelay::reset() noexcept
{
    for (auto& line : lines)
        std::fill (line, line + size, 0.0f);
}
