/*
 * Compares the filter designers with tables of expected coefficients and then probes their edges.
 * Each table row holds the call's arguments followed by the wanted coefficients, so a small row
 * reader and one tolerance-scaled comparison serve the three table tests. The remaining tests need
 * no table: they tie cascades to single sections, check clamping and the identity fallback, and
 * require stable sections for NaN, infinite, zero and negative input.
 */
#include "ReferenceTable.h"

#include "dsp/FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Six columns from at onward are read unchecked in the order b0, b1, b2, a0, a1, a2, so the caller
// must know the row is long enough.
BiquadCoefficients fromRow (const std::vector<double>& row, std::size_t at)
{
    return { row[at], row[at + 1], row[at + 2], row[at + 3], row[at + 4], row[at + 5] };
}

void expectClose (const BiquadCoefficients& got, const BiquadCoefficients& want, double tolerance, const std::string& what)
{
    const double g[] = { got.b0, got.b1, got.b2, got.a0, got.a1, got.a2 };
    const double w[] = { want.b0, want.b1, want.b2, want.a0, want.a1, want.a2 };
    // The tolerance grows with the largest wanted coefficient and never drops below the given
    // value: with a largest value of 2, 1e-12 becomes 2e-12, and with 0.5 it stays 1e-12.
    double scale = 0.0;
    for (double v : w)
        scale = std::max (scale, std::abs (v));
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR (g[i], w[i], tolerance * std::max (1.0, scale)) << what << " coefficient " << i;
}

std::string describe (const std::vector<double>& row, std::size_t args)
{
    std::string s;
    for (std::size_t i = 0; i < args; ++i)
        s += (i ? "," : "") + std::to_string (row[i]);
    return s;
}
} // namespace

TEST (FilterDesign, SectionsMatchTheReferenceFormulas)
{
    const auto rows = readReferenceTable ("sections.csv");
    // A table that failed to load or was cut short would otherwise pass with nothing compared.
    ASSERT_GT (rows.size(), 200u);
    for (const auto& r : rows)
    {
        const auto got = designFilterSection ((int) r[0], (int) r[1], r[2], r[3], r[4], r[5]);
        expectClose (got, fromRow (r, 6), 1e-12, describe (r, 6));
    }
}

TEST (FilterDesign, CascadesMatchTheReferenceInBothModes)
{
    const auto rows = readReferenceTable ("cascades.csv");
    ASSERT_FALSE (rows.empty());
    for (const auto& r : rows)
    {
        const int mode = (int) r[0];
        const auto got = designFilterCascade (mode, (int) r[1], (int) r[2], r[3], r[4], r[5], r[6]);
        // The size is asserted before the loop because k indexes the row too: section k starts at
        // column 8 + 6k, so the second one begins at 14.
        ASSERT_EQ (got.size(), (std::size_t) r[7]) << describe (r, 7);
        for (std::size_t k = 0; k < got.size(); ++k)
            expectClose (got[k], fromRow (r, 8 + 6 * k), mode == 0 ? 1e-12 : 1e-8, describe (r, 7) + " section " + std::to_string (k));
    }
}

TEST (FilterDesign, CompactDesignersMatchTheReference)
{
    const auto rows = readReferenceTable ("compact.csv");
    ASSERT_GT (rows.size(), 80u);
    for (const auto& r : rows)
    {
        const int type = (int) r[0];
        const double f = r[1], g = r[2], p = r[3], fs = r[4];
        BiquadCoefficients got;
        // The two pass kinds take no gain, so column 2 goes unused for them.
        switch (type)
        {
            case 0: got = designPeakSection (f, g, p, fs); break;
            case 1: got = designLowShelfSection (f, g, p, fs); break;
            case 2: got = designHighShelfSection (f, g, p, fs); break;
            case 3: got = designHighPassSection (f, p, fs); break;
            default: got = designLowPassSection (f, p, fs); break;
        }
        expectClose (got, fromRow (r, 5), 1e-12, describe (r, 5));
    }
}

