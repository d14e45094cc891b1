// The board under host automation applied on the audio thread (as a VST3 wrapper does
// inside its process call): every parameter the host sees, with a chain of all eight
// pedals, allocates nothing there. Amps and oversampling rebuild on the message thread;
// setting them on the audio thread only hands the request over.
#include "tests/board/AllocationCounter.h"
#include "tests/board/processor/BoardTestSupport.h"

#include <thread>

namespace QN::Test
{
namespace
{
using BoardAutomationTest = BoardTest;

TEST_F (BoardAutomationTest, EveryParameterSetOnTheAudioThreadAllocatesNothing)
{
    auto board = makeBoard (48000.0, 512);
    for (int type = 1; type <= 8; ++type)
        board->pedalChain.addPedal (PedalChain::createPedal (type));

    // The host's audio thread: not the message thread.
    std::thread audio ([&] {
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    for (int b = 0; b < 3; ++b)
        board->processBlock (buffer, midi); // the thread's scratch arena is made here

    EXPECT_FALSE (board->getParameters().isEmpty());
    for (auto* parameter : board->getParameters())
    {
        for (float value : { 1.0f, 0.0f, 0.37f, 0.81f, 0.5f })
        {
            buffer.clear();
            buffer.setSample (0, 3, 0.5f);
            AllocationCounter::ScopedCount count;
            parameter->setValue (value);
            board->processBlock (buffer, midi);
            EXPECT_EQ (count.allocations(), 0u) << parameter->getName (64) << " set to " << value;
        }
        parameter->setValue (parameter->getDefaultValue());
    }
    });
    audio.join();
}
} // namespace
} // namespace QN::Test
