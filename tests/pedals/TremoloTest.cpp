// The tremolo/auto-pan pedal on the frame: its table, the gain swing, the sum-keeping
// pan, Mode disabled on one output channel.
#include "TempoPedalSupport.h"
#include "support/PedalTestSupport.h"

#include "pedals/QZ07/Qz07AudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PedalTest;
using Kind = ExpectedParameter::Kind;

namespace
{
std::unique_ptr<PedalProcessor> createTremolo() { return std::make_unique<Qz07AudioProcessor> (false); }

const Registration registration { { "QZ07", createTremolo, {
    { "ctl0", "Power", Kind::onOff, 1.0f, "Effect bypass", true },
    { "ctl1", "Mode", Kind::choice, 0.0f, "Toggle between tremolo and auto-pan effect" },
    { "ctl4", "Sync", Kind::onOff, 0.0f, "Sync speed to the host tempo" },
    { "ctl2", "Speed", Kind::knob, 3.5f, "Oscillation speed" },
    { "ctl3", "Depth", Kind::knob, 7.0f, "Amount of amplitude/panning variation" },
} } };
} // namespace

TEST (Tremolo, FullDepthSwingsTheGainFromZeroToTwo)
{
    // After a reset the oscillator starts at its minimum and the depth ramps up from 0 over
    // 10 ms (as after preparation): the gain starts at 1, falls towards 0 and then swings
    // between 0 and 2.
    const double fs = 48000.0;
    Qz07AudioProcessor pedal (false);
    setParameter (pedal, "Depth", 10.0f);
    setParameter (pedal, "Speed", 10.0f); // 15 Hz
    prepare (pedal, fs, 512);
    // Ten blocks of silence, 0.1 s, move the oscillator and finish the depth ramp, so that reset
    // has something to put back.
    run (pedal, Channels (2, std::vector<float> (4800, 0.0f)), 480);
    pedal.reset();
    const auto out = run (pedal, Channels (2, std::vector<float> ((size_t) fs / 10, 0.5f)), 512);
    EXPECT_NEAR (out[0][0], 0.5, 2e-3);
    // Sample 240 is 5 ms in, halfway up the depth ramp, where the gain must already be below 0.9.
    EXPECT_LT (out[0][240], 0.45f);
    // The search skips the 480 samples of the ramp. The 4320 left are 90 ms, 1.35 cycles at 15 Hz,
    // so both ends of the swing occur; with an input of 0.5 they are 0 and 1.0.
    const auto [lo, hi] = std::minmax_element (out[0].begin() + 480, out[0].end());
    EXPECT_NEAR (*lo, 0.0, 1e-3);
    EXPECT_NEAR (*hi, 1.0, 1e-3);
    // Tremolo gives both channels the same gain at the same time, so equal inputs stay exactly
    // equal.
    EXPECT_EQ (maxDifference (out[0], out[1]), 0.0);
}

TEST (Tremolo, DepthZeroPassesTheSignalUnchanged)
{
    // Depth 0 must leave a gain of 1 in both modes, pan included.
    for (const float mode : { 0.0f, 1.0f })
    {
        Qz07AudioProcessor pedal (false);
        setParameter (pedal, "Depth", 0.0f);
        setParameter (pedal, "Mode", mode);
        prepare (pedal, 44100.0, 256);
        const auto input = referenceSignal (44100.0);
        const auto out = run (pedal, input, 256);
        EXPECT_LT (maxDifference (out[0], input[0]), 1e-7);
        EXPECT_LT (maxDifference (out[1], input[1]), 1e-7);
    }
}

TEST (Tremolo, AutoPanKeepsTheSumOfTheChannels)
{
    for (const bool monoInput : { false, true })
    {
        Qz07AudioProcessor pedal (false);
        if (monoInput)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            ASSERT_TRUE (pedal.setBusesLayout (layout));
        }
        setParameter (pedal, "Mode", 1.0f);
        setParameter (pedal, "Depth", 10.0f);
        setParameter (pedal, "Speed", 8.0f);
        prepare (pedal, 48000.0, 333);
        const auto input = referenceSignal (48000.0);
        const auto out = run (pedal, input, 333);
        double moved = 0.0;
        for (size_t i = 0; i < input[0].size(); ++i)
        {
            // A mono input feeds both sides, so the outputs add up to twice the input: 0.3 in
            // gives 0.6 in all, however it is panned.
            const double in = monoInput ? 2.0 * input[0][i] : (double) input[0][i] + input[1][i];
            ASSERT_NEAR ((double) out[0][i] + out[1][i], in, 1e-6) << i;
            moved = std::max (moved, std::abs ((double) out[0][i] - (monoInput ? input[0][i] : input[0][i])));
        }
        // Without this a pedal that passed its input through would satisfy the sum check too.
        EXPECT_GT (moved, 0.1) << "the pan moved signal between the sides";
    }
}

TEST (Tremolo, ModeIsDisabledWithOneOutputChannel)
{
    Qz07AudioProcessor pedal (false);
    auto* mode = pedal.parameterList.findParameterByCode ("ctl1");
    EXPECT_FALSE (mode->disabled);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (pedal.setBusesLayout (layout));
    // The change of layout alone must set the flag; nothing has been prepared or processed yet.
    EXPECT_TRUE (mode->disabled);

    // One channel takes the tremolo path whatever Mode says.
    Qz07AudioProcessor tremolo (false);
    ASSERT_TRUE (tremolo.setBusesLayout (layout));
    // Only this pedal gets Mode 1; the other keeps the default 0, so identical outputs show that
    // Mode has no effect on one channel.
    setParameter (pedal, "Mode", 1.0f);
    for (auto* p : { &pedal, &tremolo })
    {
        setParameter (*p, "Speed", 9.0f);
        prepare (*p, 48000.0, 256);
    }
    const auto input = referenceSignal (48000.0);
    const auto panned = run (pedal, { input[0] }, 256)[0];
    const auto plain = run (tremolo, { input[0] }, 256)[0];
    EXPECT_EQ (maxDifference (panned, plain), 0.0);
    // Guards the comparison above: two pedals that changed nothing would also be equal.
    EXPECT_GT (maxDifference (plain, input[0]), 0.01);
}
