// The pedal frame with a host that automates every parameter while the audio runs and
// changes the sample rate now and then, restores states on a thread of its own and asks
// for the knobs' texts on another, while the message thread runs the Sync swaps handed
// to it. Built with ThreadSanitizer: any data race between these threads fails the run.

#include "pedals/QZ01/Qz01AudioProcessor.h"
#include "pedals/QZ03/Qz03AudioProcessor.h"
#include "pedals/QZ08/Qz08AudioProcessor.h"
#include "tests/support/TestSupport.h"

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
constexpr int stateRestores = 40;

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
    int blocksAfterSetters = 0; ///< processed once every setter had finished
    bool finite = true;
    long restores = 0;
    juce::StringArray badTexts; ///< texts of a knob read half-swapped
};

/** A time knob of a tempo pedal, turned fully up: free it reads "10.0", synchronised its
    last note name; anything else comes from a range and a text function that do not
    belong together. */
struct FullTurn
{
    const char* id;
    juce::StringArray texts;
};

/** Audio on one thread, automation of every parameter on a second, rate changes on a
    third (each suspends processing as the frame does, stores the rate, prepares), and a
    reader of the values on a fourth. The
    audio thread processes only while not suspended, under the callback lock, as JUCE's
    plug-in wrappers do. Every loop is bounded. */
RunResult runThreeThreads (PedalProcessor& pedal, const std::vector<FullTurn>& knobs)
{
    pedal.setRateAndBufferSizeDetails (44100.0, blockSize);
    pedal.prepareToPlay (44100.0, blockSize);

    std::atomic<bool> audioStarted { false };
    std::atomic<bool> settersDone { false };
    std::atomic<bool> finished { false };
    std::atomic<long> blocks { 0 };
    std::atomic<int> blocksAfterSetters { 0 };
    std::atomic<bool> finite { true };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        Lcg noise { 7u };
        // At least a few blocks processed after the setters have finished, so the last
        // settings are heard: counted in processed blocks, since a swap still handed to the
        // message thread may hold processing back for a pass or two. Bounded in passes.
        for (long passesAfterSetters = 0; blocksAfterSetters.load() < 8 && passesAfterSetters < 1000000;)
        {
            const bool afterSetters = settersDone.load();
            passesAfterSetters += afterSetters ? 1 : 0;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, 0.5f * (noise.next() - 0.5f));
            {
                const juce::ScopedLock lock (pedal.getCallbackLock());
                if (! pedal.isSuspended())
                {
                    pedal.processBlock (buffer, midi);
                    blocks.fetch_add (1);
                    if (afterSetters)
                        blocksAfterSetters.fetch_add (1);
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
                // The tempo pedals' Sync switch too: on this thread its swap of the time
                // knobs is handed to the message thread. Power stays mostly on, so the pedal's own DSP keeps running.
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

    // The host's display of the values and texts, with no lock of its own: it reads while
    // the other threads write and swap.
    juce::StringArray badTexts;
    std::thread display ([&] {
        waitFor (audioStarted);
        double sum = 0.0;
        while (! settersDone.load())
        {
            for (auto* p : pedal.getParameters())
            {
                sum += (double) p->getValue() + (double) p->getDefaultValue() + (p->isDiscrete() ? 1.0 : 0.0);
                sum += (double) p->getValueForText (p->getText (p->getValue(), 100));
            }
            for (const auto& knob : knobs)
            {
                const auto text = pedal.parameterList.findParameterByCode (knob.id)->getText (1.0f, 100);
                if (! knob.texts.contains (text))
                    badTexts.addIfNotAlreadyThere (juce::String (knob.id) + ": " + text);
            }
            std::this_thread::yield();
        }
        EXPECT_TRUE (std::isfinite (sum));
    });

    // The host's state calls on a thread of their own: two states, Sync off and on, restored
    // in turn (a restore of Sync swaps the time knobs on this thread).
    long restores = 0;
    std::thread states ([&] {
        waitFor (audioStarted);
        juce::MemoryBlock saved[2];
        pedal.getStateInformation (saved[0]);
        auto xml = pedal.createStateXml();
        for (auto* param : xml->getChildByName ("parameters")->getChildIterator())
            if (auto* p = pedal.parameterList.findParameterByCode (param->getStringAttribute ("id").toRawUTF8());
                p != nullptr && p->isMetaParameter())
                if (auto* val = param->getChildByName ("workspace")->getChildByName ("val"))
                {
                    val->deleteAllTextElements();
                    val->addTextElement ("1.0000000000");
                }
        juce::AudioProcessor::copyXmlToBinary (*xml, saved[1]);
        for (; restores < stateRestores; ++restores)
        {
            const auto& state = saved[restores % 2];
            pedal.setStateInformation (state.getData(), (int) state.getSize());
            std::this_thread::yield();
        }
    });

    // JUCE's message thread is this one: it runs the swaps and the notices handed to it
    // until every other thread is done.
    std::thread host ([&] {
        automation.join();
        rates.join();
        states.join();
        settersDone.store (true);
        display.join();
        audio.join();
        finished.store (true);
    });
    while (! finished.load())
        QN::Test::pumpMessages (2);
    host.join();
    QN::Test::pumpMessages (20);

    RunResult result;
    result.blocks = blocks.load();
    result.blocksAfterSetters = blocksAfterSetters.load();
    result.finite = finite.load();
    result.restores = restores;
    result.badTexts = badTexts;
    return result;
}

struct PedalCase
{
    const char* name;
    std::function<std::unique_ptr<PedalProcessor>()> create;
    std::vector<FullTurn> knobs;
};

class PedalThreadTest : public ::testing::TestWithParam<PedalCase>
{
};

TEST_P (PedalThreadTest, AutomationAndRateChangesDuringPlaybackDoNotRace)
{
    auto pedal = GetParam().create();
    ASSERT_NE (pedal, nullptr);

    const auto result = runThreeThreads (*pedal, GetParam().knobs);

    EXPECT_GT (result.blocks, 8);
    EXPECT_EQ (result.blocksAfterSetters, 8) << "the last settings are heard";
    EXPECT_EQ (result.restores, stateRestores);
    EXPECT_TRUE (result.badTexts.isEmpty()) << result.badTexts.joinIntoString (", ");
    EXPECT_TRUE (result.finite);
    EXPECT_TRUE (pedal->isDspReady());
    EXPECT_DOUBLE_EQ (pedal->getSampleRate(), 88200.0); // the last rate of the sequence
}

INSTANTIATE_TEST_SUITE_P (
    Pedals, PedalThreadTest,
    ::testing::Values (PedalCase { "Fuzz", [] { return std::unique_ptr<PedalProcessor> (new Qz01AudioProcessor()); }, {} },
                       PedalCase { "Chorus", [] { return std::unique_ptr<PedalProcessor> (new Qz03AudioProcessor (false)); },
                                   { { "ctl2", { "10.0", "1/32" } } } },
                       PedalCase { "Delay", [] { return std::unique_ptr<PedalProcessor> (new Qz08AudioProcessor (false)); },
                                   { { "ctl2", { "10.0", "1/1" } }, { "ctl3", { "10.0", "1/1" } } } }),
    [] (const ::testing::TestParamInfo<PedalCase>& info) { return std::string (info.param.name); });
} // namespace
