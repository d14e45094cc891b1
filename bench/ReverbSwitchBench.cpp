// The reverb switched off at 192 kHz in 32-sample blocks: every block from the switch-off
// through the fade and the silencing of the convolver that follows it, timed one by one.
// Counters: worst_us (slowest such block), deadline_us (a block's length in real time),
// worst_over_deadline (their ratio: below 1 the block is in time), and for comparison
// reset_at_once_us / reset_at_once_over_deadline, the cost of silencing the whole convolver
// in a single block.
#include "board/dsp/ReverbUnit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 192000.0;
constexpr std::uint64_t block = 32;
constexpr std::uint64_t fadeSamples = 1920; // 10 ms

using Clock = std::chrono::steady_clock;

struct Send
{
    Send() : left (block), right (block), fresh (2 * block)
    {
        std::mt19937 rng (3);
        std::normal_distribution<float> d (0.0f, 0.3f);
        for (auto& v : fresh)
            v = d (rng);
    }

    float* const* refill()
    {
        std::copy (fresh.begin(), fresh.begin() + (long) block, left.begin());
        std::copy (fresh.begin() + (long) block, fresh.end(), right.begin());
        return channels;
    }

    std::vector<float> left, right, fresh;
    float* channels[2] { left.data(), right.data() };
};

void BM_ReverbSwitchOff192k32 (benchmark::State& state)
{
    ReverbUnit unit;
    unit.loadBuiltInImpulse (rate);
    Send send;
    double worst = 0.0, resetAtOnce = 0.0;

    for (auto _ : state)
    {
        // On long enough for every segment of the response to hold a running state.
        unit.setActive (true, fadeSamples);
        for (int b = 0; b < 12000; ++b)
            unit.process (send.refill(), block);

        unit.setActive (false, fadeSamples);
        for (int b = 0; b < 400; ++b) // fade (60 blocks), the silencing, then idle blocks
        {
            auto* channels = send.refill();
            const auto t0 = Clock::now();
            unit.process (channels, block);
            worst = std::max (worst, std::chrono::duration<double, std::micro> (Clock::now() - t0).count());
            benchmark::DoNotOptimize (channels[0][0]);
        }

        // The same memory silenced in one go, as the block that ends a fade used to.
        unit.setActive (true, 0);
        for (int b = 0; b < 12000; ++b)
            unit.process (send.refill(), block);
        const auto t0 = Clock::now();
        unit.getConvolver().reset();
        resetAtOnce = std::max (resetAtOnce, std::chrono::duration<double, std::micro> (Clock::now() - t0).count());
        unit.setActive (false, 0);
        unit.process (send.refill(), block);
    }

    const double deadline = 1.0e6 * (double) block / rate;
    state.counters["worst_us"] = worst;
    state.counters["deadline_us"] = deadline;
    state.counters["worst_over_deadline"] = worst / deadline;
    state.counters["reset_at_once_us"] = resetAtOnce;
    state.counters["reset_at_once_over_deadline"] = resetAtOnce / deadline;
}
} // namespace

BENCHMARK (BM_ReverbSwitchOff192k32)->Iterations (8)->Unit (benchmark::kMillisecond);
