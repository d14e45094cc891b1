// Amp Select to and from "Off", and from amp to amp, while a tone plays through the board:
// the output crossfades without a step larger than the tone's own and without falling
// silent, also when the changes come faster than a fade lasts, from the message thread or
// as automation on the audio thread, and the audio thread allocates nothing meanwhile.
#include "tests/support/AllocationCounter.h"
#include "tests/support/RateAndBlock.h"
#include "tests/board/StepMeasure.h"
#include "tests/board/processor/BoardTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace QN::Test
{
namespace
{
/** Largest step while switching against the steady tone's. A crossfade between two
    steady signals adds at most |b - a| / (fade length) to their own steps. */
constexpr float maxStepRatio = 1.25f;

/** A sine on both channels, its phase running on from block to block. */
struct Tone
{
    double rate;
    double hz = 220.0;
    std::int64_t at = 0;

    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++at)
        {
            const float x = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) at / rate);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
    }
};

/** Plays `samples` of the tone through the board in blocks of `block`, calling
    `beforeBlock` with the index of each block's first sample (as the host's message thread
    between two callbacks), and appends the output to `out` when given. */
void play (QzrvAudioProcessor& board, Tone& tone, int samples, int block, Recording* out,
           const std::function<void (int)>& beforeBlock = {})
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int done = 0; done < samples; done += block)
    {
        if (beforeBlock)
            beforeBlock (done);
        tone.fill (buffer);
        board.processBlock (buffer, midi);
        if (out != nullptr)
            out->append (buffer.getReadPointer (0), buffer.getReadPointer (1), block);
    }
}

class AmpSwitchFixture : public BoardTest
{
protected:
    /** A board that has played the tone with Amp Select at `model` for a while. */
    static std::unique_ptr<QzrvAudioProcessor> settledBoard (double rate, int block, int model, Tone& tone)
    {
        auto board = makeBoard (rate, block);
        setPlain (*board, "amps", (float) model);
        board->reset();
        play (*board, tone, (int) (0.25 * rate), block, nullptr);
        return board;
    }

    /** The tone through a board long settled at `model`: its largest step and its peak. */
    struct Steady
    {
        float step, peak;
    };
    static Steady steadyOf (double rate, int block, int model)
    {
        const auto steady = settledRendering (rate, block, model, (int) (0.1 * rate));
        return { largestStep (steady, 0, steady.size()), peakOf (steady, 0, steady.size()) };
    }

    /** `samples` of the tone through a board long settled at `model`, from the tone's
        sample where a settled board's recordings begin. */
    static Recording settledRendering (double rate, int block, int model, int samples)
    {
        Tone tone { rate };
        auto board = settledBoard (rate, block, model, tone);
        Recording steady;
        play (*board, tone, samples, block, &steady);
        return steady;
    }
};

using SwitchCase = RateAndBlock;

class BoardAmpSwitchTest : public AmpSwitchFixture, public ::testing::WithParamInterface<SwitchCase>
{
protected:
    /** Steady, then Amp Select changed to each of `models` at its time (seconds after the
        first change, at the next block boundary), then steady again. The steps are measured
        against those of every selection on the way, and what is heard at the end against
        boards long settled at the last one and at the others on the way. */
    void expectSwitchWithoutClick (int from, std::vector<std::pair<double, int>> models)
    {
        const auto rate = GetParam().rate;
        const auto block = (int) GetParam().block;
        float passed = 0.0f;
        for (std::size_t i = 0; i + 1 < models.size(); ++i)
            passed = std::max (passed, steadyOf (rate, block, models[i].second).step);
        Tone tone { rate };
        auto board = settledBoard (rate, block, from, tone);
        const int steady = (int) (0.1 * rate);
        const int switching = (int) ((models.back().first + 0.06) * rate);
        Recording out;
        play (*board, tone, steady, block, &out);
        const int switchFrom = out.size();
        std::size_t next = 0;
        play (*board, tone, switching, block, &out, [&] (int at) {
            while (next < models.size() && at >= (int) (models[next].first * rate))
                setPlain (*board, "amps", (float) models[next++].second);
        });
        const int switchTo = out.size();
        play (*board, tone, steady, block, &out);

        const auto m = measureSwitch (out, 0, switchFrom, switchTo, out.size(), passed);
        EXPECT_LE (m.stepRatio, maxStepRatio);
        EXPECT_LE (m.quietRun, std::max (m.steadyQuietRun, 1)) << "the output fell silent";
        const int last = models.back().second;
        EXPECT_EQ (board->getLatencySamples(), last == 0 ? 0 : 16);
        // What is heard at the end is the last selection: about as loud as a board long
        // settled there (within a fifth: the reverb still rings with what came before),
        // and nearer to it by the residual energy than to a board settled at any other
        // selection on the way, by a factor of 2 (measured: 17 or more between "Off" and an
        // amp, 3 or more between two amps). Every selection comes out at about the input's
        // level, so the level alone does not tell them apart.
        const auto settledLast = settledRendering (rate, block, last, out.size());
        const float settledPeak = peakOf (settledLast, switchTo, out.size());
        EXPECT_NEAR (peakOf (out, switchTo, out.size()), settledPeak, 0.2f * settledPeak) << "the last selection is heard";
        const double residualLast = relativeResidual (out, settledLast, switchTo, out.size());
        std::vector<int> others { from };
        for (const auto& change : models)
            if (std::find (others.begin(), others.end(), change.second) == others.end())
                others.push_back (change.second);
        for (const int other : others)
        {
            if (other != last)
            {
                const auto settledOther = settledRendering (rate, block, other, out.size());
                EXPECT_LT (residualLast, 0.5 * relativeResidual (out, settledOther, switchTo, out.size()))
                    << "the last selection, " << last << ", is heard, not " << other;
            }
        }
        RecordProperty ("stepRatio_" + std::to_string (from) + "_" + std::to_string (last), std::to_string (m.stepRatio));
    }
};

