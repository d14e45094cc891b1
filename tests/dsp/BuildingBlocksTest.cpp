/*
 * Checks the small DSP parts against plain arithmetic: millisecond conversion, scratch memory,
 * ramps and the gains built on them, crossfading, multiply-add and vector loops. The glide tests
 * share one closed-form reference, and two of them run over combinations of sample rate and block
 * size, so a ramp must give the same samples however the signal is cut up. The last two tests run
 * processing calls with an allocation counter open; setup that may allocate has to come before
 * that counter. Scratch tests compare offsets with the value found on entry, not with zero.
 */
#include "AllocationCounter.h"

#include "dsp/LinearRamp.h"
#include "dsp/MsToSamples.h"
#include "dsp/RealtimeValuePair.h"
#include "dsp/ScratchArena.h"
#include "dsp/SmoothedGain.h"
#include "dsp/SmoothedValue.h"
#include "dsp/SpinIirFilter.h"
#include "dsp/FilterDesign.h"
#include "dsp/VectorOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <cstdint>
#include <vector>

namespace
{
const double sampleRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
// 441 equals the 10 ms ramp length at 44100 Hz, so there a block ends exactly where the glide
// does; 1 and 7 cut the glide into many pieces.
const std::uint64_t blockSizes[] = { 1, 7, 64, 441, 1024 };

/** What a linear glide from `from` to `to` over `length` samples should
    produce, sample by sample, followed by the target. */
std::vector<double> idealGlide (double from, double to, std::uint64_t length, std::size_t total)
{
    // Prefilling with the target covers a length of 0 and everything from the last ramp sample on.
    std::vector<double> v (total, to);
    // k starts at 1 because the first output is already one step along. From 0.5 to -1 over 4
    // samples gives 0.125, -0.25, -0.625, then -1 from the prefill.
    for (std::uint64_t k = 1; k < length && k <= total; ++k)
        v[k - 1] = from + (to - from) * static_cast<double> (k) / static_cast<double> (length);
    return v;
}
} // namespace

