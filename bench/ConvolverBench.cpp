// The board's partitioned convolver against juce::dsp::Convolution on the
// same impulse responses: the built-in reverb at B = 64 and a built-in
// cabinet at B = 16, both at 48 kHz, stereo.
//
// Counters: us_per_block (average), rt_percent (share of real time: cost of
// one second of audio), worst_us (slowest single block, including any time the
// OS took the core away), worst_phase_us (the slowest block position within
// the 128-block period of the longest segment, each position taken as its
// median over the run: the engine's own worst block, free of preemption) and
// deadline_us (the block's length in real time). BM_ReverbOursVsJuce runs both engines
// interleaved in one run and reports the ratio of their average costs.

#include "board/dsp/Convolver.h"
#include "resources/impulses/Impulses.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

std::vector<float> builtInReverb()
{
    std::vector<float> h (QN::Impulses::reverb, QN::Impulses::reverb + QN::Impulses::reverbLength);
    for (auto& v : h)
        v *= 0.84410155f;
    return h;
}

std::vector<float> builtInCabinet()
{
    return { QN::Impulses::cabinet[0], QN::Impulses::cabinet[0] + QN::Impulses::cabinetLength };
}

struct Input
{
    explicit Input (std::size_t block) : fresh (2 * block), work (2 * block), size (block)
    {
        std::mt19937 rng (1);
        std::normal_distribution<float> d (0.0f, 0.3f);
        for (auto& v : fresh)
            v = d (rng);
    }

    float* const* refill()
    {
        std::copy (fresh.begin(), fresh.end(), work.begin());
        channels[0] = work.data();
        channels[1] = work.data() + size;
        return channels;
    }

    std::vector<float> fresh, work;
    std::size_t size;
    float* channels[2] {};
};

using Clock = std::chrono::steady_clock;

struct Timing
{
    static constexpr std::size_t period = 128; // blocks; a multiple of every engine's schedule

    double total = 0, worst = 0;
    std::size_t blocks = 0;
    std::vector<std::vector<double>> byPhase = std::vector<std::vector<double>> (period);

    template <typename F>
    void measure (F&& f)
    {
        const auto t0 = Clock::now();
        f();
        const double us = std::chrono::duration<double, std::micro> (Clock::now() - t0).count();
        total += us;
        worst = std::max (worst, us);
        byPhase[blocks % period].push_back (us);
        ++blocks;
    }

    double worstPhase()
    {
        double w = 0;
        for (auto& v : byPhase)
            if (! v.empty())
            {
                std::nth_element (v.begin(), v.begin() + static_cast<std::ptrdiff_t> (v.size() / 2), v.end());
                w = std::max (w, v[v.size() / 2]);
            }
        return w;
    }

    double average() const { return blocks > 0 ? total / static_cast<double> (blocks) : 0.0; }
};

void report (benchmark::State& state, Timing& t, std::size_t block, const char* prefix = "")
{
    const std::string p (prefix);
    const double deadline = 1e6 * static_cast<double> (block) / sampleRate;
    state.counters[p + "us_per_block"] = t.average();
    state.counters[p + "rt_percent"] = 100.0 * t.average() / deadline;
    state.counters[p + "worst_us"] = t.worst;
    state.counters[p + "worst_phase_us"] = t.worstPhase();
    state.counters["deadline_us"] = deadline;
}

