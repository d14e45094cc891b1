// The oscillator against the numpy reference, its depth ramp and guards, the note-value
// table and texts, and where a synchronised pedal takes its tempo from.
#include "dsp/BpmDependentEffect.h"
#include "dsp/Lfo.h"
#include "dsp/SyncNotes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

using namespace QN;

namespace
{
// One line of the table. speedOrNote has two meanings: a free-running speed when synced is false,
// a note index when it is true.
struct ReferenceRow
{
    int caseIndex;
    double fs;
    bool synced;
    double speedOrNote;
    double bpm;
    int sample;
    double value;
};

// Turns commas into spaces so stream extraction can split the fields. A file that cannot be opened
// gives an empty result, not an error, so the caller has to check the row count.
std::vector<ReferenceRow> loadReference()
{
    std::ifstream in (QN_TEST_DATA_DIR "/lfo_reference.csv");
    std::vector<ReferenceRow> rows;
    std::string line;
    std::getline (in, line); // header
    while (std::getline (in, line))
    {
        std::replace (line.begin(), line.end(), ',', ' ');
        std::istringstream s (line);
        ReferenceRow r {};
        int synced = 0;
        s >> r.caseIndex >> r.fs >> synced >> r.speedOrNote >> r.bpm >> r.sample >> r.value;
        r.synced = synced != 0;
        rows.push_back (r);
    }
    return rows;
}
} // namespace

TEST (Lfo, OutputFollowsTheReferenceForFreeAndSynchronisedRates)
{
    const auto rows = loadReference();
    ASSERT_GT (rows.size(), 1000u);

    std::map<int, std::vector<ReferenceRow>> cases;
    for (const auto& r : rows)
        cases[r.caseIndex].push_back (r);
    ASSERT_GE (cases.size(), 30u);

    for (const auto& [index, caseRows] : cases)
    {
        const auto& first = caseRows.front();
        Lfo lfo ((float) first.fs);
        // The synced rate is in beats per second, hence the division: 120 bpm becomes 2.
        if (first.synced)
            lfo.setSyncedRate ((float) first.bpm / 60.0f, (int) first.speedOrNote);
        else
            lfo.setFreeRate (Lfo::freeRate ((float) first.speedOrNote));

        int sample = 0;
        for (const auto& r : caseRows)
        {
            float value = 0.0f;
            // Ticks up to and including the row's sample, so gaps between rows are run through and
            // sample 0 needs one tick. Rows must rise within a case: a repeated sample would skip
            // this loop and compare 0.
            while (sample <= r.sample)
            {
                value = lfo.tick();
                ++sample;
            }
            ASSERT_NEAR (value, r.value, 2.0e-5) << "case " << index << " sample " << r.sample;
        }
    }
}

TEST (Lfo, TableStartsAtItsMinimumAndPeaksHalfWay)
{
    Lfo lfo (48000.0f);
    const auto& t = lfo.getTable();
    EXPECT_FLOAT_EQ (t[0], 0.0f);
    EXPECT_NEAR (t[512], 0.5f, 1.0e-6);
    EXPECT_FLOAT_EQ (t[1024], 1.0f);
}

TEST (Lfo, FreeRateLawAtKnobPositions)
{
    // Plain Speed (0..10) -> cycles per second.
    const std::pair<float, float> table[] = { { 0.0f, 0.5f }, { 2.5f, 0.52832f }, { 3.5f, 0.62873f },
                                              { 5.0f, 1.14082f }, { 7.5f, 4.47323f }, { 10.0f, 15.0f } };
    // Plain positions are scaled to 0..1 first, so 5 goes in as 0.5. The first and last entries
    // pin the range, 0.5 to 15 cycles per second.
    for (const auto& [plain, hz] : table)
        EXPECT_NEAR (Lfo::freeRate (plain / 10.0f), hz, 1.0e-5) << plain;
}

