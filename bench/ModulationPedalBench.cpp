// Cost of the chorus/vibrato, phase-vibe, tremolo/auto-pan and delay pedals at 48 kHz and
// at 16 x 48 kHz (the board's most oversampled chain), stereo; the delay also at its
// heaviest setting (Time 0 synchronised, "1/64" at 999 bpm: hundreds of ring writes per
// sample). The "realtime" counter is processing time over audio time.
#include "pedals/QZ03/Qz03AudioProcessor.h"
#include "pedals/QZ06/Qz06AudioProcessor.h"
#include "pedals/QZ07/Qz07AudioProcessor.h"
#include "pedals/QZ08/Qz08AudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

namespace
{
class FixedTempo : public juce::AudioPlayHead
{
public:
    explicit FixedTempo (double bpmToUse) : bpm (bpmToUse) {}
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }
    double bpm;
};

void setPlain (PedalProcessor& pedal, const char* name, float value)
{
    if (auto* p = pedal.parameterList.findParameterByName (name))
        p->setPlainValue (value, QN::Parameter::restore);
}

void runModulationPedal (benchmark::State& state, PedalProcessor& pedal, double sampleRate)
{
    const int block = sampleRate > 100000.0 ? 1024 : 512;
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
    state.counters["realtime"] = seconds / ((double) state.iterations() * block / sampleRate);
}

template <typename Processor>
void BM_ModulationPedal (benchmark::State& state)
{
    Processor pedal (false);
    setPlain (pedal, "Depth", 8.0f);
    setPlain (pedal, "Intensity", 8.0f);
    setPlain (pedal, "Mode", 1.0f);
    runModulationPedal (state, pedal, (double) state.range (0));
}

void BM_DelayHeaviest (benchmark::State& state)
{
    Qz08AudioProcessor pedal (false);
    FixedTempo tempo (999.0);
    pedal.setPlayHead (&tempo);
    setPlain (pedal, "Sync", 1.0f);
    setPlain (pedal, "Time 1", 0.0f);
    setPlain (pedal, "Time 2", 0.0f);
    setPlain (pedal, "Repeat", 8.0f);
    runModulationPedal (state, pedal, (double) state.range (0));
}
} // namespace

BENCHMARK_TEMPLATE (BM_ModulationPedal, Qz03AudioProcessor)->Arg (48000)->Arg (768000);
BENCHMARK_TEMPLATE (BM_ModulationPedal, Qz06AudioProcessor)->Arg (48000)->Arg (768000);
BENCHMARK_TEMPLATE (BM_ModulationPedal, Qz07AudioProcessor)->Arg (48000)->Arg (768000);
BENCHMARK_TEMPLATE (BM_ModulationPedal, Qz08AudioProcessor)->Arg (48000)->Arg (768000);
BENCHMARK (BM_DelayHeaviest)->Arg (48000)->Arg (768000);
