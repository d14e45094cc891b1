#include "board/dsp/NoiseGate.h"

#include "TestSignals.h"
#include "tests/support/RateAndBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// The board's settings for a gate knob v (0..1) at rate fs.
void configure (NoiseGate& gate, double fs, double v)
{
    gate.setHoldLength (static_cast<std::uint64_t> (fs * 101 / 1000));
    gate.setAttackStep (static_cast<float> (1.0 / std::floor (fs / 1000)));
    gate.setThreshold (static_cast<float> (std::pow (10.0, (60 * v - 65) / 20)));
    gate.setReleaseStep (-1.0f / static_cast<float> (std::floor ((2000 - 1900 * v) * fs / 1000)));
}

using GateCase = QN::Test::RateAndBlock;

class NoiseGateReference : public testing::TestWithParam<GateCase>
{
};

// Attack, hold, release and hysteresis together: the gain of every sample
// against the numpy model of the gate.
TEST_P (NoiseGateReference, GainFollowsTheReferenceModel)
{
    const auto [fs, block] = GetParam();
    const auto expected = QN::Test::readFloats (QN::Test::referencePath ("gate_gain_" + std::to_string (static_cast<int> (fs)) + ".f32"));
    auto in = QN::Test::gateInput (fs);
    ASSERT_EQ (expected.size(), in.left.size());

    NoiseGate gate (fs);
    configure (gate, fs, 0.9);
    auto out = in;
    for (std::size_t i = 0; i < in.left.size(); i += block)
    {
        const auto n = std::min (block, in.left.size() - i);
        float* ch[] = { out.left.data() + i, out.right.data() + i };
        const float smallest = gate.process (ch, n);
        const float refMin = *std::min_element (expected.begin() + static_cast<std::ptrdiff_t> (i),
                                                expected.begin() + static_cast<std::ptrdiff_t> (i + n));
        ASSERT_NEAR (smallest, refMin, 1e-4f) << "block at " << i;
    }
    for (std::size_t i = 0; i < in.left.size(); ++i)
    {
        ASSERT_NEAR (out.left[i], in.left[i] * expected[i], 1e-5f) << "sample " << i;
        ASSERT_NEAR (out.right[i], in.right[i] * expected[i], 1e-5f) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, NoiseGateReference,
                          testing::Values (GateCase { 44100, 1 }, GateCase { 44100, 1024 }, GateCase { 44100, 333 },
                                           GateCase { 48000, 64 }, GateCase { 48000, 1024 }, GateCase { 48000, 7 }));

TEST (NoiseGate, OpensInOneMillisecondHoldsThenReleasesOverTheReleaseTime)
{
    for (double fs : { 44100.0, 48000.0 })
    {
        NoiseGate gate (fs);
        configure (gate, fs, 0.5);
        const auto attack = static_cast<std::size_t> (std::floor (fs / 1000));
        const auto hold = static_cast<std::size_t> (fs * 101 / 1000);
        const auto release = static_cast<std::size_t> (std::floor (1050 * fs / 1000));

        // A loud 1 kHz tone opens the gate fully after exactly `attack` samples.
        std::vector<float> l (4000), r (4000);
        for (std::size_t i = 0; i < l.size(); ++i)
            l[i] = r[i] = 0.5f * static_cast<float> (std::cos (2 * 3.14159265358979 * 1000 * static_cast<double> (i) / fs));
        std::vector<float> gains;
        for (std::size_t i = 0; i < l.size(); ++i)
        {
            float* ch[] = { &l[i], &r[i] };
            gains.push_back (gate.process (ch, 1));
        }
        EXPECT_LT (gains[attack - 2], 1.0f);
        EXPECT_NEAR (gains[attack - 1], 1.0f, 1e-6f);
        EXPECT_NEAR (gains.back(), 1.0f, 1e-6f);

        // Silence: the level falls below the lower threshold once the
        // detector's band-pass has rung down (a few hundred samples), the gain
        // stays up for the hold, then falls by the release step to 0.
        std::vector<float> silentGains;
        for (std::size_t i = 0; i < hold + release + 200; ++i)
        {
            float a = 0.0f, b = 0.0f;
            float* ch[] = { &a, &b };
            silentGains.push_back (gate.process (ch, 1));
        }
        const auto firstFall = static_cast<std::size_t> (
            std::find_if (silentGains.begin(), silentGains.end(), [] (float g) { return g < 1.0f; }) - silentGains.begin());
        EXPECT_GE (firstFall, hold - 1);
        EXPECT_LE (firstFall, hold + 400);
        const auto closed = static_cast<std::size_t> (
            std::find_if (silentGains.begin(), silentGains.end(), [] (float g) { return g < 1e-6f; }) - silentGains.begin());
        // Single-precision steps summed over tens of thousands of samples drift by
        // a fraction of a per mille.
        EXPECT_NEAR (static_cast<double> (closed - firstFall), static_cast<double> (release), 2.0 + 0.002 * static_cast<double> (release));
    }
}

TEST (NoiseGate, ReturnsOneForAnOpenBlockAndZeroForAClosedOne)
{
    NoiseGate gate (48000);
    configure (gate, 48000, 0.5);
    std::vector<float> l (512, 0.0f), r (512, 0.0f);
    float* ch[] = { l.data(), r.data() };
    EXPECT_EQ (gate.process (ch, 512), 0.0f);

    // After a reset the gate opens on silence too (the hold counter is full).
    gate.reset();
    gate.process (ch, 48);
    EXPECT_NEAR (gate.getGain(), 1.0f, 1e-6f);
}
} // namespace
