// Cost of the chorus/vibrato, phase-vibe, tremolo/auto-pan and delay pedals at 48 kHz and
// at 16 x 48 kHz (the board's most oversampled chain), stereo; the delay also at its
// heaviest setting (Time 0 synchronised, "1/64" at 999 bpm: hundreds of ring writes per
// sample). The "realtime" counter is processing time over audio time.
#include "pedals/QZ03/Qz03AudioProcessor.h"
#include "pedals/QZ06/Qz06AudioProcessor.h"
#include "pedals/QZ07/Qz07AudioProcessor.h"
#include "pedals/QZ08/Qz08AudioProcessor.h"

#include "PedalBenchRunner.h"

#include <benchmark/benchmark.h>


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

template <typename Processor>
void BM_ModulationPedal (benchmark::State& state)
{
    Processor pedal (false);
    setPlain (pedal, "Depth", 8.0f);
    setPlain (pedal, "Intensity", 8.0f);
    setPlain (pedal, "Mode", 1.0f);
    runPedalBench (state, pedal, (double) state.range (0));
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
    runPedalBench (state, pedal, (double) state.range (0));
}
} // namespace

BENCHMARK_TEMPLATE (BM_ModulationPedal, Qz03AudioProcessor)->Arg (48000)->Arg (768000);
BENCHMARK_TEMPLATE (BM_ModulationPedal, Qz06AudioProcessor)->Arg (48000)->Arg (768000);
BENCHMARK_TEMPLATE (BM_ModulationPedal, Qz07AudioProcessor)->Arg (48000)->Arg (768000);
BENCHMARK_TEMPLATE (BM_ModulationPedal, Qz08AudioProcessor)->Arg (48000)->Arg (768000);
BENCHMARK (BM_DelayHeaviest)->Arg (48000)->Arg (768000);
