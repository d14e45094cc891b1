// Sync and tempo of the four tempo pedals: the Speed knob's swap between free and note
// values, the oscillator rate at tempo, where the tempo comes from (play head in a
// plug-in, pushed tempo in the standalone application), and no allocation on the way.
#include "TempoPedalSupport.h"
#include "tests/support/AllocationCounter.h"
#include "support/PedalTestSupport.h"

#include "pedals/QZ03/Qz03AudioProcessor.h"
#include "pedals/QZ06/Qz06AudioProcessor.h"
#include "pedals/QZ07/Qz07AudioProcessor.h"
#include "pedals/QZ08/Qz08AudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PedalTest;

namespace
{
/** One oscillator pedal, as the tests need it. */
struct LfoPedal
{
    const char* name;
    const char* syncId;
    const char* speedId;
    // The flag goes straight to the processor's constructor: with false the tests expect the play
    // head's tempo, with true the one given to setPushedBpm.
    std::function<std::unique_ptr<PedalProcessor> (bool followPushed)> create;
    // This and tempo cast the base reference to the row's own type without a check, so pass only a
    // pedal that the same row's create has made.
    std::function<float (PedalProcessor&)> rateLight;
    std::function<QN::BpmDependentEffect& (PedalProcessor&)> tempo;
};

// P must have a constructor taking the bool, a getRateLight, and both PedalProcessor and
// BpmDependentEffect as bases. The lambdas capture nothing but carry P in their type, which lets
// one loop drive pedals of different classes.
template <typename P>
LfoPedal makeRow (const char* name, const char* syncId, const char* speedId)
{
    return { name, syncId, speedId, [] (bool pushed) { return std::make_unique<P> (pushed); },
             [] (PedalProcessor& p) { return static_cast<P&> (p).getRateLight(); },
             [] (PedalProcessor& p) -> QN::BpmDependentEffect& { return static_cast<P&> (p); } };
}

const std::vector<LfoPedal>& lfoPedals()
{
    // Built at the first call and then shared. The two ids differ per pedal: Sync and Speed are
    // ctl4 and ctl2 in two rows but ctl3 and ctl1 in the phase-vibe one, so tests must take them
    // from the row.
    static const std::vector<LfoPedal> rows { makeRow<Qz03AudioProcessor> ("chorus", "ctl4", "ctl2"),
                                              makeRow<Qz06AudioProcessor> ("phase-vibe", "ctl3", "ctl1"),
                                              makeRow<Qz07AudioProcessor> ("tremolo", "ctl4", "ctl2") };
    return rows;
}

/** The rate light read after every block of 16 samples, as a rate. */
struct LightReader
{
    // Both members are references, so the reader must not outlive the pedal or the row. It gives
    // measureLightRate the two calls it needs, getRateLight and processBlock, on a pedal known
    // only by its base class.
    PedalProcessor& pedal;
    const LfoPedal& row;
    float getRateLight() const { return row.rateLight (pedal); }
    void processBlock (juce::AudioBuffer<float>& b, juce::MidiBuffer& m) { pedal.processBlock (b, m); }
};

void setById (PedalProcessor& pedal, const char* id, float plain)
{
    // The value is in the parameter's present range, not 0 to 1, so its meaning depends on Sync: 8
    // is note "1/4" while synchronised but position 0.8 of the free range. The id must exist, as
    // the lookup's result is used at once.
    pedal.parameterList.findParameterByCode (id)->setPlainValue (plain, QN::Parameter::restore);
}
} // namespace

TEST (TempoSync, SyncSwapsSpeedBetweenFreeAndNoteValuesKeepingItsPosition)
{
    for (const auto& row : lfoPedals())
    {
        SCOPED_TRACE (row.name);
        auto pedal = row.create (false);
        auto* speed = pedal->parameterList.findParameterByCode (row.speedId);
        EXPECT_EQ (speed->getPlainValue(), 3.5f);

        setById (*pedal, row.syncId, 1.0f);
        EXPECT_TRUE (speed->isDiscrete());
        EXPECT_EQ (speed->getRange().end, 15.0f);
        EXPECT_EQ (speed->getRange().interval, 1.0f);
        EXPECT_EQ (speed->getDefaultPlainValue(), 3.0f);
        // 0.35 of 15 is 5.25, and the interval of 1 rounds it to 5.
        EXPECT_EQ (speed->getPlainValue(), 5.0f); // position 0.35 snapped: "1/2"
        EXPECT_EQ (speed->getCurrentValueAsText(), "1/2");
        // getValueForText answers with a position, so the range turns it back into a note index.
        // The match is exact: with a trailing space "1/4" is no longer found and the result is
        // index 0.
        EXPECT_EQ (speed->getRange().convertFrom0to1 (speed->getValueForText ("1/4")), 8.0f);
        EXPECT_EQ (speed->getRange().convertFrom0to1 (speed->getValueForText ("1/4 ")), 0.0f);
        EXPECT_EQ (speed->getText (speed->getRange().convertTo0to1 (15.0f), 100), "1/32");

        setById (*pedal, row.syncId, 0.0f);
        EXPECT_FALSE (speed->isDiscrete());
        EXPECT_EQ (speed->getRange().end, 10.0f);
        EXPECT_EQ (speed->getDefaultPlainValue(), 3.5f);
        // The free 3.5 does not come back: snapping moved the position from 0.35 to 5/15, and 10
        // times that is 3.333.
        EXPECT_NEAR (speed->getPlainValue(), 10.0f / 3.0f, 1e-5); // position 1/3 kept
        EXPECT_EQ (speed->getText (speed->getValue(), 100), juce::String (3.3f, 1));
    }
}

