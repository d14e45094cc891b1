/*
 * Checks resampleParallel for level, frequency, channel independence and edge cases. The tests
 * pass arrays of channel pointers, with one length and one rate for each side, and compare the
 * output with ideal signals or with a second conversion. Changing the rate scales a signal by in /
 * out, so expected levels carry that factor; equal rates do not scale.
 */
#include "dsp/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Number of samples covering the same time at the new rate, rounded to the nearest: 4800 at 48000
// Hz become 4410 at 44100 Hz.
std::uint64_t rescaleSampleCount (std::uint64_t n, double from, double to)
{
    return from == to ? n : (std::uint64_t) std::llround ((double) n * to / from);
}
} // namespace

TEST (Resampler, ConstantAndSineKeepLevelAndFrequencyBetweenRates)
{
    const double rates[] = { 44100, 48000, 96000, 192000 };
    for (double in : rates)
        for (double out : rates)
        {
            if (in == out)
                continue;
            const std::uint64_t inLength = (std::uint64_t) (in / 10);   // 100 ms
            const std::uint64_t outLength = rescaleSampleCount (inLength, in, out);
            const double f = 1000.0;

            std::vector<float> dc (inLength, 1.0f), sine (inLength);
            for (std::uint64_t i = 0; i < inLength; ++i)
                sine[i] = (float) (0.5 * std::sin (2 * M_PI * f * (double) i / in));
            // -7 lies far outside the expected values, so a sample left unwritten in the checked
            // range fails.
            std::vector<float> dcOut (outLength, -7.0f), sineOut (outLength, -7.0f);

            const float* inputs[] = { dc.data(), sine.data() };
            float* outputs[] = { dcOut.data(), sineOut.data() };
            QN::Resampler::resampleParallel<float> (2, inputs, inLength, in, outputs, outLength, out);

            // For 44100 -> 48000 this is 0.91875, the level a constant 1 must come out with.
            const double gain = in / out;
            const std::string what = std::to_string (in) + " -> " + std::to_string (out);
            // Away from the ends (where the converter's filter meets the edges
            // of the block) the signals are the ideal ones, scaled by in / out.
            for (std::uint64_t i = outLength / 4; i < 3 * outLength / 4; ++i)
            {
                ASSERT_NEAR (dcOut[i], gain, 1e-3 * gain) << what << " sample " << i;
                // Time is i / out here but i / in for the input, so a wrong output frequency
                // drifts away from this sine and fails.
                const double ideal = gain * 0.5 * std::sin (2 * M_PI * f * (double) i / out);
                ASSERT_NEAR (sineOut[i], ideal, 2e-3 * gain) << what << " sample " << i;
            }
        }
}

TEST (Resampler, ParallelChannelsEqualSerialOnes)
{
    const std::uint64_t inLength = 4800, outLength = rescaleSampleCount (inLength, 48000, 44100);
    std::vector<float> a (inLength), b (inLength);
    for (std::uint64_t i = 0; i < inLength; ++i)
    {
        a[i] = (float) std::sin (0.01 * (double) i * (double) i / 4800.0);
        // A sawtooth repeating every 37 samples, unlike the sweep in a, so swapped channels cannot
        // pass.
        b[i] = (float) ((i % 37) / 37.0 - 0.5);
    }
    std::vector<float> pa (outLength), pb (outLength), sa (outLength), sb (outLength);
    const float* in2[] = { a.data(), b.data() };
    float* out2[] = { pa.data(), pb.data() };
    QN::Resampler::resampleParallel<float> (2, in2, inLength, 48000, out2, outLength, 44100);

    const float* ina[] = { a.data() };
    const float* inb[] = { b.data() };
    float* outa[] = { sa.data() };
    float* outb[] = { sb.data() };
    QN::Resampler::resampleParallel<float> (1, ina, inLength, 48000, outa, outLength, 44100);
    QN::Resampler::resampleParallel<float> (1, inb, inLength, 48000, outb, outLength, 44100);
    // Compared exactly: converting a channel beside another must not change even its rounding.
    EXPECT_EQ (pa, sa);
    EXPECT_EQ (pb, sb);
}

TEST (Resampler, EdgeCases)
{
    // Equal rates copy unchanged (no scaling); an output that is its input is left alone.
    std::vector<float> x { 1, -2, 3, 0.5f }, y (4, 0.0f), same = x;
    const float* in[] = { x.data(), same.data() };
    float* out[] = { y.data(), same.data() };
    QN::Resampler::resampleParallel<float> (2, in, 4, 48000, out, 4, 48000);
    EXPECT_EQ (y, x);
    EXPECT_EQ (same, x);

    // Zero channels do nothing.
    QN::Resampler::resampleParallel<float> (0, nullptr, 4, 48000, nullptr, 8, 96000);

    // 48 -> 96 kHz halves a constant; asking for more than the converter
    // delivers pads with zeros.
    std::vector<float> dc (480, 1.0f), up (2000, -1.0f);
    const float* ind[] = { dc.data() };
    float* outd[] = { up.data() };
    QN::Resampler::resampleParallel<float> (1, ind, 480, 48000, outd, 2000, 96000);
    // 480 inputs span 960 outputs at the doubled rate, so index 480 is the middle, away from the
    // edges.
    EXPECT_NEAR (up[480], 0.5f, 1e-3f);
    // Starts 40 samples past the nominal end at 960; from here the -1 fill must have been replaced
    // by exact zeros.
    for (std::size_t i = 1000; i < 2000; ++i)
        ASSERT_EQ (up[i], 0.0f) << i;
}
