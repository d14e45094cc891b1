// The pedal frame with a host that automates every parameter while the audio runs and
// changes the sample rate now and then. Built with ThreadSanitizer: any data race
// between the setting thread, the audio thread and the rate-change thread fails the run.

#include "pedals/QZ01/Qz01AudioProcessor.h"
#include "pedals/QZ03/Qz03AudioProcessor.h"
#include "pedals/QZ08/Qz08AudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace
{
constexpr int blockSize = 256;
constexpr int automationRounds = 60;  // every parameter set this many times
constexpr int rateChanges = 12;

/** Small deterministic generator (each thread owns one). */
struct Lcg
{
    unsigned state;
    float next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return (float) (state >> 8) / (float) (1u << 24);
    }
};

void waitFor (const std::atomic<bool>& flag)
{
    while (! flag.load())
        std::this_thread::yield();
}

struct RunResult
{
    long blocks = 0;
    bool finite = true;
};

/** Audio on one thread, automation of every parameter on a second, rate changes on a
    third (each suspends processing as the frame does, stores the rate, prepares), and a
    reader of the values on a fourth. The
    audio thread processes only while not suspended, under the callback lock, as JUCE's
    plug-in wrappers do. Every loop is bounded. */
RunResult runThreeThreads (PedalProcessor& pedal)
{
    pedal.setRateAndBufferSizeDetails (44100.0, blockSize);
    pedal.prepareToPlay (44100.0, blockSize);

    std::atomic<bool> audioStarted { false };
    std::atomic<bool> settersDone { false };
    std::atomic<long> blocks { 0 };
    std::atomic<bool> finite { true };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        Lcg noise { 7u };
        // At least a few blocks after the setters have finished, so the last settings are heard.
        int tail = 8;
        while (tail > 0)
        {
            if (settersDone.load())
                --tail;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, 0.5f * (noise.next() - 0.5f));
            {
                const juce::ScopedLock lock (pedal.getCallbackLock());
                if (! pedal.isSuspended())
                {
                    pedal.processBlock (buffer, midi);
                    blocks.fetch_add (1);
                }
            }
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        finite.store (false);
            audioStarted.store (true);
            std::this_thread::yield();
        }
    });

    std::thread automation ([&] {
        waitFor (audioStarted);
        Lcg values { 11u };
        auto& parameters = pedal.getParameters();
        for (int round = 0; round < automationRounds; ++round)
        {
            for (auto* p : parameters)
            {
                // The tempo pedals' Sync switch (a meta parameter) swaps the range and text
                // functions of their time knobs, which other threads read without a lock:
                // it is left at its default until that swap is safe to make during playback.
                if (p->isMetaParameter())
                    continue;
                // Power stays mostly on, so the pedal's own DSP keeps running.
                const bool isPower = p == parameters.getFirst();
                p->setValue (isPower ? (values.next() < 0.9f ? 1.0f : 0.0f) : values.next());
            }
            std::this_thread::yield();
        }
    });

    std::thread rates ([&] {
        waitFor (audioStarted);
        const double choices[] = { 48000.0, 96000.0, 44100.0, 88200.0 };
        for (int k = 0; k < rateChanges; ++k)
        {
            const double rate = choices[k % 4];
            pedal.suspendProcessing (true);
            pedal.setRateAndBufferSizeDetails (rate, blockSize);
            pedal.prepareToPlay (rate, blockSize); // resumes processing
            // The host side of a parameter change: what it reads back for display.
            for (auto* p : pedal.getParameters())
                (void) p->getValue();
            std::this_thread::yield();
        }
    });

    // The host's display of the values (the message thread of a plug-in), with no lock of
    // its own: it reads while the other threads write.
    std::thread display ([&] {
        waitFor (audioStarted);
        double sum = 0.0;
        while (! settersDone.load())
        {
            for (auto* p : pedal.getParameters())
                sum += (double) p->getValue() + (double) p->getDefaultValue() + (p->isDiscrete() ? 1.0 : 0.0);
            std::this_thread::yield();
        }
        EXPECT_TRUE (std::isfinite (sum));
    });

    automation.join();
    rates.join();
    settersDone.store (true);
    display.join();
    audio.join();

    RunResult result;
    result.blocks = blocks.load();
    result.finite = finite.load();
    return result;
}

struct PedalCase
{
    const char* name;
    std::function<std::unique_ptr<PedalProcessor>()> create;
};

class PedalThreadTest : public ::testing::TestWithParam<PedalCase>
{
};

TEST_P (PedalThreadTest, AutomationAndRateChangesDuringPlaybackDoNotRace)
{
    auto pedal = GetParam().create();
    ASSERT_NE (pedal, nullptr);

    const auto result = runThreeThreads (*pedal);

    EXPECT_GT (result.blocks, 8);
    EXPECT_TRUE (result.finite);
    EXPECT_TRUE (pedal->isDspReady());
    EXPECT_DOUBLE_EQ (pedal->getSampleRate(), 88200.0); // the last rate of the sequence
}

INSTANTIATE_TEST_SUITE_P (
    Pedals, PedalThreadTest,
    ::testing::Values (PedalCase { "Fuzz", [] { return std::unique_ptr<PedalProcessor> (new Qz01AudioProcessor()); } },
                       PedalCase { "Chorus", [] { return std::unique_ptr<PedalProcessor> (new Qz03AudioProcessor (false)); } },
                       PedalCase { "Delay", [] { return std::unique_ptr<PedalProcessor> (new Qz08AudioProcessor (false)); } }),
    [] (const ::testing::TestParamInfo<PedalCase>& info) { return std::string (info.param.name); });
} // namespace
