// The single-pedal plug-ins under host automation applied on the audio thread (as a
// VST3 wrapper does inside its process call): every parameter, the oversampling
// factor included (its rebuild waits for the message thread), allocates nothing there.
#include "single/SingleShellFixture.h"
#include "support/AllocationCounter.h"

#include <thread>

using namespace SingleTest;

namespace
{
using SingleAutomationTest = ShellTestWithParam<Product>;

TEST_P (SingleAutomationTest, EveryParameterSetOnTheAudioThreadAllocatesNothing)
{
    auto p = GetParam().create();
    prepare (*p, 48000.0, 512);

    // The host's audio thread: not the message thread.
    std::thread audio ([&] {
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    p->processBlock (buffer, midi); // first use of this thread's scratch arena

    for (auto* parameter : p->getParameters())
    {
        for (float value : { 1.0f, 0.0f, 0.37f, 0.81f, 0.5f })
        {
            buffer.clear();
            buffer.setSample (0, 3, 0.5f);
            PedalTest::AllocationCounter::Scope scope;
            parameter->setValue (value);
            p->processBlock (buffer, midi);
            EXPECT_EQ (scope.allocations(), 0u) << parameter->getName (64) << " set to " << value;
        }
        parameter->setValue (parameter->getDefaultValue());
    }
    });
    audio.join();
}

INSTANTIATE_TEST_SUITE_P (Products, SingleAutomationTest, ::testing::ValuesIn (products()),
                          [] (const auto& info) { return info.param.code; });
} // namespace
