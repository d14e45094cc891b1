#pragma once
// Times a pedal's processBlock over fresh noise, stereo, and reports the "realtime"
// counter: processing time over audio time (0.005 is half a percent of one core).
// Blocks of 512 samples, 1024 above 100 kHz, so oversampled rates see the same
// wall-clock block length as a host at the base rate.
#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

inline int pedalBenchBlockSize (double sampleRate) { return sampleRate > 100000.0 ? 1024 : 512; }

inline void runPedalBench (benchmark::State& state, juce::AudioProcessor& pedal, double sampleRate)
{
    const int block = pedalBenchBlockSize (sampleRate);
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
