// The overdrive pedal: drive law, tone filter stability at every rate, tone
// glide, and its output against the numpy model.
#include "support/PedalTestSupport.h"

#include "pedals/QZ02/BiquadCascades.h"
#include "pedals/QZ02/Qz02AudioProcessor.h"
#include "pedals/QZ02/ToneDesign.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PedalTest;
using Kind = ExpectedParameter::Kind;

namespace
{
// Checks the overdrive at three depths: its gain laws as plain functions, the two tone sections
// that designOverdriveTone returns for a knob position and rate, and the whole processor. The
// designed sections are first measured on their own, then loaded into a MonoBiquadCascade to see
// how a change of tone moves from one design to the next. The processor tests then cover the same
// glide through a parameter change and a reset, and finish with the comparison against the model.
// Knobs read 0 to 10 on the pedal, while the design functions take 0 to 1.
std::unique_ptr<PedalProcessor> createOverdrive() { return std::make_unique<Qz02AudioProcessor>(); }

// The rows stand in host order, because the frame tests compare each row with the parameter at the
// same index.
const Registration registration { { "QZ02", createOverdrive, {
    { "ctl0", "Power", Kind::onOff, 1.0f, "Effect bypass", true },
    { "ctl1", "Level", Kind::knob, 5.0f, "Output signal gain" },
    { "ctl2", "Tone", Kind::knob, 5.0f, "Distortion tone" },
    { "ctl3", "Gain", Kind::knob, 8.0f, "Amount of distortion" },
} } };
} // namespace

TEST (Overdrive, DriveLawGivesTheVoicedGains)
{
    struct Case { float knob; double driveGain, inputGain; };
    for (const auto& c : { Case { 0.0f, 14.819, 2.9546 }, Case { 8.0f, 132.85, 12.657 }, Case { 10.0f, 244.63, 19.845 } })
    {
        SCOPED_TRACE (c.knob);
        const auto g = overdriveDriveGains (Qz02AudioProcessor::driveAmount (c.knob / 10.0f));
        // Dividing by the expected value makes the tolerance relative. The table holds five
        // significant digits, so rounding alone can be off by 0.005 / 132.85, about 3.8e-5, which
        // 5e-5 just covers.
        EXPECT_NEAR (g.driveGain / c.driveGain, 1.0, 5e-5);
        EXPECT_NEAR (g.inputGain / c.inputGain, 1.0, 5e-5);
    }
    EXPECT_FLOAT_EQ ((float) Qz02AudioProcessor::levelGain (1.0f), 1.8f);
    EXPECT_FLOAT_EQ ((float) Qz02AudioProcessor::levelGain (0.5f), 0.9f);
}

TEST (Overdrive, ToneFilterIsStableAndTameAtEveryRate)
{
    // 8 kHz to 384 kHz and the board's oversampled rates; 11-15 kHz is where
    // the low-pass's bandwidth term used to turn it into an unstable resonator.
    for (double fs : { 8000.0, 11025.0, 12000.0, 13000.0, 14000.0, 15000.0, 16000.0, 22050.0, 32000.0,
                       44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0, 705600.0, 768000.0 })
    {
        for (int knob = 0; knob <= 10; ++knob)
        {
            SCOPED_TRACE (testing::Message() << fs << " Hz, Tone " << knob);
            const auto sections = designOverdriveTone ((float) knob / 10.0f, fs);
            // Fatal, because the sweep below indexes the sections.
            ASSERT_EQ (sections.size(), 2u);
            for (const auto& s : sections)
                EXPECT_TRUE (s.isStable());
            // The low-pass never rings: no more than 1 dB above its pass band.
            double peak = 0.0;
            // Geometric steps of 2 % give about 35 points per octave, so a narrow peak is caught
            // as well at 20 Hz as near half the sample rate. The limit of 1.12 below is 0.98 dB.
            for (double f = 10.0; f < fs / 2; f *= 1.02)
                peak = std::max (peak, sections[0].magnitudeAt (f, fs));
            EXPECT_LT (peak, 1.12);
        }
    }
}

TEST (Overdrive, ToneCornersFollowTheKnob)
{
    // Tone 5 at 48 kHz: low-pass corner 3220 Hz (about -3 dB with Q near 0.51), shelf +5.8 dB above 130 Hz.
    const auto sections = designOverdriveTone (0.5f, 48000.0);
    // The gain of a second-order low-pass at its corner equals its Q, and 20 * log10 (0.51) is
    // -5.85 dB.
    EXPECT_NEAR (20.0 * std::log10 (sections[0].magnitudeAt (3220.0, 48000.0)), -5.8, 0.5);
    EXPECT_NEAR (20.0 * std::log10 (sections[0].magnitudeAt (100.0, 48000.0)), 0.0, 0.01);
    // The shelf is measured far from its 130 Hz corner on both sides, where the response has
    // flattened out.
    EXPECT_NEAR (20.0 * std::log10 (sections[1].magnitudeAt (10.0, 48000.0)), 0.0, 0.1);
    EXPECT_NEAR (20.0 * std::log10 (sections[1].magnitudeAt (5000.0, 48000.0)), 5.8, 0.1);
}

