// The board under host automation applied on the audio thread (as a VST3 wrapper does
// inside its process call): every parameter the host sees, with a chain of all eight
// pedals, allocates nothing there. Amps and oversampling rebuild on the message thread;
// setting them on the audio thread only hands the request over.
#include "tests/support/AllocationCounter.h"
#include "tests/board/processor/BoardTestSupport.h"

#include <pthread.h>

#include <cstddef>
#include <ctime>
#include <limits>
#include <thread>

// Counts blocking mutex locks made by the calling thread (this test program replaces
// pthread_mutex_lock, which std::mutex and JUCE's critical sections end in; a
// try-lock is not counted: it never waits).
namespace
{
thread_local bool countingLocks = false;
thread_local std::size_t locksTaken = 0;
} // namespace

// The lock itself: a timed lock with a deadline that never comes waits exactly as
// the plain lock does (for normal and recursive mutexes alike).
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (countingLocks)
        ++locksTaken;
    timespec never {};
    never.tv_sec = std::numeric_limits<time_t>::max() / 2;
    return pthread_mutex_timedlock (mutex, &never);
}

namespace QN::Test
{
namespace
{
using BoardAutomationTest = BoardTest;

/** Locks one post of a message to the message thread takes on the calling thread
    (JUCE's message queue has a lock): the parameter's coalesced change message and
    the hand-over of a deferred rebuild go that way. */
std::size_t locksOfOneMessagePost()
{
    struct Nothing : juce::MessageManager::MessageBase
    {
        void messageCallback() override {}
    };
    locksTaken = 0;
    countingLocks = true;
    (new Nothing())->post();
    countingLocks = false;
    return locksTaken;
}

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
    const auto postLocks = locksOfOneMessagePost();
    for (int b = 0; b < 3; ++b)
        board->processBlock (buffer, midi); // the thread's scratch arena is made here

    EXPECT_FALSE (board->getParameters().isEmpty());
    for (auto* parameter : board->getParameters())
    {
        for (float value : { 1.0f, 0.0f, 0.37f, 0.81f, 0.5f })
        {
            buffer.clear();
            buffer.setSample (0, 3, 0.5f);
            QN::Test::AllocationCounter::Scope count;
            locksTaken = 0;
            countingLocks = true;
            parameter->setValue (value);
            board->processBlock (buffer, midi);
            countingLocks = false;
            EXPECT_EQ (count.allocations(), 0u) << parameter->getName (64) << " set to " << value;
            // Known: the change message to the message thread goes through JUCE's
            // queue, which takes its lock (twice the messages for the deferred
            // rebuilds); apart from that, no lock.
            const auto* id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
            const bool deferred = id != nullptr && (id->getParameterID() == "amps" || id->getParameterID() == "ovsp");
            EXPECT_LE (locksTaken, postLocks * (deferred ? 2u : 1u)) << parameter->getName (64) << " set to " << value;
        }
        parameter->setValue (parameter->getDefaultValue());
    }
    });
    audio.join();
}
} // namespace
} // namespace QN::Test
