// The fuzz pedal: its drive law, what its circuit does to DC and to a sine,
// and its output against the numpy model.
#include "support/PedalTestSupport.h"

#include "pedals/QZ01/Qz01AudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PedalTest;
using Kind = ExpectedParameter::Kind;

namespace
{
std::unique_ptr<PedalProcessor> createFuzz() { return std::make_unique<Qz01AudioProcessor>(); }

const Registration registration { { "QZ01", createFuzz, {
    { "ctl0", "Power", Kind::onOff, 1.0f, "Effect bypass", true },
    { "ctl1", "Volume", Kind::knob, 5.0f, "Output signal gain" },
    { "ctl2", "Fuzz", Kind::knob, 5.0f, "Fuzz distortion amount" },
} } };

// Expected gains at one position of the Fuzz knob, which is given on its 0 to 10 scale.
struct LawCase
{
    float knob;
    double driveGain, inputGain;
};
} // namespace

TEST (Fuzz, DriveLawGivesTheVoicedGains)
{
    for (const auto& c : { LawCase { 0.0f, 1.8604, 1.5465 }, LawCase { 5.0f, 18.280, 5.3199 },
                           LawCase { 10.0f, 345.89, 40.920 } })
    {
        SCOPED_TRACE (c.knob);
        // fuzzAmount takes the knob as a 0 to 1 position, so 5 goes in as 0.5; its result then
        // feeds the gain law.
        const auto g = fuzzDriveGains (Qz01AudioProcessor::fuzzAmount (c.knob / 10.0f));
        // Dividing by the expected gain makes the tolerance relative: 5e-5 allows about 0.017 at
        // 345.89 but only 0.00009 at 1.8604, in step with figures rounded to five digits.
        EXPECT_NEAR (g.driveGain / c.driveGain, 1.0, 5e-5);
        EXPECT_NEAR (g.inputGain / c.inputGain, 1.0, 5e-5);
    }
}

TEST (Fuzz, ConstantInputDecaysToZero)
{
    for (double fs : { 44100.0, 96000.0 })
    {
        Qz01AudioProcessor fuzz;
        prepare (fuzz, fs, 512);
        const auto out = run (fuzz, Channels (2, std::vector<float> ((size_t) fs, 0.5f)), 512);
        // One millisecond in, sample 44 or 96. Without this check a silent pedal would pass the
        // decay test below.
        EXPECT_GT (std::abs (out[0][(size_t) fs / 1000]), 1e-3) << "the step must come through first";
        EXPECT_LT (std::abs (out[0].back()), 1e-5);
    }
}

TEST (Fuzz, ClipsSymmetricallySoOddHarmonicsDominate)
{
    const double fs = 48000.0, f = 500.0;
    Qz01AudioProcessor fuzz;
    setParameter (fuzz, "Fuzz", 8.0f);
    prepare (fuzz, fs, 512);
    std::vector<float> sine ((size_t) fs / 2);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = (float) (0.5 * std::sin (2.0 * 3.14159265358979323846 * f * (double) i / fs));
    const auto out = run (fuzz, { sine }, 512)[0];

    // Skipping 4800 samples leaves 19200, which is 200 whole periods of 500 Hz, so one harmonic
    // does not leak into the reading of another.
    const size_t settle = (size_t) fs / 10;
    const double h1 = toneMagnitude (out, f, fs, settle);
    const double h2 = toneMagnitude (out, 2 * f, fs, settle);
    const double h3 = toneMagnitude (out, 3 * f, fs, settle);
    const double h4 = toneMagnitude (out, 4 * f, fs, settle);
    const double h5 = toneMagnitude (out, 5 * f, fs, settle);
    EXPECT_GT (h3, 0.1 * h1) << "a fuzz distorts";
    // A curve that treats both signs alike creates odd harmonics only, so each even one must lie
    // at least 40 dB below its odd neighbour.
    EXPECT_GT (h3, 100.0 * h2);
    EXPECT_GT (h5, 100.0 * h4);
}

TEST (Fuzz, OutputNeverExceedsTheClipperCeiling)
{
    // Before Volume the clipper stays below gB / gA: 0.2910 at Fuzz 5, 0.1183 at Fuzz 10.
    for (const auto& [knob, ceiling] : { std::pair { 5.0f, 0.2910 }, std::pair { 10.0f, 0.1183 } })
    {
        Qz01AudioProcessor fuzz;
        setParameter (fuzz, "Fuzz", knob);
        // The ceiling applies ahead of Volume, so unity gain lets the output be compared with it
        // directly.
        setParameter (fuzz, "Volume", 10.0f);   // gain 1
        prepare (fuzz, 48000.0, 256);
        // Noise at 200, far beyond full scale, pushes the clipper hard against its limit.
        const auto out = run (fuzz, noise (2, 48000, 200.0f, 3), 256);
        // The 1e-4 margin covers the ceiling's rounding to four decimals. ASSERT ends the test at
        // the first sample over it instead of reporting up to 96000 failures.
        for (const auto& ch : out)
            for (float s : ch)
                ASSERT_LT (std::abs (s), ceiling + 1e-4);
    }
}

TEST (Fuzz, MonoAndStereoKeepTheirOwnFilterMemory)
{
    const auto input = referenceSignal (48000.0);
    Qz01AudioProcessor fuzz;
    prepare (fuzz, 48000.0, 512);
    run (fuzz, input, 512);   // the stereo stage now holds state
    // No reset or prepare comes in between, so stereo state leaking into the mono path would show
    // up here.
    const auto monoAfterStereo = run (fuzz, { input[0] }, 512);

    Qz01AudioProcessor fresh;
    prepare (fresh, 48000.0, 512);
    const auto monoFresh = run (fresh, { input[0] }, 512);
    // Both runs do the same arithmetic on the same input, so the match can be exact.
    EXPECT_EQ (maxDifference (monoAfterStereo[0], monoFresh[0]), 0.0);
}

TEST (Fuzz, MatchesTheNumpyModel)
{
    expectMatchesReference ("QZ01", createFuzz, { "default", { { "Volume", 5.0f }, { "Fuzz", 5.0f } } }, 2e-6);
    // Fuzz at 10 tests the steep end of the drive law, with a drive gain near 346 against about 18
    // at the default.
    expectMatchesReference ("QZ01", createFuzz, { "hot", { { "Volume", 8.0f }, { "Fuzz", 10.0f } } }, 2e-6);
}