std::unique_ptr<juce::dsp::Convolution> makeJuceConvolution (const std::vector<float>& h, std::size_t block, bool nonUniform)
{
    auto conv = nonUniform ? std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::NonUniform { 1024 })
                           : std::make_unique<juce::dsp::Convolution>();
    conv->prepare ({ sampleRate, static_cast<juce::uint32> (block), 2 });

    juce::AudioBuffer<float> ir (1, static_cast<int> (h.size()));
    std::copy (h.begin(), h.end(), ir.getWritePointer (0));
    conv->loadImpulseResponse (std::move (ir), sampleRate, juce::dsp::Convolution::Stereo::no,
                               juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);

    // The response is prepared on JUCE's background thread and installed by
    // process(), followed by a crossfade: run until it is in place and faded.
    Input input (block);
    for (int i = 0; i < 20000 && conv->getCurrentIRSize() != static_cast<int> (h.size()); ++i)
    {
        juce::dsp::AudioBlock<float> b (input.refill(), 2, block);
        conv->process (juce::dsp::ProcessContextReplacing<float> (b));
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    for (std::size_t i = 0; i < static_cast<std::size_t> (sampleRate) / block; ++i)
    {
        juce::dsp::AudioBlock<float> b (input.refill(), 2, block);
        conv->process (juce::dsp::ProcessContextReplacing<float> (b));
    }
    return conv;
}

void runOurs (benchmark::State& state, const std::vector<float>& h, std::size_t block)
{
    QN::Convolver<2, float, 0> conv (block);
    conv.load_IR (h.data(), h.size());
    Input input (block);
    Timing t;
    for (auto _ : state)
    {
        auto* ch = input.refill();
        t.measure ([&] { conv.process (ch, block); });
        benchmark::DoNotOptimize (ch[0][0]);
    }
    report (state, t, block);
}

void runJuce (benchmark::State& state, const std::vector<float>& h, std::size_t block, bool nonUniform)
{
    auto conv = makeJuceConvolution (h, block, nonUniform);
    Input input (block);
    Timing t;
    for (auto _ : state)
    {
        juce::dsp::AudioBlock<float> b (input.refill(), 2, block);
        t.measure ([&] { conv->process (juce::dsp::ProcessContextReplacing<float> (b)); });
        benchmark::DoNotOptimize (b.getChannelPointer (0)[0]);
    }
    report (state, t, block);
}

void BM_ReverbOurs (benchmark::State& state) { runOurs (state, builtInReverb(), 64); }
void BM_ReverbJuceNonUniform1024 (benchmark::State& state) { runJuce (state, builtInReverb(), 64, true); }
void BM_ReverbJuceUniform (benchmark::State& state) { runJuce (state, builtInReverb(), 64, false); }
void BM_CabinetOurs (benchmark::State& state) { runOurs (state, builtInCabinet(), 16); }
void BM_CabinetJuceUniform (benchmark::State& state) { runJuce (state, builtInCabinet(), 16, false); }
void BM_CabinetJuceNonUniform1024 (benchmark::State& state) { runJuce (state, builtInCabinet(), 16, true); }

// Both engines in one run, interleaved in stretches of whole periods of our
// longest segment (128 blocks), so that both see the same machine state.
void BM_ReverbOursVsJuce (benchmark::State& state)
{
    const std::size_t block = 64;
    const auto h = builtInReverb();
    QN::Convolver<2, float, 0> ours (block);
    ours.load_IR (h.data(), h.size());
    auto theirs = makeJuceConvolution (h, block, true);
    Input input (block);
    Timing a, b;
    for (auto _ : state)
    {
        for (int i = 0; i < 128; ++i)
        {
            auto* ch = input.refill();
            a.measure ([&] { ours.process (ch, block); });
        }
        for (int i = 0; i < 128; ++i)
        {
            juce::dsp::AudioBlock<float> blk (input.refill(), 2, block);
            b.measure ([&] { theirs->process (juce::dsp::ProcessContextReplacing<float> (blk)); });
        }
    }
    report (state, a, block, "ours_");
    report (state, b, block, "juce_");
    state.counters["juce_over_ours"] = b.average() / a.average();
}
} // namespace

BENCHMARK (BM_ReverbOurs)->Iterations (128 * 200)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ReverbJuceNonUniform1024)->Iterations (128 * 200)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ReverbJuceUniform)->Iterations (128 * 20)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_CabinetOurs)->Iterations (100000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_CabinetJuceUniform)->Iterations (100000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_CabinetJuceNonUniform1024)->Iterations (100000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ReverbOursVsJuce)->Iterations (200)->Unit (benchmark::kMillisecond);
