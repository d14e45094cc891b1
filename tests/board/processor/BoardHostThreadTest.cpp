// The board driven from a host's thread that is not the message thread, as a plug-in
// validator and real hosts do: preparation on the thread that has just processed, the
// message thread's rebuilds (handed over by automation on the audio thread) racing the
// host's release, reset and preparation, and the host's tempo reaching the chain.
// Built three times: plain, under AddressSanitizer and under ThreadSanitizer (board and
// chain sources instrumented), where a rebuild freeing what a reset uses shows.
#include "tests/support/AllocationCounter.h"
#include "tests/board/processor/BoardTestSupport.h"
#include "tests/support/FixedTempoPlayHead.h"
#include "dsp/BpmDependentEffect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace QN::Test
{
namespace
{
void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, 0.25f * (random.nextFloat() * 2.0f - 1.0f));
}

/** What the host sees of the board right now: a rebuild handed to the message thread shows
    as an amp model for another rate or of the wrong model, or a latency without it. */
void expectPreparedFor (QzrvAudioProcessor& board, double rate, int ampModel)
{
    ASSERT_NE (board.getAmpModel(), nullptr);
    EXPECT_EQ (board.getAmpModel()->getSampleRate(), rate);
    EXPECT_EQ (board.getAmpModel()->getModelNumber(), ampModel) << "amp rebuilt inside prepareToPlay";
    const int oversampler = (int) board.getOversampling()->getLatencyInSamples();
    EXPECT_EQ (board.getLatencySamples(), oversampler + (ampModel > 0 ? 16 : 0));
    EXPECT_FALSE (board.isSuspended());
}

struct ValidatorCase
{
    bool builtOnHostThread;
    const char* name;
};
void PrintTo (const ValidatorCase& c, std::ostream* os) { *os << c.name; }

class BoardHostThreadTest : public BoardTest, public ::testing::WithParamInterface<ValidatorCase> {};
} // namespace

// A validator's allocation test, all on one thread that is not the message thread:
// releaseResources, prepareToPlay, then ten blocks of noise, at three rates and five block
// sizes, with the default layout (one input, two outputs). The message thread is not run
// meanwhile, so whatever prepareToPlay handed to it would be missing when it returns.
TEST_P (BoardHostThreadTest, ValidatorSequenceRebuildsInsidePrepare)
{
    std::unique_ptr<QzrvAudioProcessor> board;
    if (! GetParam().builtOnHostThread)
        board = std::make_unique<QzrvAudioProcessor>();

    std::thread host ([&] {
        if (board == nullptr)
            board = std::make_unique<QzrvAudioProcessor>();
        ASSERT_EQ (board->getTotalNumInputChannels(), 1);
        ASSERT_EQ (board->getTotalNumOutputChannels(), 2);
        // Set from a host thread outside any host call (it may be the audio thread): handed
        // over, and built by the first release at the latest.
        setPlain (*board, "ovsp", 1.0f);

        juce::Random random (17);
        juce::MidiBuffer midi;
        bool first = true;
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            for (int block : { 64, 128, 256, 512, 1024 })
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, " << block << " samples");
                board->releaseResources();
                board->setRateAndBufferSizeDetails (rate, block);
                board->prepareToPlay (rate, block);
                expectPreparedFor (*board, rate, 1);
                EXPECT_EQ (board->getOversamplingExponent(), 1);
                EXPECT_FALSE (board->hasHandedOverWork()) << "nothing left for the message thread";

                juce::AudioBuffer<float> buffer (2, block);
                if (first) // the thread's scratch arena is made by its first block
                {
                    fillNoise (buffer, random);
                    hostCallback (*board, buffer, midi);
                    first = false;
                }
                AllocationCounter::Scope count;
                for (int b = 0; b < 10; ++b)
                {
                    fillNoise (buffer, random);
                    hostCallback (*board, buffer, midi);
                }
                EXPECT_EQ (count.allocations(), 0u);
                for (int i = 0; i < block; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
            }
    });
    host.join();
}

INSTANTIATE_TEST_SUITE_P (Builders, BoardHostThreadTest,
    ::testing::Values (ValidatorCase { false, "BuiltOnMessageThread" }, ValidatorCase { true, "BuiltOnHostThread" }),
    [] (const auto& info) { return std::string (info.param.name); });