TEST (TempoSync, NoteValuesRunTheOscillatorAtTheHostTempo)
{
    // "1/4" at 120 bpm is 2 Hz, "1/8" at 90 bpm 3 Hz; free Speed 10 is 15 Hz.
    const double fs = 48000.0;
    for (const auto& row : lfoPedals())
    {
        SCOPED_TRACE (row.name);
        auto pedal = row.create (false);
        FakePlayHead head;
        head.bpm = 120.0;
        pedal->setPlayHead (&head);
        // Sync goes first. Set while free, 8 would be position 0.8 and the switch would turn it
        // into note 12.
        setById (*pedal, row.syncId, 1.0f);
        setById (*pedal, row.speedId, 8.0f); // "1/4"
        prepare (*pedal, fs, 512);
        LightReader reader { *pedal, row };
        // 2.2 s at 2 Hz is 4.4 cycles, so at least four upward crossings are seen wherever the
        // oscillator starts; with fewer than two the helper returns 0.
        EXPECT_NEAR (measureLightRate (reader, fs, 2.2), 2.0, 0.02);

        head.bpm = 90.0;
        setById (*pedal, row.speedId, 11.0f); // "1/8"
        EXPECT_NEAR (measureLightRate (reader, fs, 1.2), 3.0, 0.03);
        EXPECT_EQ (row.tempo (*pedal).currentBpm.load(), 90.0);

        setById (*pedal, row.syncId, 0.0f);
        setById (*pedal, row.speedId, 10.0f);
        EXPECT_NEAR (measureLightRate (reader, fs, 0.5), 15.0, 0.2);
    }
}

TEST (TempoSync, TempoChangeReachesTheNextSubBlockOnlyWhileSynchronised)
{
    for (const auto& row : lfoPedals())
    {
        SCOPED_TRACE (row.name);
        auto pedal = row.create (false);
        FakePlayHead head;
        head.bpm = 100.0;
        pedal->setPlayHead (&head);
        prepare (*pedal, 44100.0, 256);
        auto& tempo = row.tempo (*pedal);

        run (*pedal, Channels (2, std::vector<float> (256, 0.0f)), 256);
        // 120 is the value held before any tempo has been read; 100 here would mean the play head
        // was asked although Sync is off.
        EXPECT_EQ (tempo.currentBpm.load(), 120.0) << "Sync off: the tempo is not read";

        setById (*pedal, row.syncId, 1.0f);
        run (*pedal, Channels (2, std::vector<float> (1, 0.0f)), 1);
        EXPECT_EQ (tempo.currentBpm.load(), 100.0);
        head.bpm = 140.0;
        run (*pedal, Channels (2, std::vector<float> (1, 0.0f)), 1);
        EXPECT_EQ (tempo.currentBpm.load(), 140.0);

        head.bpm = std::nan ("");
        run (*pedal, Channels (2, std::vector<float> (1, 0.0f)), 1);
        EXPECT_EQ (tempo.currentBpm.load(), 140.0);
    }
}

TEST (TempoSync, StandaloneFollowsThePushedTempoNotThePlayHead)
{
    for (const auto& row : lfoPedals())
    {
        SCOPED_TRACE (row.name);
        auto pedal = row.create (true);
        FakePlayHead head;
        head.bpm = 80.0;
        pedal->setPlayHead (&head);
        setById (*pedal, row.syncId, 1.0f);
        prepare (*pedal, 48000.0, 256);
        auto& tempo = row.tempo (*pedal);
        run (*pedal, Channels (2, std::vector<float> (256, 0.0f)), 256);
        EXPECT_EQ (tempo.currentBpm.load(), 120.0);
        tempo.setPushedBpm (150.0);
        run (*pedal, Channels (2, std::vector<float> (256, 0.0f)), 256);
        EXPECT_EQ (tempo.currentBpm.load(), 150.0);
    }

    // The delay follows the same rule.
    Qz08AudioProcessor delay (true);
    FakePlayHead head;
    head.bpm = 80.0;
    delay.setPlayHead (&head);
    delay.parameterList.findParameterByName ("Sync")->setPlainValue (1.0f, QN::Parameter::restore);
    prepare (delay, 48000.0, 256);
    delay.setPushedBpm (60.0);
    run (delay, Channels (2, std::vector<float> (256, 0.0f)), 256);
    EXPECT_EQ (delay.currentBpm.load(), 60.0);
}