TEST (Overdrive, ToneGlidesOverFiftyMillisecondsAndTheFirstDesignDoesNot)
{
    const double fs = 48000.0;
    const auto dark = designOverdriveTone (0.0f, fs);
    const auto bright = designOverdriveTone (1.0f, fs);
    // 0.05 s at 48 kHz is 2400 samples; the input is three times as long, 7200.
    const auto glide = (std::uint64_t) (0.05 * fs);

    const auto input = noise (1, (int) glide * 3, 0.5f, 12)[0];
    // Runs the whole input through a cascade in place, block by block, with a shorter last block
    // if needed: 64 leaves 32 of the 7200 samples over. The cascade keeps its state between calls,
    // so each one is run only once.
    auto runCascade = [&] (MonoBiquadCascade& cascade, int block) {
        std::vector<float> out (input.size());
        std::vector<double> x ((size_t) block);
        for (size_t start = 0; start < input.size(); start += (size_t) block)
        {
            const auto len = std::min ((size_t) block, input.size() - start);
            for (size_t i = 0; i < len; ++i)
                x[i] = input[start + i];
            // process takes an array of channel pointers; the address of this one pointer serves
            // as an array of length one.
            double* p = x.data();
            cascade.process (&p, len);
            for (size_t i = 0; i < len; ++i)
                out[start + i] = (float) x[i];
        }
        return out;
    };

    for (int block : { 1, 64, 480 })
    {
        SCOPED_TRACE (block);
        MonoBiquadCascade gliding, settledBright, settledDark;
        gliding.setSections (dark, glide);
        settledDark.setSections (dark, glide);   // first design: in force at once
        settledBright.setSections (bright, glide);
        // The second design given to the same cascade is the one that glides. It must follow the
        // dark one, or the bright design would be the first and be in force at once.
        gliding.setSections (bright, glide);

        const auto g = runCascade (gliding, block);
        const auto b = runCascade (settledBright, block);
        const auto d = runCascade (settledDark, block);
        // At first close to the dark filter, after the glide and the filters' own memory the bright one.
        EXPECT_LT (std::abs (g[2] - d[2]), 1e-3);
        // Halfway, at sample 1200, the output must not have arrived yet. Two neighbouring samples
        // are summed so that a chance crossing of the two signals at one of them does not fail the
        // test.
        EXPECT_GT (std::abs (g[glide / 2] - b[glide / 2]) + std::abs (g[glide / 2 + 1] - b[glide / 2 + 1]), 1e-6);
        double late = 0.0;
        // Starts at sample 4800, a full glide length after the glide ended, so that what the
        // filters remember of the old tone has died away.
        for (size_t i = glide * 2; i < g.size(); ++i)
            late = std::max (late, (double) std::abs (g[i] - b[i]));
        EXPECT_LT (late, 1e-5);
    }
}

// The first pedal gets its tone after prepare, so the change would glide; the second gets it
// before, so it starts there. Equality is exact: reset must leave neither a remainder of the glide
// nor any filter memory.
TEST (Overdrive, ResetEndsAToneGlideAtItsTarget)
{
    Qz02AudioProcessor od;
    prepare (od, 48000.0, 256);
    setParameter (od, "Tone", 10.0f);
    od.reset();
    const auto input = referenceSignal (48000.0);
    const auto a = run (od, input, 256);

    Qz02AudioProcessor fresh;
    setParameter (fresh, "Tone", 10.0f);
    prepare (fresh, 48000.0, 256);
    const auto b = run (fresh, input, 256);
    EXPECT_EQ (maxDifference (a[0], b[0]), 0.0);
}

TEST (Overdrive, MatchesTheNumpyModel)
{
    // These are the default knob positions from the registration above; the second case moves Tone
    // and Gain to opposite ends of their ranges.
    expectMatchesReference ("QZ02", createOverdrive,
                            { "default", { { "Level", 5.0f }, { "Tone", 5.0f }, { "Gain", 8.0f } } }, 2e-6);
    expectMatchesReference ("QZ02", createOverdrive,
                            { "bright", { { "Level", 3.0f }, { "Tone", 10.0f }, { "Gain", 0.0f } } }, 2e-6);
}