// The host's one thread processes, automates Amp and Oversampling inside its blocks (handed
// to the message thread), reads the latency and releases, resets and prepares again, while
// the message thread runs the handed-over rebuilds. Neither ever meets an oversampler or amp
// model that the other is replacing, and every latency the host reads after its own call
// is the one of the units in place.
TEST_F (BoardTest, MessageThreadRebuildsNeverOverlapTheHostsReleaseResetAndPrepare)
{
    auto board = makeBoard (48000.0, 256, true);
    std::atomic<bool> done { false };
    std::atomic<int> wrongLatencies { 0 };

    std::thread host ([&] {
        juce::Random random (99);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        auto* ovsp = board->parameterList.findParameterByCode ("ovsp");
        auto* amps = board->parameterList.findParameterByCode ("amps");
        const double rates[] = { 44100.0, 48000.0, 96000.0 };
        for (int round = 0; round < 150; ++round)
        {
            for (int b = 0; b < 3; ++b)
            {
                fillNoise (buffer, random);
                hostCallback (*board, buffer, midi);
                // As a VST3 wrapper applies automation: on the audio thread, inside its call.
                ovsp->setValue ((float) random.nextInt (5) / 4.0f);
                amps->setValue ((float) random.nextInt (5) / 4.0f);
            }
            if (random.nextBool())
                std::this_thread::yield(); // let the message thread start a rebuild
            board->reset();
            board->releaseResources();
            if (board->getLatencySamples() != board->computeLatency())
                ++wrongLatencies;
            const double rate = rates[random.nextInt (3)];
            board->setRateAndBufferSizeDetails (rate, 256);
            board->prepareToPlay (rate, 256);
            if (board->getLatencySamples() != board->computeLatency() || board->isSuspended())
                ++wrongLatencies;
        }
        done = true;
    });
    while (! done.load())
        pumpMessages (1);
    host.join();
    pumpMessages (20);
    EXPECT_EQ (wrongLatencies.load(), 0);
    EXPECT_FALSE (board->isSuspended());
    EXPECT_EQ (board->getLatencySamples(), board->computeLatency());
}

// A layout change and a state restore from the host's thread against the same rebuilds.
TEST_F (BoardTest, MessageThreadRebuildsNeverOverlapTheHostsLayoutChangesAndStateRestores)
{
    auto board = makeBoard (44100.0, 128, true);
    board->pedalChain.addPedal (PedalChain::createPedal (8));
    juce::MemoryBlock saved;
    board->getStateInformation (saved);
    std::atomic<bool> done { false };

    std::thread host ([&] {
        juce::Random random (5);
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        juce::AudioProcessor::BusesLayout mono, stereo;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::stereo());
        stereo.inputBuses.add (juce::AudioChannelSet::stereo());
        stereo.outputBuses.add (juce::AudioChannelSet::stereo());
        for (int round = 0; round < 100; ++round)
        {
            fillNoise (buffer, random);
            hostCallback (*board, buffer, midi);
            board->parameterList.findParameterByCode ("ovsp")->setValue ((float) random.nextInt (5) / 4.0f);
            board->parameterList.findParameterByCode ("amps")->setValue ((float) random.nextInt (5) / 4.0f);
            fillNoise (buffer, random);
            hostCallback (*board, buffer, midi);
            board->releaseResources();
            board->setBusesLayout (random.nextBool() ? mono : stereo);
            if (random.nextBool())
                board->setStateInformation (saved.getData(), (int) saved.getSize());
            board->prepareToPlay (44100.0, 128);
        }
        done = true;
    });
    while (! done.load())
        pumpMessages (1);
    host.join();
    pumpMessages (20);
    EXPECT_FALSE (board->isSuspended());
    EXPECT_EQ (board->getLatencySamples(), board->computeLatency());
    EXPECT_EQ (board->pedalChain.pedals.size(), 1);
}

//============================================================================== host tempo
// The host's tempo reaches every synchronised pedal in the chain on the next block, without
// allocating, and a chain edit in between changes nothing about that.
TEST_F (BoardTest, HostTempoReachesTheSynchronisedPedalsOfTheChainEveryBlock)
{
    auto board = makeBoard (48000.0, 256);
    for (int type : { 3, 6, 7, 8 })
        ASSERT_TRUE (board->pedalChain.addPedal (PedalChain::createPedal (type)));
    for (auto& pedal : board->pedalChain.pedals)
        if (auto* sync = pedal->parameterList.findParameterByName ("Sync"))
            sync->setPlainValue (1.0f, Parameter::userEdit);
    FixedTempoPlayHead head;
    board->setPlayHead (&head);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    buffer.clear();
    board->processBlock (buffer, midi); // the scratch arena of this thread
    for (double bpm : { 90.0, 137.5, 61.0 })
    {
        head.bpm = bpm;
        AllocationCounter::Scope count;
        board->processBlock (buffer, midi);
        board->processBlock (buffer, midi);
        EXPECT_EQ (count.allocations(), 0u) << bpm;
        for (auto& pedal : board->pedalChain.pedals)
        {
            auto* effect = dynamic_cast<BpmDependentEffect*> (pedal.get());
            ASSERT_NE (effect, nullptr);
            EXPECT_EQ (effect->currentBpm.load(), bpm) << PedalChain::getPedalType (pedal.get());
        }
    }

    // A pedal added later joins at the host's tempo.
    board->pedalChain.addPedal (PedalChain::createPedal (8));
    EXPECT_EQ (dynamic_cast<BpmDependentEffect*> (board->pedalChain.pedals.getLast().get())->pushedBpm.load(), 61.0);
    board->setPlayHead (nullptr);
}
} // namespace QN::Test