TEST (FilterDesign, WorkedExamples)
{
    // One Butterworth low-pass section.
    const auto cascade = designFilterCascade (0, 2, FilterKind::lowPass, 1000, 1, 0, 48000);
    ASSERT_EQ (cascade.size(), 1u);
    // A Q factor of 1 leaves order 2 at the Butterworth value, 1 / sqrt (2).
    expectClose (cascade[0], designFilterSection (2, FilterKind::lowPass, 1000, 0.70710678118654752, 0, 48000), 1e-15, "butterworth");

    // Order 4 gives Q 1.3066 x qScale and 0.5412: check through the poles' damping.
    const auto four = designFilterCascade (0, 4, FilterKind::lowPass, 1000, 2, 0, 48000);
    ASSERT_EQ (four.size(), 2u);
    // The factor of 2 reaches just the first section, giving Q 2.6131; the second keeps 0.5412.
    expectClose (four[0], designFilterSection (2, FilterKind::lowPass, 1000, 2 * 1.3065629648763766, 0, 48000), 1e-12, "q0");
    expectClose (four[1], designFilterSection (2, FilterKind::lowPass, 1000, 0.54119610014619690, 0, 48000), 1e-12, "q1");

    // A 6 dB high shelf of order 4: two sections of 3 dB each.
    const auto shelf = designFilterCascade (0, 4, FilterKind::highShelf, 2000, 1, 6, 48000);
    ASSERT_EQ (shelf.size(), 2u);
    // Each section carries half of the 6 dB; 23000 Hz lies far enough up the shelf for the full 3
    // dB to show.
    for (const auto& s : shelf)
        EXPECT_NEAR (20 * std::log10 (s.magnitudeAt (23000, 48000)), 3.0, 0.02);

    // A flat peak; the identity at fs = 0; first-order kinds without a form.
    const auto flat = designFilterSection (2, FilterKind::peak, 1000, 1, 0, 48000);
    // At 0 dB the numerator equals the denominator, so the section passes the signal unchanged.
    EXPECT_EQ (flat.b0, flat.a0);
    EXPECT_EQ (flat.b1, flat.a1);
    EXPECT_EQ (flat.b2, flat.a2);
    EXPECT_EQ (designFilterSection (2, FilterKind::peak, 1000, 1, 6, 0), BiquadCoefficients::identity());
    for (int kind : { (int) FilterKind::bandPass, (int) FilterKind::notch, (int) FilterKind::peak, 7, -1 })
        EXPECT_EQ (designFilterSection (1, kind, 1000, 1, 6, 48000), BiquadCoefficients::identity()) << kind;
    EXPECT_TRUE (designFilterCascade (0, 0, FilterKind::lowPass, 1000, 1, 0, 48000).empty());
    for (const auto& s : designFilterCascade (7, 3, FilterKind::lowPass, 1000, 1, 0, 48000))
        EXPECT_EQ (s, BiquadCoefficients::identity());

    // The low-pass designer uses the sine form of alpha: 0.16356, not 0.19267.
    const auto lp = designLowPassSection (1800, 2, 44100);
    // Solves a2 = (1 - alpha) / (1 + alpha) for alpha, which holds for coefficients scaled to a0 =
    // 1. An a2 near 0.7189 gives 0.16356.
    const double alpha = (1 - lp.a2) / (1 + lp.a2);
    EXPECT_NEAR (alpha, 0.16356, 5e-5);

    // The peak designer clamps frequency and bandwidth.
    EXPECT_EQ (designPeakSection (30000, 6, 1, 44100), designPeakSection (22050, 6, 1, 44100));
    EXPECT_EQ (designPeakSection (1000, 6, 10, 44100), designPeakSection (1000, 6, 4, 44100));
    EXPECT_EQ (designPeakSection (0.1, 6, 1, 44100), designPeakSection (1, 6, 1, 44100));
}

TEST (FilterDesign, OutOfRangeArgumentsGiveFiniteStableSections)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double fs = 44100;
    const double frequencies[] = { 0, -100, fs / 2, fs / 2 - 0.001, fs, 3 * fs, 1e-9, nan, inf };
    const double rates[] = { fs, 0, -fs, nan };

    for (double rate : rates)
        for (double f : frequencies)
        {
            const std::string what = "f " + std::to_string (f) + " fs " + std::to_string (rate);
            // Results are gathered first so one stability check covers the section, cascade and
            // compact designers for a given frequency and rate.
            std::vector<BiquadCoefficients> all;
            for (int kind = 0; kind <= 6; ++kind)
                for (int order : { 1, 2 })
                    for (double q : { 0.7, 0.0, -1.0, 1e-6 })
                        all.push_back (designFilterSection (order, kind, f, q, 6, rate));
            for (int mode : { 0, 1 })
                for (const auto& s : designFilterCascade (mode, 3, FilterKind::highShelf, f, 1, 6, rate))
                    all.push_back (s);
            for (double g : { -200.0, -12.0, 0.0, 24.0 })
                for (double bw : { 0.0, 1.0, 4.0, 10.0 })
                {
                    all.push_back (designPeakSection (f, g, bw, rate));
                    all.push_back (designLowShelfSection (f, g, bw, rate));
                    all.push_back (designHighShelfSection (f, g, bw, rate));
                    all.push_back (designLowPassSection (f, bw, rate));
                    all.push_back (designHighPassSection (f, bw, rate));
                }
            for (const auto& s : all)
                ASSERT_TRUE (s.isStable()) << what << ": " << s.b0 << " " << s.b1 << " " << s.b2 << " / "
                                           << s.a0 << " " << s.a1 << " " << s.a2;
        }
}

TEST (FilterDesign, PeakAtTheNyquistFrequencyKeepsItsGainAndIsFinite)
{
    for (double fs : { 44100.0, 48000.0, 96000.0 })
        for (double g : { -12.0, 6.0 })
        {
            const auto s = designPeakSection (fs / 2, g, 1, fs);
            ASSERT_TRUE (s.isStable());
            // Measured just below Nyquist, at 0.499 fs, with 1 dB of slack; at 0 Hz the gain must
            // still be close to 1.
            EXPECT_NEAR (20 * std::log10 (s.magnitudeAt (0.499 * fs, fs)), g, 1.0) << fs;
            EXPECT_NEAR (s.magnitudeAt (0, fs), 1.0, 0.01);
        }
}
