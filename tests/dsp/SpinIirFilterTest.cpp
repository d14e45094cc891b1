/*
 * Tests the in-place IIR filters, single channel and paired, in which init and reset may run on
 * one thread while process runs on another. A flag guards the filter: process returns false and
 * leaves the block alone when the flag is held, rather than waiting. The tests compare impulse
 * responses with a reference table, check that state carries over between blocks and is cleared by
 * init and reset, and finally rebuild the filter under a running audio thread.
 */
#include "ReferenceTable.h"

#include "dsp/FilterDesign.h"
#include "dsp/SpinIirFilter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
/** Exposes the flag so a test can hold it as init does. */
template <typename T>
struct HoldableFilter : SpinIirFilterPair<T>
{
    using SpinIirFilterPair<T>::takeFlagSpinning;
    using SpinIirFilterPair<T>::releaseFlag;
};

// Repeatable noise from a fixed seed, so that separate filters can be compared on identical input.
std::vector<double> noise (std::size_t n)
{
    std::vector<double> v (n);
    std::uint32_t s = 12345;
    for (auto& x : v)
    {
        // Relies on unsigned 32-bit wraparound to keep the sequence going.
        s = s * 1664525u + 1013904223u;
        // Drops the low 8 bits and scales the other 24 to the range from -0.5 up to, but not
        // including, 0.5.
        x = (double) (s >> 8) / (double) (1u << 24) - 0.5;
    }
    return v;
}
} // namespace

TEST (SpinIirFilter, ImpulseResponsesMatchTheReferenceInBothPrecisions)
{
    const auto rows = readReferenceTable ("impulses.csv");
    ASSERT_EQ (rows.size(), 12u);
    for (const auto& r : rows)
    {
        const auto sections = designFilterCascade (0, (int) r[0], (int) r[1], r[2], r[3], r[4], r[5]);
        // The first six columns are the design inputs; the rest of the row is the impulse
        // response, whose length sets the block size.
        const std::size_t n = r.size() - 6;
        std::vector<double> ref (r.begin() + 6, r.end());
        double peak = 0;
        for (double v : ref)
            peak = std::max (peak, std::abs (v));

        SpinIirFilter<double> mono;
        SpinIirFilterPair<double> pair;
        SpinIirFilterPair<float> pairF;
        mono.init (sections);
        pair.init (sections);
        pairF.init (sections);

        std::vector<double> x (n, 0.0), l (n, 0.0), rr (n, 0.0);
        std::vector<float> lf (n, 0.0f), rf (n, 0.0f);
        x[0] = l[0] = 1.0;
        // The filter is linear, so an impulse of -2 must give -2 times the reference. Different
        // inputs left and right also expose swapped channels or shared delay lines.
        rr[0] = -2.0;
        lf[0] = 1.0f;
        rf[0] = 0.5f;
        ASSERT_TRUE (mono.process (x.data(), n));
        ASSERT_TRUE (pair.process (l.data(), rr.data(), n));
        ASSERT_TRUE (pairF.process (lf.data(), rf.data(), n));

        for (std::size_t i = 0; i < n; ++i)
        {
            ASSERT_NEAR (x[i], ref[i], 1e-12 * peak) << "sample " << i;
            ASSERT_NEAR (l[i], ref[i], 1e-12 * peak);
            ASSERT_NEAR (rr[i], -2.0 * ref[i], 2e-12 * peak);
            // Single precision gets a far wider tolerance, scaled like the others by the peak of
            // the response.
            ASSERT_NEAR (lf[i], ref[i], 1e-4 * peak);
            ASSERT_NEAR (rf[i], 0.5 * ref[i], 1e-4 * peak);
        }
    }
}