TEST (Lfo, NoteValuesGiveCyclesPerSecondAtTempo)
{
    // Cycles per second = beats per second x note multiplier / 4, with an independently
    // written table of musical lengths: a note of length L whole notes lasts 4 L beats.
    const double noteLengthInWholeNotes[numSyncNotes] = { 2.0, 1.5, 4.0 / 3.0, 1.0, 0.75, 0.5, 0.375, 1.0 / 3.0,
                                                          0.25, 0.1875, 1.0 / 6.0, 0.125, 0.09375, 1.0 / 12.0,
                                                          0.0625, 0.03125 };
    for (const double bpm : { 60.0, 120.0, 97.5, 240.0 })
        for (int note = 0; note < numSyncNotes; ++note)
        {
            // For a quarter note the length is 0.25, so a cycle takes one beat: 120 bpm gives 2
            // cycles per second.
            const double expected = bpm / 60.0 / (4.0 * noteLengthInWholeNotes[note]);
            const double actual = (double) (float) (bpm / 60.0) * Lfo::syncNoteMultiplier (note);
            EXPECT_NEAR (actual, expected, expected * 1.0e-6) << bpm << " " << syncNoteNames()[note];
        }

    EXPECT_DOUBLE_EQ (2.0 * Lfo::syncNoteMultiplier (8), 2.0);   // "1/4" at 120
    EXPECT_DOUBLE_EQ (2.0 * Lfo::syncNoteMultiplier (0), 0.25);  // "2/1"
    EXPECT_DOUBLE_EQ (2.0 * Lfo::syncNoteMultiplier (15), 16.0); // "1/32"
    // This is 2 / 3 rounded to single precision and widened to double, so the table entry must
    // keep the float rounding.
    EXPECT_EQ (syncNoteMultipliers[1], 0.6666666865348816);
}

TEST (Lfo, OneCycleTakesOneNoteValueAtTheSampleRate)
{
    // "1/4" at 120 bpm is 2 Hz: the output returns to its minimum every fs / 2 samples.
    for (const float fs : { 44100.0f, 48000.0f, 96000.0f })
    {
        Lfo lfo (fs);
        lfo.setSyncedRate (2.0f, 8);
        const int period = (int) fs / 2;
        float minimum = 2.0f;
        int argMin = -1;
        for (int i = 0; i < period + period / 2; ++i)
        {
            const float v = lfo.tick();
            // The first half period is left out because the output also starts at its minimum. The
            // search runs to one and a half periods, so exactly one return to the minimum falls
            // inside.
            if (i > period / 2 && v < minimum)
            {
                minimum = v;
                argMin = i;
            }
        }
        EXPECT_NEAR (argMin + 1, period, 1) << fs; // the phase advances before the read
    }
}

TEST (Lfo, PhaseAdvancesBeforeTheReadAndStandsStillAtRateZero)
{
    Lfo lfo (48000.0f);
    lfo.setFreeRate (0.0f);
    const float first = lfo.tick();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (lfo.tick(), first);
    EXPECT_EQ (first, 0.0f);

    lfo.setFreeRate (15.0f);
    EXPECT_GT (lfo.tick(), 0.0f);
    lfo.resetPhase();
    EXPECT_EQ (lfo.getPhase(), 0.0);
}

TEST (Lfo, ResetRestartsTheDepthRampFromZero)
{
    // After a reset the pedal behaves as right after preparation, whatever ran before.
    Lfo lfo (48000.0f);
    lfo.setFreeRate (3.0f);
    lfo.setDepthTarget (0.8f);
    std::vector<float> first, second;
    for (int i = 0; i < 1000; ++i)
        first.push_back (lfo.nextDepth() * lfo.tick());
    // Neither rate nor depth target is set again, so reset has to keep both while restarting phase
    // and ramp. 1000 samples reach past the 480-sample ramp, so glide and hold are both compared.
    lfo.reset();
    for (int i = 0; i < 1000; ++i)
        second.push_back (lfo.nextDepth() * lfo.tick());
    EXPECT_EQ (first, second);
}

TEST (Lfo, SampleRateGuards)
{
    // Zero, negative and NaN rates fall back to 44100. The ramp length is a hundredth of the rate
    // cut to a whole number, so 99 Hz gives 0.
    EXPECT_EQ (Lfo (0.0f).getSampleRate(), 44100.0);
    EXPECT_EQ (Lfo (-5.0f).getSampleRate(), 44100.0);
    EXPECT_EQ (Lfo (std::nanf ("")).getSampleRate(), 44100.0);
    EXPECT_EQ (Lfo (48000.0f).getRampLength(), 480);
    EXPECT_EQ (Lfo (44100.0f).getRampLength(), 441);
    EXPECT_EQ (Lfo (99.0f).getRampLength(), 0);
}

