#include "board/dsp/ImpulseLoading.h"
#include "board/dsp/MixWithRamp.h"
#include "board/dsp/ReverbUnit.h"
#include "board/dsp/ToneFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "resources/impulses/Impulses.h"

namespace
{
const double pi = 3.14159265358979323846;

// The board's tone tilt for knob v (0..1): gain 1.5 - v at 0 Hz, 2v at the
// Nyquist frequency, crossing over around 1 kHz.
BiquadCoefficients toneDesign (double v, double fs)
{
    const float b = 1.0f - static_cast<float> (v) * 0.6666667f;
    const float hi = (1.0f - b) * 3.0f, lo = b * 1.5f;
    const double d = std::tan (pi * 1000.0 / fs), e = 1.0 / (d + 1.0);
    return { hi * e + e * d * lo, e * d * lo - hi * e, 0.0, 1.0, (d - 1.0) * e, 0.0 };
}

// Steady-state gain at 0 Hz and at the Nyquist frequency, measured by feeding
// a constant and an alternating signal through the filter.
std::pair<float, float> edgeGains (ToneFilter& f)
{
    std::vector<float> dc (2000, 1.0f), alt (2000);
    for (std::size_t i = 0; i < alt.size(); ++i)
        alt[i] = (i % 2 == 0) ? 1.0f : -1.0f;
    auto dc2 = dc, alt2 = alt;
    f.reset();
    float* a[] = { dc.data(), dc2.data() };
    f.process (a, dc.size());
    f.reset();
    float* b[] = { alt.data(), alt2.data() };
    f.process (b, alt.size());
    return { dc.back(), std::abs (alt.back()) };
}

TEST (ToneFilter, KnobPositionsGiveTheirEdgeGains)
{
    struct Case { double v; float dc, nyquist; };
    for (double fs : { 44100.0, 48000.0 })
        for (auto c : { Case { 0.0, 1.5f, 0.0f }, Case { 0.5, 1.0f, 1.0f }, Case { 1.0, 0.5f, 2.0f } })
        {
            ToneFilter f (fs);
            f.setSections ({ toneDesign (c.v, fs) }, 2205);
            const auto [dc, ny] = edgeGains (f);
            EXPECT_NEAR (dc, c.dc, 1e-4f) << "fs " << fs << " v " << c.v;
            EXPECT_NEAR (ny, c.nyquist, 1e-4f) << "fs " << fs << " v " << c.v;
        }
}

TEST (ToneFilter, MiddlePositionPassesTheSignalUnchanged)
{
    ToneFilter f (48000);
    f.setSections ({ toneDesign (0.5, 48000) }, 0);
    std::vector<float> l (1000), r (1000);
    for (std::size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = static_cast<float> (std::sin (0.05 * static_cast<double> (i)) + 0.3 * std::sin (2.9 * static_cast<double> (i)));
    const auto in = l;
    float* ch[] = { l.data(), r.data() };
    f.process (ch, l.size());
    for (std::size_t i = 0; i < l.size(); ++i)
        ASSERT_NEAR (l[i], in[i], 2e-6f) << i;
}

// The first design of an empty filter is exact from the first sample; a new
// design with the same section count glides there over exactly L samples of
// blocks, whatever the block sizes, sample by sample also within a block (one
// longer than the glide too: coefficients that moved once per block would
// step there, and a section's states make such a step a click); the same design
// twice starts no glide.
TEST (ToneFilter, GlidesToANewDesignOverTheRampLength)
{
    const double fs = 48000;
    const std::uint64_t L = 2400;
    for (std::size_t block : { 1u, 64u, 1000u, 4096u })
    {
        ToneFilter f (fs);
        f.setSections ({ BiquadCoefficients { 2.0, 0, 0, 1, 0, 0 } }, L);
        std::vector<float> l (block, 1.0f), r (block, 1.0f);
        float* ch[] = { l.data(), r.data() };
        f.process (ch, block);
        EXPECT_FLOAT_EQ (l[0], 2.0f);

        f.setSections ({ BiquadCoefficients { 4.0, 0, 0, 1, 0, 0 } }, L);
        f.setSections ({ BiquadCoefficients { 4.0, 0, 0, 1, 0, 0 } }, L); // no new glide
        // A gain-only section: the output of a constant 1 is the gain r0^2, r0 gliding
        // linearly from sqrt(2) to 2, one step per sample, the target on the L-th sample.
        // Within a few samples' worth of the glide of that (the float ramp's rounding over
        // L steps), and never moving by more than two samples' worth from one sample to
        // the next: a glide that moved once per block misses by up to a block's share of it
        // and jumps by as much at the block's start.
        const double sampleStep = 2.0 * 2.0 * (2.0 - std::sqrt (2.0)) / (double) L; // largest d(r0^2) per sample
        std::uint64_t done = 0;
        double worst = 0.0, largestMove = 0.0;
        float last = 2.0f;
        while (done < L + block)
        {
            std::fill (l.begin(), l.end(), 1.0f);
            f.process (ch, block);
            for (std::size_t i = 0; i < block; ++i)
            {
                const auto t = done + i + 1;
                const double r0 = t >= L ? 2.0 : std::sqrt (2.0) + (2.0 - std::sqrt (2.0)) * (double) t / (double) L;
                worst = std::max (worst, std::abs ((double) l[i] - r0 * r0));
                largestMove = std::max (largestMove, std::abs ((double) l[i] - (double) last));
                last = l[i];
            }
            done += block;
        }
        EXPECT_LT (worst, 3.0 * sampleStep) << "blocks of " << block;
        EXPECT_LT (largestMove, 2.0 * sampleStep) << "blocks of " << block;
        EXPECT_FLOAT_EQ (l[block - 1], 4.0f) << block;
    }
}

TEST (MixWithRamp, MovesLinearlyFromTheFirstBlockToTheSecond)
{
    const std::uint64_t n = 100;
    std::vector<float> a0 (n, 1.0f), a1 (n, -1.0f), b0 (n, 3.0f), b1 (n, 5.0f), o0 (n), o1 (n);
    const float* a[] = { a0.data(), a1.data() };
    const float* b[] = { b0.data(), b1.data() };
    float* o[] = { o0.data(), o1.data() };

    LinearRamp<float> atZero (0.0f), atOne (1.0f), rising (0.0f);
    mixWithRamp (atZero, a, b, o, n);
    EXPECT_EQ (o0, a0);
    mixWithRamp (atOne, a, b, o, n);
    EXPECT_EQ (o1, b1);

    rising.setTarget (1.0f, 50);
    float* inPlace[] = { a0.data(), a1.data() };
    mixWithRamp (rising, a, b, inPlace, n); // output aliases a
    for (std::size_t i = 0; i < n; ++i)
    {
        const float g = i < 49 ? static_cast<float> (i + 1) / 50.0f : 1.0f;
        ASSERT_NEAR (a0[i], 1.0f + 2.0f * g, 1e-5f) << i;
        ASSERT_NEAR (a1[i], -1.0f + 6.0f * g, 1e-5f) << i;
    }
}

// Switched on, the send moves from its dry copy to the convolved signal over
// the ramp; switched off it moves back, and after the fade the convolver is
// cleared and stops running.
TEST (ReverbUnit, SwitchCrossfadesBetweenDryAndConvolvedSend)
{
    ReverbUnit unit;
    const float two = 2.0f;
    unit.getConvolver().load_IR (&two, 1);
    const std::uint64_t ramp = 480, n = 2048;

    std::vector<float> l (n, 1.0f), r (n, 1.0f);
    float* ch[] = { l.data(), r.data() };
    unit.process (ch, n);
    for (auto v : l)
        ASSERT_EQ (v, 1.0f); // off: the dry copy

    unit.setActive (true, ramp);
    std::fill (l.begin(), l.end(), 1.0f);
    std::fill (r.begin(), r.end(), 1.0f);
    unit.process (ch, n);
    for (std::size_t i = 64; i < n; ++i)
    {
        // Dry 1, convolved 2 (one block late; silent before).
        const float g = i < ramp - 1 ? static_cast<float> (i + 1) / ramp : 1.0f;
        ASSERT_NEAR (l[i], 1.0f + g, 1e-5f) << i;
    }

    unit.setActive (false, ramp);
    std::fill (l.begin(), l.end(), 1.0f);
    std::fill (r.begin(), r.end(), 1.0f);
    unit.process (ch, n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const float g = i < ramp - 1 ? 1.0f - static_cast<float> (i + 1) / ramp : 0.0f;
        ASSERT_NEAR (l[i], 1.0f + g, 1e-5f) << i;
    }

    // Back on with silence: nothing of the earlier input remains.
    unit.setActive (true, 0);
    std::fill (l.begin(), l.end(), 0.0f);
    std::fill (r.begin(), r.end(), 0.0f);
    unit.process (ch, n);
    for (auto v : l)
        ASSERT_EQ (v, 0.0f);
}

// After a fade-out at 192 kHz in 32-sample blocks the convolver's running state (megabytes)
// is silenced over many blocks, each zeroing its share; a switch-on that comes meanwhile
// leaves the send dry until that is done, then fades in from a silent convolver.
TEST (ReverbUnit, SwitchOffSilencesTheConvolverOverManyBlocks)
{
    ReverbUnit unit;
    unit.loadBuiltInImpulse (192000.0);
    const std::uint64_t n = 32, ramp = 1920;
    std::vector<float> l (n), r (n);
    float* ch[] = { l.data(), r.data() };
    std::mt19937 random (4);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    auto noiseBlock = [&] {
        for (std::size_t i = 0; i < n; ++i)
            l[i] = r[i] = noise (random);
    };
    auto onThenOff = [&] {
        unit.setActive (true, ramp);
        for (int b = 0; b < 4000; ++b)
        {
            noiseBlock();
            unit.process (ch, n);
        }
        unit.setActive (false, ramp);
        for (std::uint64_t done = 0; done < ramp; done += n)
        {
            noiseBlock();
            unit.process (ch, n);
        }
    };

    // Switched on again at once: the send stays the dry copy while the clearing goes on.
    onThenOff();
    ASSERT_TRUE (unit.getConvolver().isClearing());
    unit.setActive (true, ramp);
    int clearingBlocks = 0;
    while (unit.getConvolver().isClearing())
    {
        noiseBlock();
        const std::vector<float> dry (l);
        unit.process (ch, n);
        ++clearingBlocks;
        if (unit.getConvolver().isClearing()) // (the block that ends it starts the fade)
        {
            for (std::size_t i = 0; i < n; ++i)
                ASSERT_EQ (l[i], dry[i]) << "block " << clearingBlocks;
        }
        ASSERT_LT (clearingBlocks, 100000);
    }
    // The state is over 8 MB; each 32-sample block clears 64 KiB of it.
    EXPECT_GT (clearingBlocks, 100);

    // Fed silence from the switch-on: nothing of the earlier input ever comes back.
    onThenOff();
    unit.setActive (true, ramp);
    std::fill (l.begin(), l.end(), 0.0f);
    std::fill (r.begin(), r.end(), 0.0f);
    for (int b = 0; b < 2000; ++b)
    {
        unit.process (ch, n);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ (l[i], 0.0f) << "block " << b;
    }
}

TEST (ReverbUnit, BuiltInResponseIsRescaledToTheRate)
{
    for (double fs : { 48000.0, 96000.0, 44100.0 })
    {
        ReverbUnit unit;
        unit.loadBuiltInImpulse (fs);
        const auto expected = fs == 48000.0 ? 140360u : fs == 96000.0 ? 280720u : 128956u;
        EXPECT_EQ (unit.getConvolver().impulseLength(), expected) << fs;
    }
}
} // namespace

namespace
{
// The cabinets are used at their stored 241 samples at 48 kHz (equal rates
// copy unchanged) and rescaled, rounded to the nearest sample, elsewhere.
TEST (ImpulseLoading, CabinetLengthsFollowTheRate)
{
    const auto same = QN::loadAmpImpulse (QN::Impulses::cabinet[2], 48000, 48000);
    ASSERT_EQ (same.size(), 241u);
    for (std::size_t i = 0; i < same.size(); ++i)
        ASSERT_EQ (same[i], QN::Impulses::cabinet[2][i]);

    struct Case { double fs; std::size_t length; };
    for (auto c : { Case { 44100, 221 }, Case { 96000, 482 }, Case { 8000, 40 }, Case { 384000, 1928 }, Case { 22050, 111 } })
        EXPECT_EQ (QN::loadAmpImpulse (QN::Impulses::cabinet[0], 48000, c.fs).size(), c.length) << c.fs;
    EXPECT_EQ (QN::rescaleSampleCount (140360, 48000, 44100), 128956u);
}
} // namespace
