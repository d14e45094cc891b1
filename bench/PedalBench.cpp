// Cost of each pedal of the non-modulation group at 48 kHz and at 16 x 48 kHz
// (the board's most oversampled chain), stereo, against a plain gain as the
// floor. The "realtime" counter is processing time over audio time: 0.005
// means half a percent of one core.
#include "pedals/QZ01/Qz01AudioProcessor.h"
#include "pedals/QZ02/Qz02AudioProcessor.h"
#include "pedals/QZ04/Qz04AudioProcessor.h"
#include "pedals/QZ05/Qz05AudioProcessor.h"

#include "PedalBenchRunner.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{

template <typename Processor>
void BM_Pedal (benchmark::State& state)
{
    Processor pedal;
    runPedalBench (state, pedal, (double) state.range (0));
}

/** The floor: a plain gain over the same buffer. */
void BM_PlainGain (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    const int block = pedalBenchBlockSize (sampleRate);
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
