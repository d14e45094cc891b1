// The enhancer: flat with its knobs at 0, the treble lift of Process, the
// gate on the high band, and its output against the numpy model.
#include "support/PedalTestSupport.h"

#include "pedals/QZ05/EnhancerResponse.h"
#include "pedals/QZ05/Qz05AudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PedalTest;
using Kind = ExpectedParameter::Kind;

namespace
{
std::unique_ptr<PedalProcessor> createEnhancer() { return std::make_unique<Qz05AudioProcessor>(); }

const Registration registration { { "QZ05", createEnhancer, {
    { "ctl0", "Power", Kind::onOff, 1.0f, "Effect bypass", true },
    { "ctl1", "Lo Contour", Kind::knob, 0.0f, "Amount of added bass frequencies" },
    { "ctl2", "Process", Kind::knob, 0.0f, "Amount of added treble frequencies" },
} } };

std::vector<float> sine (double f, double fs, double seconds, double amplitude)
{
    std::vector<float> x ((size_t) (seconds * fs));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) (amplitude * std::sin (2.0 * 3.14159265358979323846 * f * (double) i / fs));
    return x;
}
} // namespace

TEST (Enhancer, HighBandGainAtTheNyquistFrequency)
{
    const double fN = 660.0 / 44100.0, q = 0.2400000000384;
    EXPECT_NEAR (evaluateResponse (fN, q, 1.0, -1.0, 1.0), 1.0, 1e-12);
    const double full = std::pow (10.0, 15.0 / 20.0);
    // At full Process the high part is lifted by 15 dB times this factor: about 6.77.
    EXPECT_NEAR (full * evaluateResponse (fN, q, 1.0, -1.0, full), 6.77, 0.01);
    const double f = 2.0 * std::sin (3.14159265358979323846 * fN);
    EXPECT_NEAR (evaluateResponse (fN, q, 2.0, -1.0, full),
                 std::abs (4.0 * full - 2.0 * f / q - 2.0 * f * f) / (4.0 - 2.0 * f / q - f * f) / full, 1e-12);
    EXPECT_EQ (evaluateResponse (fN, q, 1.0, -1.0, 0.0), 0.0);
    EXPECT_NEAR (Qz05AudioProcessor::knobGain (1.0f), full, 1e-5);
    EXPECT_EQ (Qz05AudioProcessor::knobGain (0.0f), 1.0f);
}

TEST (Enhancer, FlatWithBothKnobsAtZero)
{
    // Low - k band + high is an all-pass: only the output shelf (+0.54 dB make-up,
    // -0.87 dB towards the top) shapes the level of a steady tone.
    for (double fs : { 44100.0, 96000.0 })
    {
        for (double f : { 60.0, 200.0, 735.0, 2000.0, 5000.0 })
        {
            SCOPED_TRACE (testing::Message() << fs << " Hz, tone " << f);
            Qz05AudioProcessor pedal;
            prepare (pedal, fs, 512);
            const auto in = sine (f, fs, 0.5, 0.5);
            const auto out = run (pedal, { in }, 512)[0];
            const double db = 20.0 * std::log10 (toneMagnitude (out, f, fs, in.size() / 2) / 0.5);
            EXPECT_GT (db, -0.2);
            EXPECT_LT (db, 0.7);
        }
    }
}

TEST (Enhancer, ProcessLiftsTheTrebleAndLoContourTheBass)
{
    const double fs = 48000.0;
    auto level = [&] (float lo, float process, double f) {
        Qz05AudioProcessor pedal;
        setParameter (pedal, "Lo Contour", lo);
        setParameter (pedal, "Process", process);
        prepare (pedal, fs, 512);
        const auto in = sine (f, fs, 0.5, 0.3);
        return toneMagnitude (run (pedal, { in }, 512)[0], f, fs, in.size() / 2);
    };
    EXPECT_GT (level (0.0f, 10.0f, 8000.0) / level (0.0f, 0.0f, 8000.0), 4.0);
    EXPECT_NEAR (level (0.0f, 10.0f, 40.0) / level (0.0f, 0.0f, 40.0), 1.0, 0.1);
    EXPECT_GT (level (10.0f, 0.0f, 40.0) / level (0.0f, 0.0f, 40.0), 4.0);
    EXPECT_NEAR (level (10.0f, 0.0f, 12000.0) / level (0.0f, 0.0f, 12000.0), 1.0, 0.1);
}

TEST (Enhancer, KnobMovesGlideOverTwentyFiveMilliseconds)
{
    const double fs = 48000.0;
    Qz05AudioProcessor pedal;
    prepare (pedal, fs, 64);
    const auto in = sine (8000.0, fs, 0.2, 0.3);
    run (pedal, { in }, 64);
    setParameter (pedal, "Process", 10.0f);
    const auto out = run (pedal, { in }, 64)[0];
    auto peakIn = [&] (size_t from, size_t to) {
        float p = 0.0f;
        for (size_t i = from; i < to; ++i)
            p = std::max (p, std::abs (out[i]));
        return p;
    };
    const size_t ms = (size_t) (fs / 1000.0);
    EXPECT_LT (peakIn (0, 2 * ms), 0.6 * peakIn (40 * ms, 60 * ms)) << "no jump";
    EXPECT_NEAR (peakIn (30 * ms, 40 * ms), peakIn (100 * ms, 110 * ms), 0.02) << "glide over by 30 ms";
}

TEST (Enhancer, TrebleLiftFadesAfterTheSignalStops)
{
    // The gate holds at 1 while a signal is present and falls by about 9.2 dB per
    // second once it stops, so a low residue keeps little of the lift.
    const double fs = 48000.0;
    Qz05AudioProcessor pedal;
    setParameter (pedal, "Process", 10.0f);
    prepare (pedal, fs, 512);
    auto in = sine (8000.0, fs, 1.5, 0.3);
    for (size_t i = (size_t) fs / 2; i < in.size(); ++i)
        in[i] *= 1e-6f;   // far below the gate's level of 1e-4
    const auto out = run (pedal, { in }, 512)[0];
    const double loud = toneMagnitude (std::vector<float> (out.begin() + 12000, out.begin() + 24000), 8000.0, fs) / 0.3;
    const double residue = toneMagnitude (std::vector<float> (out.begin() + 60000, out.end()), 8000.0, fs) / 0.3e-6;
    EXPECT_GT (loud, 4.0);
    EXPECT_LT (residue, loud * 0.6);
}

TEST (Enhancer, MatchesTheNumpyModel)
{
    expectMatchesReference ("QZ05", createEnhancer, { "default", { { "Lo Contour", 0.0f }, { "Process", 0.0f } } }, 2e-6);
    expectMatchesReference ("QZ05", createEnhancer, { "full", { { "Lo Contour", 6.0f }, { "Process", 10.0f } } }, 1e-5);
}