struct Change
{
    int from, to;
};
} // namespace

// To and from "Off", with the gentlest and the loudest amp.
TEST_P (BoardAmpSwitchTest, ToAndFromOffCrossfadesWithoutAStepOrSilence)
{
    for (const auto change : { Change { 1, 0 }, Change { 0, 1 }, Change { 4, 0 }, Change { 0, 4 } })
    {
        SCOPED_TRACE (testing::Message() << "Amp Select " << change.from << " -> " << change.to);
        expectSwitchWithoutClick (change.from, { { 0.0, change.to } });
    }
}

// Changes that come before the last one's fade has ended: Off, an amp 3 ms later, Off
// 4 ms after that, back to the first amp 2 ms later (each at the next block boundary).
TEST_P (BoardAmpSwitchTest, QuickChangesThroughOffNeverClick)
{
    expectSwitchWithoutClick (1, { { 0.0, 0 }, { 0.003, 4 }, { 0.007, 0 }, { 0.009, 1 } });
}

// From one amp to another while it is heard: the cabinets crossfade and the drive, the
// emphasis and the equaliser glide to the new model's sample by sample, whatever the block
// size. The drive moves through tones between the two, whose steps come to at most 1.24
// times the two amps' own (measured over every pair of amps at these rates and blocks);
// a setting that steps instead shows 1.3 to 2 times: the emphasis at the change, the
// equaliser where a block's coefficients jump (all of the glide at once in a block longer
// than it). The pairs with the largest changes of emphasis and drive.
TEST_P (BoardAmpSwitchTest, FromAmpToAmpWithoutAStep)
{
    for (const auto change : { Change { 1, 4 }, Change { 4, 1 }, Change { 2, 3 }, Change { 3, 2 } })
    {
        SCOPED_TRACE (testing::Message() << "Amp Select " << change.from << " -> " << change.to);
        expectSwitchWithoutClick (change.from, { { 0.0, change.to } });
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, BoardAmpSwitchTest,
    ::testing::Values (SwitchCase { 44100.0, 32 }, SwitchCase { 44100.0, 441 }, SwitchCase { 48000.0, 1 }, SwitchCase { 48000.0, 512 },
                       SwitchCase { 96000.0, 1000 }, SwitchCase { 192000.0, 64 }));

//============================================================================== threads
namespace
{
/** Where the Amp Select changes come from while the audio thread plays. */
enum class Source
{
    messageThread,       // the editor or a host's message-thread automation
    audioThreadAutomation // a VST3 wrapper's automation, applied inside the audio callback
};
struct ThreadCase
{
    Source source;
    int block;
};
void PrintTo (const ThreadCase& c, std::ostream* os)
{
    *os << (c.source == Source::messageThread ? "message thread" : "automation on the audio thread") << ", blocks of " << c.block;
}

class BoardAmpSwitchThreadTest : public AmpSwitchFixture, public ::testing::WithParamInterface<ThreadCase> {};

/** A streaming version of measureSwitch for an audio thread that plays as long as the
    changes take: steps and quiet runs of the steady windows and of the switching between. */
struct StreamMeasure
{
    float last[2] {};
    bool first = true;
    float step = 0.0f, peak = 0.0f;
    int run = 0, longestRun = 0;
    float quiet = 0.0f;

    void add (const juce::AudioBuffer<float>& b)
    {
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            bool silent = true;
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = b.getSample (ch, i);
                if (! first)
                    step = std::max (step, std::abs (x - last[ch]));
                last[ch] = x;
                peak = std::max (peak, std::abs (x));
                silent = silent && std::abs (x) <= quiet;
            }
            first = false;
            run = silent ? run + 1 : 0;
            longestRun = std::max (longestRun, run);
        }
    }
    /** Continues from the previous window's last sample. */
    void continueFrom (const StreamMeasure& previous)
    {
        last[0] = previous.last[0];
        last[1] = previous.last[1];
        first = false;
    }
};
} // namespace

