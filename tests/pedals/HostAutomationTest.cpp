// A VST3 host applies automation on the audio thread: the wrapper sets the
// parameter inside its process call, the pedal's reaction runs right there,
// and the block follows. Neither may allocate, nor wait for a lock.
#include "tests/support/AllocationCounter.h"
#include "support/BlockingLockCounter.h"
#include "support/PedalTestSupport.h"

#include "pedals/QZ02/Qz02AudioProcessor.h"
#include "pedals/QZ03/Qz03AudioProcessor.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace PedalTest
{
namespace
{
TEST (HostAutomation, OverdriveToneSetOnTheAudioThread)
{
    // The Tone reaction designs its two filter sections on the audio thread: no
    // allocation there, and the design reaches the sound just as when the message
    // thread sets it.
    Qz02AudioProcessor automated, fromMessageThread;
    prepare (automated, 48000.0, 256);
    prepare (fromMessageThread, 48000.0, 256);
    setParameter (fromMessageThread, "Tone", 10.0f);

    juce::AudioProcessorParameter* tone = nullptr;
    for (auto* parameter : automated.getParameters())
        if (parameter->getName (64) == "Tone")
            tone = parameter;
    ASSERT_NE (tone, nullptr);

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        buffer.clear();
        automated.processBlock (buffer, midi);   // the thread's scratch arena exists from here on
        QN::Test::AllocationCounter::Scope scope;
        tone->setValue (1.0f);
        automated.processBlock (buffer, midi);
        EXPECT_EQ (scope.allocations(), 0u);
    });
    audio.join();

    // Both end their glides; then the same input must give the same output.
    automated.reset();
    fromMessageThread.reset();
    const auto input = referenceSignal (48000.0);
    const auto a = run (automated, input, 256);
    const auto b = run (fromMessageThread, input, 256);
    EXPECT_EQ (maxDifference (a[0], b[0]), 0.0);
    EXPECT_EQ (maxDifference (a[1], b[1]), 0.0);
}

TEST (HostAutomation, AReactionThatFindsTheDspTakenRunsAgainOnTheMessageThread)
{
    // A rate change holds the pedal's DSP lock while the host automates Tone on the audio
    // thread: the reaction must not wait there, and the change must not be lost.
    struct Overdrive : Qz02AudioProcessor
    {
        using PedalProcessor::dspLock;
    };
    Overdrive automated;
    Qz02AudioProcessor fromMessageThread;
    prepare (automated, 48000.0, 256);
    prepare (fromMessageThread, 48000.0, 256);
    setParameter (fromMessageThread, "Tone", 10.0f);

    juce::AudioProcessorParameter* tone = nullptr;
    for (auto* parameter : automated.getParameters())
        if (parameter->getName (64) == "Tone")
            tone = parameter;
    ASSERT_NE (tone, nullptr);

    std::unique_lock<std::mutex> held (automated.dspLock);
    auto audio = std::async (std::launch::async, [&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        buffer.clear();
        automated.processBlock (buffer, midi);   // the host's audio thread from here on
        tone->setValue (1.0f);
        automated.processBlock (buffer, midi);
    });
    // A deadline only for the failure: a reaction that waits would never finish.
    const bool finished = audio.wait_for (std::chrono::seconds (20)) == std::future_status::ready;
    held.unlock();
    ASSERT_TRUE (finished) << "the Tone reaction waited for the DSP lock on the audio thread";
    audio.get();

    const auto input = referenceSignal (48000.0);
    automated.reset();
    fromMessageThread.reset();
    EXPECT_GT (maxDifference (run (automated, input, 256)[0], run (fromMessageThread, input, 256)[0]), 1e-3)
        << "the reaction cannot have reached the filter while the lock was held";

    // The message thread runs the reaction again: from then on both sound the same.
    QN::Test::pumpMessages (20);
    automated.reset();
    fromMessageThread.reset();
    const auto a = run (automated, input, 256);
    const auto b = run (fromMessageThread, input, 256);
    EXPECT_EQ (maxDifference (a[0], b[0]), 0.0);
    EXPECT_EQ (maxDifference (a[1], b[1]), 0.0);
}

TEST (HostAutomation, SyncSetOnTheAudioThreadSwapsTheKnobOnTheMessageThread)
{
    // The swap of Speed between free rates and note values rewrites its range: it waits
    // for the message thread, and then happens.
    Qz03AudioProcessor chorus;
    prepare (chorus, 48000.0, 256);
    juce::AudioProcessorParameter *sync = nullptr, *speed = nullptr;
    for (auto* parameter : chorus.getParameters())
    {
        if (parameter->getName (64) == "Sync")
            sync = parameter;
        if (parameter->getName (64) == "Speed")
            speed = parameter;
    }
    ASSERT_NE (sync, nullptr);
    ASSERT_NE (speed, nullptr);
    ASSERT_FALSE (speed->isDiscrete());

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        buffer.clear();
        chorus.processBlock (buffer, midi);   // the host's audio thread from here on
        sync->setValue (1.0f);
        chorus.processBlock (buffer, midi);
    });
    audio.join();
    EXPECT_FALSE (speed->isDiscrete()) << "swapped on the audio thread";

    QN::Test::pumpMessages (20);
    EXPECT_TRUE (speed->isDiscrete()) << "the swap was lost";
}

TEST (HostAutomation, EveryParameterSetOnTheAudioThreadAllocatesNothing)
{
    ASSERT_FALSE (registry().empty());
    for (const auto& row : registry())
    {
        auto pedal = row.create();
        prepare (*pedal, 48000.0, 512);
        // The host's audio thread: not the message thread.
        std::thread audio ([&] {
        for (int channels : { 1, 2 })
        {
            juce::AudioBuffer<float> buffer (channels, 512);
            juce::MidiBuffer midi;
            buffer.clear();
            pedal->processBlock (buffer, midi);   // the thread's scratch arena exists from here on
            const auto postLocks = BlockingLockCounter::locksOfOneMessagePost();

            for (auto* parameter : pedal->getParameters())
            {
                for (float value : { 1.0f, 0.0f, 0.37f, 0.81f, 0.5f })
                {
                    buffer.clear();
                    buffer.setSample (0, 3, 0.5f);
                    std::size_t allocations = 0, locks = 0, otherLocks = 0;
                    {
                        QN::Test::AllocationCounter::Scope allocationScope;
                        BlockingLockCounter::Scope lockScope;
                        parameter->setValue (value);
                        pedal->processBlock (buffer, midi);
                        allocations = allocationScope.allocations();
                        locks = lockScope.locks();
                        otherLocks = lockScope.otherLocks();
                    }
                    const auto where = testing::Message() << row.code << ", " << channels << " channels, "
                                                          << parameter->getName (64) << " set to " << value;
                    EXPECT_EQ (allocations, 0u) << where;
                    // Known: the parameter's change message to the message thread goes
                    // through JUCE's queue, which takes its lock (twice the messages for
                    // Sync, whose swap of the knobs' ranges is handed to the message
                    // thread, and for the delay's Mode, which greys Time 2: that state
                    // notice reaches the widgets on the message thread); apart from that, none.
                    const bool handedOver = parameter->getName (64) == "Sync"
                                         || (juce::String (row.code) == "QZ08" && parameter->getName (64) == "Mode");
                    EXPECT_LE (locks, postLocks * (handedOver ? 2u : 1u)) << where;
                    EXPECT_EQ (otherLocks, 0u) << where;
                }
                parameter->setValue (parameter->getDefaultValue());
            }
        }
        });
        audio.join();
    }
}
} // namespace
} // namespace PedalTest
