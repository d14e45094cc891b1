// The single-pedal plug-ins under host automation applied on the audio thread (as a
// VST3 wrapper does inside its process call): every parameter, the oversampling
// factor included (its rebuild waits for the message thread), allocates nothing there
// and waits for no lock.
#include "single/SingleShellFixture.h"
#include "tests/support/AllocationCounter.h"
#include "support/BlockingLockCounter.h"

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
    const auto postLocks = PedalTest::BlockingLockCounter::locksOfOneMessagePost();

    for (auto* parameter : p->getParameters())
    {
        for (float value : { 1.0f, 0.0f, 0.37f, 0.81f, 0.5f })
        {
            buffer.clear();
            buffer.setSample (0, 3, 0.5f);
            std::size_t allocations = 0, locks = 0, otherLocks = 0;
            {
                QN::Test::AllocationCounter::Scope allocationScope;
                PedalTest::BlockingLockCounter::Scope lockScope;
                parameter->setValue (value);
                p->processBlock (buffer, midi);
                allocations = allocationScope.allocations();
                locks = lockScope.locks();
                otherLocks = lockScope.otherLocks();
            }
            EXPECT_EQ (allocations, 0u) << parameter->getName (64) << " set to " << value;
            // Known: the parameter's change message goes through JUCE's queue, which takes
            // its lock (twice the messages for the oversampling factor and for Sync, whose
            // rebuild and swap of the knobs' ranges are handed to the message thread, and
            // for the delay's Mode, which greys Time 2: that state notice reaches the
            // widgets on the message thread); apart from that, none.
            const auto* id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
            const bool handedOver = (id != nullptr && id->getParameterID() == "ovsp") || parameter->getName (64) == "Sync"
                                 || (GetParam().code == "QZ08" && parameter->getName (64) == "Mode");
            EXPECT_LE (locks, postLocks * (handedOver ? 2u : 1u)) << parameter->getName (64) << " set to " << value;
            EXPECT_EQ (otherLocks, 0u) << parameter->getName (64) << " set to " << value;
        }
        parameter->setValue (parameter->getDefaultValue());
    }
    });
    audio.join();
}

INSTANTIATE_TEST_SUITE_P (Products, SingleAutomationTest, ::testing::ValuesIn (products()),
                          [] (const auto& info) { return info.param.code; });
} // namespace