TEST (SpinIirFilter, BlockSizeDoesNotChangeTheOutput)
{
    const auto sections = designFilterCascade (0, 4, FilterKind::peak, 3000, 1.5, 9, 48000);
    const auto input = noise (3000);
    for (double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (std::size_t block : { 1u, 13u, 64u, 1024u })
        {
            const auto s = designFilterCascade (0, 4, FilterKind::peak, 3000, 1.5, 9, fs);
            SpinIirFilter<double> whole, blocked;
            whole.init (s);
            blocked.init (s);
            auto a = input, b = input;
            whole.process (a.data(), a.size());
            // The last block may be short: 3000 samples in blocks of 13 leave 10 at the end.
            for (std::size_t pos = 0; pos < b.size(); pos += block)
                blocked.process (b.data() + pos, std::min (block, b.size() - pos));
            // Exact equality, so the delay lines must carry over between calls unrounded and the
            // arithmetic must not depend on the block length.
            for (std::size_t i = 0; i < a.size(); ++i)
                ASSERT_EQ (a[i], b[i]) << fs << " Hz, block " << block;
        }
    (void) sections;
}

TEST (SpinIirFilter, LifecycleEdgeCases)
{
    const auto input = noise (256);
    const auto sections = designFilterCascade (0, 2, FilterKind::lowPass, 500, 1, 0, 44100);

    // Never initialised: passes through.
    {
        SpinIirFilter<double> f;
        auto x = input;
        EXPECT_TRUE (f.process (x.data(), x.size()));
        EXPECT_EQ (x, input);
    }

    // Output of a filter with no history; the cases below must reproduce it exactly after their
    // filter has been used.
    SpinIirFilter<double> fresh;
    fresh.init (sections);
    auto expected = input;
    fresh.process (expected.data(), expected.size());

    // init with the same number of sections clears the delay lines.
    {
        SpinIirFilter<double> f;
        f.init (designFilterCascade (0, 2, FilterKind::highPass, 5000, 1, 0, 44100));
        auto warm = input;
        // Fills the delay lines with another filter's history, which would alter the next output
        // if init kept it.
        f.process (warm.data(), warm.size());
        f.init (sections);
        EXPECT_EQ (f.getNumSections(), 1u);
        auto x = input;
        f.process (x.data(), x.size());
        EXPECT_EQ (x, expected);
    }

    // reset keeps the coefficients and starts from silence.
    {
        SpinIirFilter<double> f;
        f.init (sections);
        auto warm = input;
        f.process (warm.data(), warm.size());
        f.reset();
        auto x = input;
        f.process (x.data(), x.size());
        EXPECT_EQ (x, expected);
    }

    // A held flag: the block is left untouched, the call returns at once.
    {
        HoldableFilter<float> f;
        f.init (sections);
        std::vector<float> l (64, 1.0f), r (64, -1.0f);
        // Must come after init, which takes the same flag and would spin forever here.
        f.takeFlagSpinning();
        // This thread holds the flag itself, so a process that waited for it would never return.
        EXPECT_FALSE (f.process (l.data(), r.data(), 64));
        for (std::size_t i = 0; i < 64; ++i)
        {
            EXPECT_EQ (l[i], 1.0f);
            EXPECT_EQ (r[i], -1.0f);
        }
        f.releaseFlag();
        EXPECT_TRUE (f.process (l.data(), r.data(), 64));
        EXPECT_NE (l[0], 1.0f);
    }

    // Changing the number of sections.
    {
        SpinIirFilter<double> f;
        // Order 5 needs three sections; going down to one must leave nothing of the other two in
        // the output.
        f.init (designFilterCascade (0, 5, FilterKind::lowPass, 500, 1, 0, 44100));
        EXPECT_EQ (f.getNumSections(), 3u);
        f.init (sections);
        EXPECT_EQ (f.getNumSections(), 1u);
        auto x = input;
        f.process (x.data(), x.size());
        EXPECT_EQ (x, expected);
    }
}

TEST (SpinIirFilter, RebuildingWhileTheAudioThreadRunsNeverBlocksIt)
{
    SpinIirFilterPair<double> filter;
    filter.init (designFilterCascade (0, 2, FilterKind::lowPass, 1000, 1, 0, 48000));
    std::atomic<bool> stop { false };
    std::atomic<long> processed { 0 }, skipped { 0 };

    std::thread audio ([&] {
        // Never refilled: process works in place, so each block filters the previous block's
        // output.
        std::vector<double> l (256, 0.1), r (256, -0.1);
        while (! stop.load())
        {
            (filter.process (l.data(), r.data(), l.size()) ? processed : skipped).fetch_add (1);
            // A mix of old and new coefficients or delay lines could make the output blow up.
            // isfinite is needed as well because a NaN passes the comparison with 10.
            for (double v : l)
                if (! std::isfinite (v) || std::abs (v) > 10)
                    std::abort();
        }
    });

    // Keep rebuilding until the audio thread has run a good number of blocks
    // against it.
    for (int i = 0; i < 2000 || processed.load() + skipped.load() < 500; ++i)
    {
        // The order cycles through 2, 4 and 6, so each rebuild also changes the number of
        // sections.
        filter.init (designFilterCascade (0, 2 + 2 * (i % 3), FilterKind::lowPass, 500.0 + i, 1, 0, 48000));
        filter.reset();
    }
    stop = true;
    // Joined before the counters are read for the last time and before filter goes out of scope.
    audio.join();
    EXPECT_GT (processed.load() + skipped.load(), 0);
}