TEST (MsToSamples, TruncatesAndRejectsNonPositiveRates)
{
    struct Case { double ms, fs; std::uint64_t expected; };
    // 25 ms at 44100 Hz is 1102.5 samples and 10 ms at 22050.5 Hz is 220.505; both drop the
    // fraction. A zero or negative rate yields 0.
    const Case cases[] = {
        { 10, 44100, 441 }, { 10, 48000, 480 }, { 25, 44100, 1102 }, { 50, 96000, 4800 },
        { 10, 22050.5, 220 }, { 10, 0, 0 }, { 10, -48000, 0 }, { 0, 48000, 0 }, { 10, 705600, 7056 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (msToSamples (c.ms, c.fs), c.expected) << c.ms << " ms at " << c.fs;
}

//==============================================================================
TEST (ScratchArena, RoundsRequestsTo64BytesAndRestoresOffsetInReverseOrder)
{
    auto& arena = ScratchArena::forThisThread();
    const auto base = arena.getOffset();

    auto* a = arena.take<float> (1);
    auto* b = arena.take<double> (1);
    auto* c = arena.take<double> (9);    // 72 bytes -> 128
    auto* d = arena.take<float> (16);    // exactly 64

    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (a) % 64, 0u);
    EXPECT_EQ (reinterpret_cast<const std::byte*> (b) - reinterpret_cast<const std::byte*> (a), 64);
    EXPECT_EQ (reinterpret_cast<const std::byte*> (c) - reinterpret_cast<const std::byte*> (b), 64);
    EXPECT_EQ (reinterpret_cast<const std::byte*> (d) - reinterpret_cast<const std::byte*> (c), 128);
    EXPECT_EQ (arena.getOffset(), base + 64 + 64 + 128 + 64);

    // Returns go in reverse order of the takes and name the same type and count, from which the
    // size is worked out: 64 + 128 bytes come off the 320 taken, leaving 128.
    arena.giveBack<float> (16);
    arena.giveBack<double> (9);
    EXPECT_EQ (arena.getOffset(), base + 128);
    arena.giveBack<double> (1);
    arena.giveBack<float> (1);
    EXPECT_EQ (arena.getOffset(), base);

    {
        ScratchBuffer<double> buffer (1024);
        EXPECT_EQ (arena.getOffset(), base + 2 * 8192);
        EXPECT_EQ (buffer[1] - buffer[0], 1024);
        {
            ScratchBuffer mono (3);   // float form: 2 x 64 bytes
            EXPECT_EQ (arena.getOffset(), base + 2 * 8192 + 128);
        }
        EXPECT_EQ (arena.getOffset(), base + 2 * 8192);
    }
    EXPECT_EQ (arena.getOffset(), base);
}

TEST (ScratchArena, EachThreadHasItsOwnBlock)
{
    const auto* mine = ScratchArena::forThisThread().getBlock();
    const std::byte* theirs = nullptr;
    // The join below makes the write to theirs visible here; the address is then compared, never
    // dereferenced.
    std::thread t ([&] { theirs = ScratchArena::forThisThread().getBlock(); });
    t.join();
    EXPECT_NE (mine, theirs);
}

TEST (ScratchArena, RequestBeyondTheBlockIsServedFromTheHeapNotOverrun)
{
    auto& arena = ScratchArena::forThisThread();
    const auto base = arena.getOffset();
    const std::size_t floats = ScratchArena::blockSize / sizeof (float);

    {
        // Leaves 64 floats, or 256 bytes, of the block at most, while the next request needs 4096.
        ScratchVector<float> most (floats - 64);   // fits
        ScratchVector<float> tooMuch (1024);        // does not
        const auto* blockEnd = arena.getBlock() + ScratchArena::blockSize;
        const auto* p = reinterpret_cast<const std::byte*> (tooMuch.get());
        // The 4096 bytes must lie wholly below or wholly above the block; a partial overlap fails
        // both halves of the test.
        EXPECT_TRUE (p + 4096 <= arena.getBlock() || p >= blockEnd);
        for (std::size_t i = 0; i < 1024; ++i)
            tooMuch[i] = 1.0f;
        most[floats - 65] = 2.0f;
    }
    EXPECT_EQ (arena.getOffset(), base);
}

//==============================================================================
TEST (LinearRamp, EdgeCases)
{
    // Length 0 jumps.
    {
        LinearRamp<double> r (0.0);
        r.setTarget (3.0, 0);
        EXPECT_EQ (r.current, 3.0);
        double out[4];
        r.fill (out, 4);
        for (double v : out)
            EXPECT_EQ (v, 3.0);
    }
    // Same target while running: keeps step and remaining count.
    {
        LinearRamp<double> r (0.0);
        r.setTarget (1.0, 10);
        double out[3];
        r.fill (out, 3);
        // After 3 of 10 samples, 7 remain; a repeated target returns false and ignores the new
        // length of 100, so a caller can repeat it without stretching the glide.
        const auto step = r.step;
        EXPECT_FALSE (r.setTarget (1.0, 100));
        EXPECT_EQ (r.remaining, 7u);
        EXPECT_EQ (r.step, step);
    }
    // New target half-way restarts from the present value over the new length.
    {
        LinearRamp<double> r (0.0);
        r.setTarget (1.0, 10);
        double first[5];
        r.fill (first, 5);
        EXPECT_DOUBLE_EQ (first[4], 0.5);
        // The ramp stands at 0.5 here, so the new step is -1.5 / 4 = -0.375 and the fourth sample
        // is the target.
        r.setTarget (-1.0, 4);
        double out[6];
        r.fill (out, 6);
        const auto ideal = idealGlide (0.5, -1.0, 4, 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR (out[i], ideal[(std::size_t) i], 1e-12);
        EXPECT_EQ (out[3], -1.0);   // last sample of a ramp is exactly the target
    }
    // Length 1 reaches the target on the first sample.
    {
        LinearRamp<float> r (0.0f);
        r.setTarget (5.0f, 1);
        float out[3];
        r.fill (out, 3);
        EXPECT_EQ (out[0], 5.0f);
        EXPECT_EQ (out[2], 5.0f);
        EXPECT_FALSE (r.isRunning());
    }
    // A NaN target counts as new.
    {
        LinearRamp<double> r (0.0);
        r.setTarget (std::nan (""), 0);
        // NaN compares unequal to everything, itself included, so a ramp resting on NaN still
        // accepts the next target and recovers from it.
        EXPECT_TRUE (r.setTarget (1.0, 0));
        EXPECT_EQ (r.current, 1.0);
    }
    // skip(1) with one sample left returns the target and rests.
    {
        LinearRamp<double> r (0.0);
        r.setTarget (2.0, 1);
        EXPECT_EQ (r.skip (1), 2.0);
        EXPECT_EQ (r.remaining, 0u);
    }
    // skip(n) with n - 1 >= remaining after the first step ends the ramp.
    {
        LinearRamp<float> r (0.0f);
        r.setTarget (1.0f, 4);
        // skip returns the first value of the stretch it passes over, here 1 / 4, while current
        // moves on to the last one. A second skip at rest returns the target.
        EXPECT_FLOAT_EQ (r.skip (4), 0.25f);
        EXPECT_EQ (r.remaining, 0u);
        EXPECT_EQ (r.current, 1.0f);
        EXPECT_EQ (r.skip (4), 1.0f);
    }
    // fill over fewer samples leaves current at the last value written.
    {
        LinearRamp<float> r (0.0f);
        r.setTarget (1.0f, 8);
        float out[3];
        r.fill (out, 3);
        // Keeping current equal to the last output lets the next fill continue with no jump; 3 of
        // 8 samples are used, so 5 remain.
        EXPECT_EQ (r.current, out[2]);
        EXPECT_EQ (r.remaining, 5u);
    }
}

TEST (LinearRamp, FillAndSkipFollowTheIdealGlideAtEveryRateAndBlockSize)
{
    for (double fs : sampleRates)
        for (auto block : blockSizes)
        {
            const auto length = msToSamples (10, fs);
            // The tail past the glide covers blocks at rest, and the extra 5 can leave a short
            // last block: at 44100 Hz with blocks of 1024 the total is 3518, so the last one has
            // 446 samples.
            const std::size_t total = (std::size_t) length + 3 * (std::size_t) block + 5;
            const auto ideal = idealGlide (0.25, 1.0, length, total);

            LinearRamp<double> filled (0.25), skipped (0.25);
            filled.setTarget (1.0, length);
            skipped.setTarget (1.0, length);
            std::vector<double> out (total);
            for (std::size_t pos = 0; pos < total; pos += block)
            {
                const auto n = std::min<std::size_t> (block, total - pos);
                filled.fill (out.data() + pos, n);
                const double first = skipped.skip (n);
                ASSERT_NEAR (first, ideal[pos], 1e-9) << fs << " Hz, block " << block << ", at " << pos;
            }
            for (std::size_t i = 0; i < total; ++i)
                ASSERT_NEAR (out[i], ideal[i], 1e-9) << fs << " Hz, block " << block << ", sample " << i;
            // The last glide sample is compared exactly: a running sum of steps could miss 1.0 by
            // rounding, so the ramp must land on the target itself.
            EXPECT_EQ (out[(std::size_t) length - 1], 1.0);
            EXPECT_FALSE (filled.isRunning());
            EXPECT_FALSE (skipped.isRunning());
        }
}

//==============================================================================
TEST (SmoothedGain, PublishedTargetGlidesOverTheRecordLength)
{
    for (double fs : sampleRates)
        for (auto block : blockSizes)
        {
            SmoothedGain gain (1.0f);
            const auto length = msToSamples (10, fs);
            gain.setTarget (0.5f, length);

            const std::size_t total = (std::size_t) length + 2 * (std::size_t) block;
            const auto ideal = idealGlide (1.0, 0.5, length, total);
            // With a constant 1 on the left, the output is the gain curve itself. The right
            // channel is -2 times that, which also doubles the tolerance.
            std::vector<float> left (total, 1.0f), right (total, -2.0f);
            for (std::size_t pos = 0; pos < total; pos += block)
            {
                float* ch[2] = { left.data() + pos, right.data() + pos };
                gain.process (ch, std::min<std::size_t> (block, total - pos));
            }
            for (std::size_t i = 0; i < total; ++i)
            {
                ASSERT_NEAR (left[i], ideal[i], 1e-5) << fs << " Hz, block " << block << ", sample " << i;
                ASSERT_NEAR (right[i], -2.0 * ideal[i], 2e-5);
            }

            gain.setTarget (2.0f, length);
            // snap comes after setTarget and skips the glide; without it the first sample at 44100
            // Hz would be 0.5 + 1.5 / 441, about 0.5034, instead of 2.
            gain.snap();
            float one = 1.0f, two = 1.0f;
            float* ch[2] = { &one, &two };
            gain.process (ch, 1);
            EXPECT_EQ (one, 2.0f);
        }
}

TEST (SmoothedValue, GainOnOneAndTwoChannels)
{
    SmoothedValue v (0.0);
    v.setTarget (1.0, 4);
    double mono[6] = { 1, 1, 1, 1, 1, 1 };
    v.applyGainMono (mono, 6);
    const double expected[] = { 0.25, 0.5, 0.75, 1, 1, 1 };
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ (mono[i], expected[i]);

    v.setTarget (3.0, 0);
    double l[2] = { 1, 2 }, r[2] = { -1, 4 };
    double* ch[2] = { l, r };
    v.applyGainStereo (ch, 2);
    EXPECT_EQ (l[1], 6.0);
    EXPECT_EQ (r[0], -3.0);
}

TEST (RealtimeValuePair, BothValuesGlideTogether)
{
    RealtimeValuePair pair (1.0, 0.0);
    // One length drives both ramps: over 2 samples the first runs 0.5, 0 and the second 0.5, 1,
    // then both hold.
    pair.setTargets (0.0, 1.0, 2);
    double a[3], b[3];
    pair.fill (a, b, 3);
    EXPECT_DOUBLE_EQ (a[0], 0.5);
    EXPECT_DOUBLE_EQ (b[0], 0.5);
    EXPECT_EQ (a[1], 0.0);
    EXPECT_EQ (b[2], 1.0);

    pair.setTargets (7.0, 8.0, 100);
    pair.snap();
    EXPECT_EQ (pair.firstRamp.current, 7.0);
    EXPECT_EQ (pair.secondRamp.current, 8.0);
}

//==============================================================================
TEST (PowerCrossfade, AtRestPassesOneSideExactlyAndFadesBetween)
{
    const std::size_t n = 16;
    std::vector<double> dry (n), wet (n), out (n);
    for (std::size_t i = 0; i < n; ++i)
    {
        dry[i] = std::sin (0.3 * (double) i);
        wet[i] = 0.1 * (double) i - 0.7;
    }

    SmoothedValue power (1.0);
    // With a weight of 1, dry + g * (wet - dry) can round in the last bits, hence the near-exact
    // comparison here; the dry side further down is compared exactly.
    PowerCrossfade::processMono (power, dry.data(), wet.data(), out.data(), n);
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_DOUBLE_EQ (out[i], wet[i]);

    power.setTarget (0.0, 8);
    auto inPlace = wet;   // out may be the wet vector itself
    PowerCrossfade::processMono (power, dry.data(), inPlace.data(), inPlace.data(), n);
    // The weight falls by 0.125 per sample and reaches 0 at index 7, so from index 8 on the output
    // has to be exactly the dry signal.
    const auto g = idealGlide (1.0, 0.0, 8, n);
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_NEAR (inPlace[i], dry[i] + g[i] * (wet[i] - dry[i]), 1e-12);
    for (std::size_t i = 8; i < n; ++i)
        EXPECT_EQ (inPlace[i], dry[i]);

    // Stereo, at rest at 0, out is the dry buffer itself.
    auto dryL = dry, dryR = wet;
    // The second channel swaps the two signals, so a routine that mixed up channels or sides would
    // give the wrong one.
    const double* d[2] = { dryL.data(), dryR.data() };
    const double* w[2] = { wet.data(), dry.data() };
    double* o[2] = { dryL.data(), dryR.data() };
    PowerCrossfade::processStereo (power, d, w, o, n);
    for (std::size_t i = 0; i < n; ++i)
    {
        EXPECT_EQ (dryL[i], dry[i]);
        EXPECT_EQ (dryR[i], wet[i]);
    }
}

TEST (MultiplyAdd, EveryAliasingGivesZPlusXTimesY)
{
    const std::size_t n = 37;
    std::vector<double> z (n), x (n), y (n), expected (n);
    for (std::size_t i = 0; i < n; ++i)
    {
        z[i] = 0.5 * (double) i;
        x[i] = std::cos ((double) i);
        y[i] = 2.0 - 0.1 * (double) i;
        expected[i] = z[i] + x[i] * y[i];
    }
    enum Target { separate, intoZ, intoX, intoY };
    for (auto target : { separate, intoZ, intoX, intoY })
    {
        auto zz = z, xx = x, yy = y;
        std::vector<double> sep (n);
        // Writing over an input works only if each element's inputs are read before its result is
        // stored; expected was computed beforehand from the untouched vectors.
        double* out = target == intoZ ? zz.data() : target == intoX ? xx.data() : target == intoY ? yy.data() : sep.data();
        multiplyAdd (zz.data(), xx.data(), yy.data(), out, n);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_NEAR (out[i], expected[i], 1e-12) << "case " << target << " index " << i;
    }
}

TEST (VectorOps, MatchPlainLoopsForAwkwardLengths)
{
    // Odd lengths leave a remainder for any even vector width, so the leftover elements are
    // exercised too, while 1024 divides evenly by the usual powers of two.
    for (std::size_t n : { 1u, 3u, 17u, 1024u, 1031u })
    {
        std::vector<float> a (n), b (n), out (n);
        std::vector<double> ad (n), bd (n), outd (n);
        for (std::size_t i = 0; i < n; ++i)
        {
            a[i] = std::sin (0.37f * (float) i) * 3.0f;
            // b stays between 0.5 and 2.5, which keeps the divisions below away from zero.
            b[i] = 1.5f + std::cos (0.11f * (float) i);
            ad[i] = a[i];
            bd[i] = b[i];
        }
        vecops::subtract (a.data(), b.data(), out.data(), n);
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ (out[i], a[i] - b[i]);
        vecops::divide (ad.data(), bd.data(), outd.data(), n);
        for (std::size_t i = 0; i < n; ++i) ASSERT_DOUBLE_EQ (outd[i], ad[i] / bd[i]);
        vecops::subtractFromConstant (1.0, ad.data(), outd.data(), n);
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ (outd[i], 1.0 - ad[i]);
        vecops::convert (a.data(), outd.data(), n);
        vecops::convert (outd.data(), out.data(), n);
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ (out[i], a[i]);
        std::vector<std::int32_t> ints (n);
        // Values between -3 and 3 of both signs show that conversion cuts toward zero, as the cast
        // does: -2.7 becomes -2.
        vecops::convertTruncated (ad.data(), ints.data(), n);
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ (ints[i], (std::int32_t) ad[i]);

        float peak = 0.0f, lowest = a[0];
        for (std::size_t i = 0; i < n; ++i) { peak = std::max (peak, std::abs (a[i])); lowest = std::min (lowest, a[i]); }
        EXPECT_EQ (vecops::maxAbs (a.data(), n), peak);
        EXPECT_EQ (vecops::min (a.data(), n), lowest);

        vecops::flip (ad.data(), outd.data(), n);
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ (outd[i], ad[n - 1 - i]);

        // A non-zero start shows that products are added to the accumulator and do not replace it.
        std::vector<std::complex<float>> x (n), y (n), acc (n, { 1.0f, -1.0f });
        for (std::size_t i = 0; i < n; ++i) { x[i] = { a[i], b[i] }; y[i] = { b[i], -a[i] }; }
        vecops::addProduct (x.data(), y.data(), acc.data(), n);
        for (std::size_t i = 0; i < n; ++i)
        {
            const auto e = std::complex<float> (1.0f, -1.0f) + x[i] * y[i];
            ASSERT_NEAR (acc[i].real(), e.real(), 1e-5f);
            ASSERT_NEAR (acc[i].imag(), e.imag(), 1e-5f);
        }
    }
}

//==============================================================================
TEST (AudioPath, ProcessingAllocatesNothingAfterPreparation)
{
    const std::size_t n = 1024;
    SmoothedGain gain (1.0f);
    SmoothedValue value (1.0);
    SmoothedValue power (1.0);
    RealtimeValuePair pair (0.0, 1.0);
    SpinIirFilterPair<double> pairFilter;
    SpinIirFilter<float> monoFilter;
    pairFilter.init (designFilterCascade (0, 4, FilterKind::lowPass, 1000.0, 1.0, 0.0, 48000.0));
    monoFilter.init (designFilterCascade (0, 3, FilterKind::highPass, 40.0, 1.0, 0.0, 48000.0));

    std::vector<float> fl (n, 0.5f), fr (n, 0.25f);
    std::vector<double> dl (n, 0.5), dr (n, -0.5), dryL (n, 0.1), dryR (n, 0.2), p1 (n), p2 (n);
    float* fch[2] = { fl.data(), fr.data() };
    double* dch[2] = { dl.data(), dr.data() };
    const double* dry[2] = { dryL.data(), dryR.data() };

    gain.setTarget (0.3f, 480);
    value.setTarget (2.0, 480);
    power.setTarget (0.0, 480);
    pair.setTargets (1.0, 0.0, 480);

    ScratchArena::forThisThread();   // the thread's arena exists before its first audio block

    AllocationCounter counter;
    // The 480-sample glides end inside the first 1024-sample block, so the four passes cover both
    // moving and resting ramps. Sample values are not checked, just the allocation count.
    for (int block = 0; block < 4; ++block)
    {
        gain.process (fch, n);
        value.applyGainStereo (dch, n);
        value.applyGainMono (dl.data(), n);
        PowerCrossfade::processStereo (power, dry, dch, dch, n);
        PowerCrossfade::processMono (power, dryL.data(), dl.data(), dl.data(), n);
        pair.fill (p1.data(), p2.data(), n);
        pairFilter.process (dch, n);
        monoFilter.process (fl.data(), n);
        // Taking scratch memory is part of the counted work: it must come from the thread's arena,
        // which was created before the counter opened.
        ScratchBuffer<double> scratch (n);
        multiplyAdd (dryL.data(), scratch[0], scratch[1], scratch[0], n);
    }
    EXPECT_EQ (counter.count(), 0u);
}

TEST (AudioPath, SettingTargetsBetweenBlocksAllocatesNothing)
{
    // A host may apply automation on the audio thread, between two blocks:
    // the new targets are handed over without allocating (or locking).
    const std::size_t n = 256;
    SmoothedGain gain (1.0f);
    SmoothedValue value (1.0);
    RealtimeValuePair pair (0.0, 1.0);
    std::vector<float> fl (n, 0.5f), fr (n, 0.25f);
    std::vector<double> dl (n, 0.5), dr (n, -0.5), p1 (n), p2 (n);
    float* fch[2] = { fl.data(), fr.data() };
    double* dch[2] = { dl.data(), dr.data() };
    ScratchArena::forThisThread();

    AllocationCounter counter;
    for (int block = 0; block < 64; ++block)   // more sets than the hand-over keeps records
    {
        // The modulo gives the gain a different target on consecutive blocks, so a repeated target
        // cannot short-cut the hand-over. 48 samples fit in a block of 256, so the glide finishes
        // before the next set.
        gain.setTarget (0.1f * (float) (block % 7), 48);
        value.setTarget (0.2 * (block % 5), 48);
        pair.setTargets (0.01 * block, 1.0 - 0.01 * block, 48);
        gain.process (fch, n);
        value.applyGainStereo (dch, n);
        pair.fill (p1.data(), p2.data(), n);
    }
    EXPECT_EQ (counter.count(), 0u);
}
