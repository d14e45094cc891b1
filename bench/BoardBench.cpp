// The whole board per host callback at 48 kHz stereo: amp and reverb on, a chain that is
// empty, one of each pedal, or eight delays, at every chain oversampling factor and block
// sizes from 32 to 2048. Counters: "realtime" is processing time over audio time (0.05 is
// 5 % of one core); "worst" is the slowest callback over its deadline (the block's length
// in time).
#include "QNModules/QNWebServices/UpdateManager.h"
#include "QNModules/QNWebServices/WebServiceConfig.h"
#include "board/QzrvAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace
{
constexpr double boardRate = 48000.0;

enum ChainKind { emptyChain = 0, oneOfEach = 1, eightDelays = 2 };

void BM_Board (benchmark::State& state)
{
    const int block = (int) state.range (0);
    const int exponent = (int) state.range (1);
    const auto chain = (ChainKind) state.range (2);

    const juce::ScopedJuceInitialiser_GUI juceRunning; // the board posts change messages

    // The start-up update check goes nowhere.
    auto config = QN::makeProductWebServiceConfig();
    config.endpoint = juce::URL ("http://127.0.0.1:9/licenses/");
    config.connectionTimeoutMs = 100;
    QN::UpdateManager::setDefaultConfigForTesting (config);

    QzrvAudioProcessor board;
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    board.setBusesLayout (stereo);
    board.setRateAndBufferSizeDetails (boardRate, block);
    board.prepareToPlay (boardRate, block);
    // A new board starts with "Amp #1" and Reverb 4.0.
    board.parameterList.findParameterByCode ("ovsp")->setPlainValue ((float) exponent, QN::Parameter::userEdit);
    for (int i = 0; i < 8 && chain != emptyChain; ++i)
        board.pedalChain.addPedal (PedalChain::createPedal (chain == oneOfEach ? i + 1 : 8));
    board.reset();

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    auto fill = [&] {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample (c, i, noise (rng));
    };
    for (int i = 0; i < 4; ++i)
    {
        fill();
        board.processBlock (buffer, midi);
    }

    double seconds = 0.0, worst = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        fill();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        board.processBlock (buffer, midi);
        const double t = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        seconds += t;
        worst = std::max (worst, t);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    const double deadline = block / boardRate;
    state.counters["realtime"] = seconds / ((double) state.iterations() * deadline);
    state.counters["worst"] = worst / deadline;
    QN::UpdateManager::setDefaultConfigForTesting (std::nullopt);
}

void boardCases (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "block", "ovsp", "chain" });
    // The headline case first: eight pedals (one of each), amp and reverb, 1x.
    b->Args ({ 512, 0, oneOfEach });
    for (int block : { 32, 256, 2048 })
        for (int exponent : { 0, 2, 4 })
            for (int chain : { emptyChain, oneOfEach, eightDelays })
                b->Args ({ block, exponent, chain });
}
} // namespace

BENCHMARK (BM_Board)->Apply (boardCases)->Unit (benchmark::kMicrosecond)->MinTime (0.2);