// Off, Amp #4, Off and Amp #1 again, each once the audio thread has played a block with the
// one before (often within its fade), while the host's audio thread plays on: what the
// audio thread plays never steps or falls silent, and its blocks allocate nothing.
TEST_P (BoardAmpSwitchThreadTest, ChangesWhileTheAudioThreadPlaysNeverClick)
{
    const auto c = GetParam();
    const double rate = 48000.0;
    auto board = makeBoard (rate, c.block);
    setPlain (*board, "amps", 1.0f);
    board->reset();
    auto* amps = board->parameterList.findParameterByCode ("amps");
    const int sequence[] = { 0, 4, 0, 1 };
    std::atomic<int> made { 0 };  // changes made so far
    std::atomic<int> heard { 0 }; // changes whose selection a whole block has been played with
    std::atomic<bool> steadyHeard { false }, allHeard { false };
    StreamMeasure before, during, after;
    std::size_t allocations = 0;

    std::thread audio ([&] {
        Tone tone { rate };
        juce::AudioBuffer<float> buffer (2, c.block);
        juce::MidiBuffer midi;
        auto block = [&] (StreamMeasure* into) {
            const int changes = made.load();
            const int playing = board->getAmpModel()->getModelNumber();
            tone.fill (buffer);
            hostCallback (*board, buffer, midi);
            if (into != nullptr)
                into->add (buffer);
            if (changes > heard.load() && playing == sequence[changes - 1])
                heard = changes;
        };
        for (int done = 0; done < (int) (0.25 * rate); done += c.block)
            block (nullptr); // settles; the thread's scratch arena is made here
        for (int done = 0; done < (int) (0.1 * rate); done += c.block)
            block (&before);
        during.quiet = after.quiet = silenceBelowPeak * before.peak;
        during.continueFrom (before);
        steadyHeard = true;

        {
            AllocationCounter::Scope counting;
            while (! allHeard.load())
            {
                if (c.source == Source::audioThreadAutomation && made.load() < 4 && heard.load() == made.load())
                {
                    // The next change once a block has been played with the last one.
                    amps->setValue ((float) sequence[made.load()] / 4.0f);
                    ++made;
                }
                block (&during);
            }
            for (int done = 0; done < (int) (0.06 * rate); done += c.block)
                block (&during); // the last fade
            allocations = counting.allocations();
        }
        after.quiet = during.quiet;
        after.continueFrom (during);
        for (int done = 0; done < (int) (0.1 * rate); done += c.block)
            block (&after);
    });

    EXPECT_TRUE (pumpUntil ([&] { return steadyHeard.load(); }));
    if (c.source == Source::messageThread)
    {
        for (int i = 0; i < 4; ++i)
        {
            // The next change once a block has been played with the last one: often
            // within its fade.
            EXPECT_TRUE (pumpUntil ([&] { return heard.load() == i; }));
            setPlain (*board, "amps", (float) sequence[i]);
            made = i + 1;
        }
    }
    EXPECT_TRUE (pumpUntil ([&] { return heard.load() == 4 && ! board->hasHandedOverWork(); })) << "changes heard: " << heard.load();
    allHeard = true;
    audio.join();

    const float steadyStep = std::max ({ before.step, after.step, steadyOf (rate, c.block, 0).step, steadyOf (rate, c.block, 4).step });
    EXPECT_LE (during.step, maxStepRatio * steadyStep) << "ratio " << during.step / steadyStep;
    EXPECT_LE (during.longestRun, std::max ({ before.longestRun, after.longestRun, 1 })) << "the output fell silent";
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (board->getLatencySamples(), 16);
}

INSTANTIATE_TEST_SUITE_P (Sources, BoardAmpSwitchThreadTest,
    ::testing::Values (ThreadCase { Source::messageThread, 128 }, ThreadCase { Source::audioThreadAutomation, 128 },
                       ThreadCase { Source::messageThread, 1024 }, ThreadCase { Source::audioThreadAutomation, 37 }));
} // namespace QN::Test
