// Cost of each pedal of the non-modulation group at 48 kHz and at 16 x 48 kHz
// (the board's most oversampled chain), stereo, against a plain gain as the
// floor. The "realtime" counter is processing time over audio time: 0.005
// means half a percent of one core.
#include "pedals/QZ01/Qz01AudioProcessor.h"
#include "pedals/QZ02/Qz02AudioProcessor.h"
#include "pedals/QZ04/Qz04AudioProcessor.h"
#include "pedals/QZ05/Qz05AudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

namespace
{
constexpr int blockSize = 512;

template <typename Processor>
void runPedal (benchmark::State& state, Processor& pedal, double sampleRate)
{
    const int block = blockSize * (sampleRate > 100000.0 ? 2 : 1);
    pedal.setRateAndBufferSizeDetails (sampleRate, block);
    pedal.prepareToPlay (sampleRate, block);

    juce::AudioBuffer<float> buffer (2, block);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    juce::MidiBuffer midi;

    double seconds = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample (c, i, dist (rng));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        pedal.processBlock (buffer, midi);
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    const double audioSeconds = (double) state.iterations() * block / sampleRate;
    state.counters["realtime"] = seconds / audioSeconds;
}

template <typename Processor>
void BM_Pedal (benchmark::State& state)
{
    Processor pedal;
    runPedal (state, pedal, (double) state.range (0));
}

/** The floor: a plain gain over the same buffer. */
void BM_PlainGain (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    const int block = blockSize * (sampleRate > 100000.0 ? 2 : 1);
    juce::AudioBuffer<float> buffer (2, block);
    buffer.clear();
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        buffer.applyGain (0.5f);
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["realtime"] = seconds / ((double) state.iterations() * block / sampleRate);
}
} // namespace

BENCHMARK (BM_PlainGain)->Arg (48000)->Arg (768000);
BENCHMARK_TEMPLATE (BM_Pedal, Qz01AudioProcessor)->Arg (48000)->Arg (768000);
BENCHMARK_TEMPLATE (BM_Pedal, Qz02AudioProcessor)->Arg (48000)->Arg (768000);
BENCHMARK_TEMPLATE (BM_Pedal, Qz04AudioProcessor)->Arg (48000)->Arg (768000);
BENCHMARK_TEMPLATE (BM_Pedal, Qz05AudioProcessor)->Arg (48000)->Arg (768000);