TEST (Lfo, AbsurdRatesKeepThePhaseInsideTheCycle)
{
    // Note 15 multiplies by 8, so 1e9 asks for about 166,667 cycles per sample and 3e5 for 50: a
    // phase corrected by a single subtraction of 1 would run away.
    for (const float rate : { 1.0e9f, 3.0e5f, -20.0f, std::numeric_limits<float>::infinity(), std::nanf ("") })
    {
        Lfo lfo (48000.0f);
        lfo.setSyncedRate (rate, 15);
        for (int i = 0; i < 100; ++i)
        {
            const float v = lfo.tick();
            ASSERT_TRUE (v >= 0.0f && v <= 1.0f) << rate;
            ASSERT_TRUE (lfo.getPhase() >= 0.0 && lfo.getPhase() < 1.0) << rate;
        }
    }
}

TEST (Lfo, DepthRampReachesItsTargetExactlyAfterTenMilliseconds)
{
    for (const float fs : { 44100.0f, 48000.0f, 96000.0f, 50.0f })
    {
        Lfo lfo (fs);
        const int length = lfo.getRampLength();
        lfo.setDepthTarget (0.7f);
        if (length == 0)
        {
            EXPECT_EQ (lfo.nextDepth(), 0.7f); // jumps when the ramp has no length
            continue;
        }
        float d = 0.0f, previous = 0.0f;
        // The first length - 1 steps must rise strictly and stay under the target; at 48000 Hz
        // that is 479 steps, and step 480 hits it.
        for (int i = 0; i < length - 1; ++i)
        {
            d = lfo.nextDepth();
            ASSERT_GT (d, previous);
            ASSERT_LT (d, 0.7f);
            previous = d;
        }
        EXPECT_EQ (lfo.nextDepth(), 0.7f) << fs; // the last step lands exactly on the target
        EXPECT_EQ (lfo.nextDepth(), 0.7f);
    }
}

TEST (Lfo, SettingTheSameDepthTargetDoesNotRestartTheRamp)
{
    Lfo lfo (48000.0f);
    lfo.setDepthTarget (1.0f);
    for (int i = 0; i < 240; ++i)
        lfo.nextDepth();
    // 240 + 239 + 1 makes 480 steps in total. Had this call restarted the ramp from 0.5 over the
    // full length, it would stand at 0.75 by then.
    lfo.setDepthTarget (1.0f);
    for (int i = 0; i < 239; ++i)
        lfo.nextDepth();
    EXPECT_EQ (lfo.nextDepth(), 1.0f);

    // A new target half-way restarts from where the ramp stands, over the full length.
    lfo.setDepthTarget (0.0f);
    for (int i = 0; i < 240; ++i)
        lfo.nextDepth();
    // The fall from 1 has reached 0.5 here, so the climb adds 0.5 / 480 per step and the next
    // value is about 0.50104.
    lfo.setDepthTarget (1.0f);
    const float d = lfo.nextDepth();
    EXPECT_NEAR (d, 0.5f + 0.5f / 480.0f, 1.0e-4);
}

//==============================================================================
TEST (SyncNotes, NamesAndTexts)
{
    const auto& names = syncNoteNames();
    ASSERT_EQ (names.size(), 16);
    EXPECT_EQ (names[0], "2/1");
    EXPECT_EQ (names[3], "1/1");
    EXPECT_EQ (names[8], "1/4");
    EXPECT_EQ (names[15], "1/32");
    // The same address on both calls: the list is one shared object, so callers may keep the
    // reference.
    EXPECT_EQ (&names, &syncNoteNames());

    // The value is truncated to an index and must land in 0..15; otherwise the text is empty.
    // 15.99 still gives 15 and -0.5 gives 0.
    EXPECT_EQ (noteValueToText (names, 15.0f), "1/32");
    EXPECT_EQ (noteValueToText (names, 15.99f), "1/32");
    EXPECT_EQ (noteValueToText (names, 16.0f), "");
    EXPECT_EQ (noteValueToText (names, -0.5f), "2/1"); // truncation toward zero
    EXPECT_EQ (noteValueToText (names, -1.0f), "");
    EXPECT_EQ (noteValueToText (names, std::nanf ("")), "");

    // Matching is exact, including case and spaces, and unknown text gives 0. That is also the
    // index of 2/1, so the result alone does not tell the two apart.
    EXPECT_EQ (noteTextToValue (names, "1/4"), 8.0f);
    EXPECT_EQ (noteTextToValue (names, "1/2T"), 7.0f);
    EXPECT_EQ (noteTextToValue (names, "1/2t"), 0.0f);
    EXPECT_EQ (noteTextToValue (names, " 1/4"), 0.0f);
    EXPECT_EQ (noteTextToValue (names, "banana"), 0.0f);

    EXPECT_EQ (roundNoteIndex (4.5f), 5);
    EXPECT_EQ (roundNoteIndex (4.49f), 4);
}