TEST (TempoSync, TempoChangesOnTheAudioThreadDoNotAllocate)
{
    std::vector<std::unique_ptr<PedalProcessor>> pedals;
    for (const auto& row : lfoPedals())
    {
        pedals.push_back (row.create (false));
        setById (*pedals.back(), row.syncId, 1.0f);
    }
    pedals.push_back (std::make_unique<Qz08AudioProcessor> (false));
    setById (*pedals.back(), "ctl6", 1.0f);

    for (auto& pedal : pedals)
    {
        FakePlayHead head;
        pedal->setPlayHead (&head);
        prepare (*pedal, 48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        buffer.clear();
        head.bpm = 100.0;
        // One block runs before counting starts, so work done only on the first block after
        // prepare is left out of the count.
        pedal->processBlock (buffer, midi);
        QN::Test::AllocationCounter::Scope scope;
        for (int i = 0; i < 50; ++i)
        {
            // Runs from 60 to 403 bpm, below the clamp at 999, so no two blocks share a tempo.
            head.bpm = 60.0 + i * 7.0; // a new tempo every block
            pedal->processBlock (buffer, midi);
        }
        EXPECT_EQ (scope.allocations(), 0u);
        // head ends with this pass of the loop while the pedal lives on in the vector, so the
        // pointer must be cleared first.
        pedal->setPlayHead (nullptr);
    }
}

TEST (TempoSync, HeaviestDelaySettingsStayFinite)
{
    // Time 0 synchronised is "1/64": at 999 bpm the position passes over 350 slots a sample.
    Qz08AudioProcessor delay (false);
    FakePlayHead head;
    head.bpm = 5000.0; // clamped to 999
    delay.setPlayHead (&head);
    setById (delay, "ctl6", 1.0f);
    setById (delay, "ctl2", 0.0f);
    setById (delay, "ctl3", 0.0f);
    setById (delay, "ctl4", 10.0f);
    prepare (delay, 48000.0, 512);
    const auto out = run (delay, noise (2, 48000, 0.8f, 3), 512);
    EXPECT_EQ (delay.currentBpm.load(), 999.0);
    // The limit of 10 also catches feedback that grows without yet overflowing. ASSERT stops at
    // the first bad sample instead of reporting up to 96000.
    for (const auto& ch : out)
        for (float s : ch)
            ASSERT_TRUE (std::isfinite (s) && std::abs (s) < 10.0f);
}

TEST (TempoSync, SwitchingSyncRetunesTheOscillatorWhateverTheSpeedPosition)
{
    // The Speed knob keeps its position across the switch (snapped to a note while
    // synchronised). At positions 0 and 0.6 the stored value does not change at all (0 is
    // 0 in both ranges; 0.6 is 6.0 free and note 9 synchronised), and the oscillator must
    // still take the new meaning. Expected rates from the laws themselves: free
    // v^4.5 * 14.5 + 0.5 Hz; synchronised bpm / 60 * multiplier / 4, with "2/1" 0.5 and
    // "1/8D" 16/3 (single precision) as multipliers.
    const double fs = 16000.0, bpm = 120.0;
    struct Position
    {
        float position;
        double freeHz, syncedHz;
    };
    // At 120 bpm the pairs are 0.5 against 0.25 Hz and about 1.96 against 2.67 Hz, far enough
    // apart that a rate left over from the other mode falls outside the 2 % tolerance.
    const Position positions[] = {
        { 0.0f, 0.5, bpm / 60.0 * 0.5 / 4.0 },
        { 0.6f, std::pow (0.6, 4.5) * 14.5 + 0.5, bpm / 60.0 * (double) (16.0f / 3.0f) / 4.0 },
    };
    for (const auto& row : lfoPedals())
        for (const auto& at : positions)
        {
            SCOPED_TRACE (std::string (row.name) + " at " + std::to_string (at.position));
            auto pedal = row.create (false);
            FakePlayHead head;
            head.bpm = bpm;
            pedal->setPlayHead (&head);
            auto* speed = pedal->parameterList.findParameterByCode (row.speedId);
            speed->setNormalisedValue (at.position, QN::Parameter::userEdit);
            prepare (*pedal, fs, 16);
            LightReader reader { *pedal, row };
            // The slowest rate (0.25 Hz) needs two rising crossings: up to 8 s.
            const double seconds = 8.5;
            EXPECT_NEAR (measureLightRate (reader, fs, seconds), at.freeHz, 0.02 * at.freeHz);

            setById (*pedal, row.syncId, 1.0f);
            // Exact comparison works because 0 and 0.6 both fall on a note, 0 and 9 of 15, and
            // snapping does not move them.
            EXPECT_EQ (speed->getValue(), at.position) << "the position is kept";
            EXPECT_NEAR (measureLightRate (reader, fs, seconds), at.syncedHz, 0.02 * at.syncedHz) << "Sync on";

            setById (*pedal, row.syncId, 0.0f);
            EXPECT_EQ (speed->getValue(), at.position);
            EXPECT_NEAR (measureLightRate (reader, fs, seconds), at.freeHz, 0.02 * at.freeHz) << "Sync off";
        }
}
