// A VST3 host applies automation on the audio thread: the wrapper sets the
// parameter inside its process call, the pedal's reaction runs right there,
// and the block follows. Neither may allocate.
#include "support/AllocationCounter.h"
#include "support/PedalTestSupport.h"

#include "pedals/QZ02/Qz02AudioProcessor.h"

#include <gtest/gtest.h>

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
        AllocationCounter::Scope scope;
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

            for (auto* parameter : pedal->getParameters())
            {
                for (float value : { 1.0f, 0.0f, 0.37f, 0.81f, 0.5f })
                {
                    buffer.clear();
                    buffer.setSample (0, 3, 0.5f);
                    AllocationCounter::Scope scope;
                    parameter->setValue (value);
                    pedal->processBlock (buffer, midi);
                    EXPECT_EQ (scope.allocations(), 0u)
                        << row.code << ", " << channels << " channels, " << parameter->getName (64)
                        << " set to " << value;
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