//==============================================================================
namespace
{
// Lets a test choose between three states: no position at all, a position without a tempo, and a
// position with one.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        return info;
    }
    bool hasPosition = true;
    std::optional<double> bpm;
};

// Logs each tempo it is told about, so tests can count notifications as well as read the final
// tempo. The remaining overrides are stubs the base class demands.
class TempoProcessor : public juce::AudioProcessor, public BpmDependentEffect
{
public:
    explicit TempoProcessor (bool followPushed) : BpmDependentEffect (*this, followPushed) {}

    void bpmChanged (double newBpm) override { changes.push_back (newBpm); }

    const juce::String getName() const override { return "tempo"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    std::vector<double> changes;
};
} // namespace

TEST (BpmDependentEffect, PlugInFollowsItsPlayHeadOnlyWhenTheTempoDiffers)
{
    TempoProcessor p (false);
    FakePlayHead head;
    EXPECT_EQ (p.currentBpm, 120.0);

    p.updateTempo(); // no play head: nothing
    EXPECT_TRUE (p.changes.empty());

    p.setPlayHead (&head);
    head.bpm = 120.0;
    p.updateTempo();
    EXPECT_TRUE (p.changes.empty());

    head.bpm = 93.5;
    p.updateTempo();
    // Two updates with one new tempo must log one change: after the first, currentBpm is already
    // 93.5 and the second finds no difference.
    p.updateTempo();
    ASSERT_EQ (p.changes.size(), 1u);
    EXPECT_EQ (p.changes[0], 93.5);
    EXPECT_EQ (p.currentBpm, 93.5);

    // Either kind of missing tempo keeps the last one in force rather than falling back to 120.
    head.bpm.reset(); // a position without a tempo
    p.updateTempo();
    head.hasPosition = false;
    p.updateTempo();
    EXPECT_EQ (p.changes.size(), 1u);

    // A pushed tempo is not this build's source.
    head.hasPosition = true;
    head.bpm = 93.5;
    p.setPushedBpm (150.0);
    p.updateTempo();
    EXPECT_EQ (p.changes.size(), 1u);
}

TEST (BpmDependentEffect, StandaloneFollowsThePushedTempoAndIgnoresThePlayHead)
{
    TempoProcessor p (true);
    FakePlayHead head;
    head.bpm = 77.0;
    p.setPlayHead (&head);
    p.updateTempo();
    EXPECT_TRUE (p.changes.empty());

    p.setPushedBpm (140.0);
    // 140 differs from the starting 120 once; the play head's 77 is set throughout and must not
    // appear.
    p.updateTempo();
    p.updateTempo();
    ASSERT_EQ (p.changes.size(), 1u);
    EXPECT_EQ (p.currentBpm, 140.0);
}

TEST (BpmDependentEffect, WrapperTypeDecidesTheSourceAtConstruction)
{
    // Tests run outside any plug-in wrapper: not the standalone application.
    EXPECT_FALSE (BpmDependentEffect::isStandaloneWrapper());
}

TEST (BpmDependentEffect, InsaneTempiNeverReachThePedal)
{
    struct Case
    {
        double reported;
        double expected; // currentBpm afterwards (starting from 120)
    };
    // Two outcomes: values that are not finite or not above 0 are dropped and 120 stays, while
    // finite positive ones are clamped to 1..999.
    const Case cases[] = { { 0.0, 120.0 },
                           { -60.0, 120.0 },
                           { std::nan (""), 120.0 },
                           { std::numeric_limits<double>::infinity(), 120.0 },
                           { 5000.0, 999.0 },
                           { 1.0e-6, 1.0 },
                           { 999.0, 999.0 },
                           { 300.0, 300.0 } };

    for (const bool pushed : { false, true })
        for (const auto& c : cases)
        {
            TempoProcessor p (pushed);
            FakePlayHead head;
            head.bpm = c.reported;
            p.setPlayHead (&head);
            // Both sources report the value, so the case holds for whichever one the processor
            // follows.
            p.setPushedBpm (c.reported);
            p.updateTempo();
            EXPECT_EQ (p.currentBpm, c.expected) << c.reported << " pushed " << pushed;
            // A dropped value must not notify at all; an accepted one notifies exactly once.
            EXPECT_EQ (p.changes.size(), c.expected == 120.0 ? 0u : 1u);
            for (const double b : p.changes)
                EXPECT_TRUE (std::isfinite (b) && b > 0.0 && b <= 999.0);
        }
}
