// The optical compressor: its gain law (static curve, attack and release
// times), linked stereo detection, the output gain, and its output against
// the numpy model.
#include "support/PedalTestSupport.h"

#include "pedals/QZ04/OptoGainComputer.h"
#include "pedals/QZ04/Qz04AudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PedalTest;
using Kind = ExpectedParameter::Kind;

namespace
{
std::unique_ptr<PedalProcessor> createCompressor() { return std::make_unique<Qz04AudioProcessor>(); }

const Registration registration { { "QZ04", createCompressor, {
    { "ctl0", "Power", Kind::onOff, 1.0f, "Effect bypass", true },
    { "ctl1", "Output", Kind::knob, 5.0f, "Output signal gain" },
    { "ctl2", "Threshold", Kind::knob, 5.0f, "Compression amount" },
} } };

/** Seconds until the gain, fed a constant level, first reaches `target`. */
double secondsUntil (OptoGainComputer& computer, double level, double threshold, double fs, double target, bool falling)
{
    std::vector<double> s (1, level), g (1);
    for (int i = 1; i < (int) fs * 5; ++i)
    {
        computer.process (s.data(), g.data(), 1, threshold);
        if (falling ? g[0] <= target : g[0] >= target)
            return i / fs;
    }
    return 1e9;
}
} // namespace

TEST (OpticalCompressor, ThresholdKnobSpansMinusFiveToMinusEighteenDecibels)
{
    EXPECT_NEAR (20.0 * std::log10 (Qz04AudioProcessor::thresholdFor (0.0f)), -5.0, 1e-9);
    EXPECT_NEAR (Qz04AudioProcessor::thresholdFor (0.5f), 0.266072506, 1e-8);
    EXPECT_NEAR (20.0 * std::log10 (Qz04AudioProcessor::thresholdFor (1.0f)), -18.0, 1e-9);
}

TEST (OpticalCompressor, SteadyLevelSettlesAtTheThreshold)
{
    for (double fs : { 44100.0, 96000.0 })
    {
        for (double threshold : { 0.562, 0.266, 0.126 })
        {
            OptoGainComputer computer (fs);
            std::vector<double> s ((size_t) fs, 1.0), g ((size_t) fs);
            computer.process (s.data(), g.data(), s.size(), threshold);
            // Within one attack or release step of the threshold.
            EXPECT_NEAR (g.back(), threshold, threshold * 3.0 / ((0.01 * threshold + 0.01) * fs));
        }
    }
}

TEST (OpticalCompressor, AttackIsFastAndReleaseSlow)
{
    const double fs = 48000.0;
    {
        // 20 dB down from o = 1: between 10 ms (quiet output) and 20 ms (o = 1).
        OptoGainComputer computer (fs);
        const double t = secondsUntil (computer, 1.0, 1e-6, fs, 0.1, true);
        EXPECT_GT (t, 0.010);
        EXPECT_LT (t, 0.020);
    }
    {
        // 20 dB up with no signal: (0.3 * 0 + 0.1) s.
        OptoGainComputer computer (fs);
        computer.setGain (0.01);
        EXPECT_NEAR (secondsUntil (computer, 0.0, 0.5, fs, 0.1, false), 0.1, 1e-3);
    }
    {
        // A level just below the threshold recovers more slowly at a higher output level.
        OptoGainComputer quiet (fs), loud (fs);
        quiet.setGain (0.01);
        loud.setGain (0.01);
        EXPECT_GT (secondsUntil (loud, 50.0, 1.0, fs, 0.015, false),
                   secondsUntil (quiet, 0.0, 1.0, fs, 0.015, false));
    }
}

TEST (OpticalCompressor, GainNeverReachesOneAndSilenceChangesNothing)
{
    OptoGainComputer computer (48000.0);
    std::vector<double> s (48000, 0.0), g (48000);
    computer.process (s.data(), g.data(), s.size(), 0.266);
    EXPECT_EQ (g.back(), 1.0);   // below the threshold from the start: stays at 1
    computer.setGain (0.5);
    computer.process (s.data(), g.data(), s.size(), 0.266);
    EXPECT_LT (g.back(), 1.0);
    EXPECT_GT (g.back(), 0.99);
}

TEST (OpticalCompressor, CellBuiltAtRateZeroNeverChangesItsGain)
{
    OptoGainComputer computer (0.0);
    std::vector<double> s (100, 5.0), g (100);
    computer.process (s.data(), g.data(), s.size(), 0.266);
    EXPECT_EQ (g.back(), 1.0);
}

TEST (OpticalCompressor, OppositeChannelsAreNotCompressed)
{
    // The linked detector hears (left + right) / 2, which is 0 here.
    auto signal = noise (1, 24000, 0.9f, 4)[0];
    std::vector<float> inverted (signal.size());
    for (size_t i = 0; i < signal.size(); ++i)
        inverted[i] = -signal[i];

    Qz04AudioProcessor gentle, hard;
    setParameter (gentle, "Threshold", 0.0f);
    setParameter (hard, "Threshold", 10.0f);
    prepare (gentle, 48000.0, 512);
    prepare (hard, 48000.0, 512);
    const auto a = run (gentle, { signal, inverted }, 512);
    const auto b = run (hard, { signal, inverted }, 512);
    EXPECT_EQ (maxDifference (a[0], b[0]), 0.0);
    EXPECT_EQ (maxDifference (a[1], b[1]), 0.0);
}

TEST (OpticalCompressor, OutputKnobSpansPlusMinusTwentyDecibelsAfterCompression)
{
    // A quiet signal is not compressed, so the ratio of two outputs is the output gain alone.
    const auto input = noise (2, 9600, 0.01f, 5);
    Qz04AudioProcessor unity;
    prepare (unity, 48000.0, 512);
    const auto reference = run (unity, input, 512);
    for (const auto& [knob, gain] : { std::pair { 0.0f, 0.1 }, std::pair { 10.0f, 10.0 } })
    {
        Qz04AudioProcessor pedal;
        setParameter (pedal, "Output", knob);
        prepare (pedal, 48000.0, 512);
        const auto out = run (pedal, input, 512);
        for (size_t i = 100; i < out[0].size(); i += 97)
            EXPECT_NEAR (out[0][i], reference[0][i] * gain, 1e-6 + 1e-5 * std::abs (reference[0][i] * gain));
    }
}

TEST (OpticalCompressor, MatchesTheNumpyModel)
{
    expectMatchesReference ("QZ04", createCompressor, { "default", { { "Output", 5.0f }, { "Threshold", 5.0f } } }, 2e-6);
    expectMatchesReference ("QZ04", createCompressor, { "squash", { { "Output", 7.0f }, { "Threshold", 10.0f } } }, 1e-5);
}
