/*
 * Tests filter sections fitted to the magnitude of an analog prototype, along with the pole-zero
 * response class. The fit runs in steps: build a frequency grid, evaluate the prototype on it,
 * derive a minimum phase, choose fit points, then solve for the coefficients. Reference tables pin
 * the prototype, the number of points and the final coefficients, so a failure can be traced to a
 * step. Other tests check properties that need no table, such as a flat fit and the behaviour near
 * Nyquist.
 */
#include "ReferenceTable.h"

#include "dsp/FilterDesign.h"
#include "dsp/ResponseMatchedDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

TEST (ResponseMatchedDesign, SectionsMatchTheReferenceFit)
{
    const auto rows = readReferenceTable ("matched.csv");
    ASSERT_EQ (rows.size(), 48u);
    for (const auto& r : rows)
    {
        // Columns 0 to 5 are the design inputs, 6 is the expected number of fit points and 7 to 12
        // are the coefficients in the order b0, b1, b2, a0, a1, a2.
        const int order = (int) r[0], kind = (int) r[1];
        const double fc = r[2], q = r[3], g = r[4], fs = r[5];
        const std::string what = "order " + std::to_string (order) + " kind " + std::to_string (kind)
                               + " fc " + std::to_string (fc) + " fs " + std::to_string (fs);

        // Repeats the point selection by hand, so that a wrong count shows up separately from
        // wrong coefficients.
        const auto grid = responseMatchingGrid (fs);
        const auto analog = evaluateAnalogPrototype (order, kind, fc, q, g, grid);
        const auto points = chooseFitPoints (grid, analog.magnitude, minimumPhaseOnGrid (analog.magnitude), fc, fs);
        EXPECT_EQ (points.size(), (std::size_t) r[6]) << what;

        const auto s = designResponseMatchedSection (order, kind, fc, q, g, fs);
        const double want[] = { r[7], r[8], r[9], r[10], r[11], r[12] };
        const double got[] = { s.b0, s.b1, s.b2, s.a0, s.a1, s.a2 };
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR (got[i], want[i], 1e-8) << what << " coefficient " << i;

        // Same magnitude response as the reference section across the band.
        const BiquadCoefficients ref { want[0], want[1], want[2], want[3], want[4], want[5] };
        // Steps by a factor of 1.5 from 20 Hz; at 48000 Hz that makes 18 frequencies, the last
        // near 19705 Hz. The tolerance is relative above magnitude 1 and absolute below it.
        for (double f = 20; f < fs / 2; f *= 1.5)
            EXPECT_NEAR (s.magnitudeAt (f, fs), ref.magnitudeAt (f, fs), 1e-7 * std::max (1.0, ref.magnitudeAt (f, fs))) << what << " at " << f;
    }
}

TEST (ResponseMatchedDesign, AnalogPrototypesMatchTheReference)
{
    const auto rows = readReferenceTable ("analog.csv");
    ASSERT_FALSE (rows.empty());
    for (const auto& r : rows)
    {
        // The grid holds the single frequency in column 5, so the results are at index 0.
        const auto a = evaluateAnalogPrototype ((int) r[0], (int) r[1], r[2], r[3], r[4], { r[5] });
        EXPECT_NEAR (a.magnitude[0], r[6], 1e-12 * std::max (1.0, r[6])) << r[0] << "/" << r[1] << " at " << r[5];
        // Close to a null the phase is ill-defined, so only the magnitude is compared there.
        if (r[6] > 1e-9)
        {
            // Phases that differ by a whole turn are equal: remainder maps a difference of 2 pi to
            // 0.
            EXPECT_NEAR (std::remainder (a.phase[0] - r[7], 2 * M_PI), 0.0, 1e-10) << r[0] << "/" << r[1] << " at " << r[5];
        }
    }
}

TEST (ResponseMatchedDesign, FitPointsFollowTheGrid)
{
    const double fs = 44100, fc = 12925;
    const auto grid = responseMatchingGrid (fs);
    EXPECT_EQ (grid.size(), 513u);
    EXPECT_EQ (grid.back(), fs / 2);
    // Constant magnitude and zero phase give the selection no curve to follow, which leaves the
    // frequency rules to be tested.
    const std::vector<double> flat (513, 1.0), zero (513, 0.0);
    const auto points = chooseFitPoints (grid, flat, zero, fc, fs);

    auto has = [&] (double f) {
        for (const auto& p : points)
            if (std::abs (p.frequency - f) < 1e-9)
                return true;
        return false;
    };
    EXPECT_TRUE (has (0.0));
    EXPECT_TRUE (has (grid[1]));     // 5, 10 and 20 Hz all land on 43.07 Hz (once: see the order check)
    EXPECT_TRUE (has (grid[2]));     // 50 Hz lands on 86.13 Hz
    EXPECT_TRUE (has (fs / 2));
    // The grid step is 44100 / 1024 = 43.07 Hz, so 20000 Hz falls at 464.4 steps and rounds up to
    // index 465, about 20025.9 Hz.
    const std::size_t k20000 = (std::size_t) std::ceil (20000 / (fs / 1024));
    EXPECT_TRUE (has (grid[k20000]));
    // Strictly rising frequencies prove both the order and the absence of duplicates.
    for (std::size_t i = 1; i < points.size(); ++i)
        EXPECT_LT (points[i - 1].frequency, points[i].frequency);
    for (const auto& p : points)
        EXPECT_LE (p.frequency, fs / 2);   // fc x 2, x 3 and x 4 are dropped
}

TEST (ResponseMatchedDesign, FlatPeakFitsTheIdentity)
{
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        // A gain of 0 makes the peak flat. A section whose zeros cancel its poles would be flat
        // too, so the coefficients are checked rather than the response.
        const auto s = designResponseMatchedSection (2, FilterKind::peak, 2000, 1, 0, fs);
        EXPECT_NEAR (s.b0, 1, 1e-9);
        EXPECT_NEAR (s.b1, 0, 1e-9);
        EXPECT_NEAR (s.b2, 0, 1e-9);
        EXPECT_EQ (s.a0, 1);
        EXPECT_NEAR (s.a1, 0, 1e-9);
        EXPECT_NEAR (s.a2, 0, 1e-9);
    }
}

TEST (ResponseMatchedDesign, LowPassIsCloseToTheBilinearDesignButKeepsItsTop)
{
    const double fs = 48000;
    const auto matched = designResponseMatchedSection (2, FilterKind::lowPass, 500, M_SQRT1_2, 0, fs);
    const auto bilinear = designFilterSection (2, FilterKind::lowPass, 500, M_SQRT1_2, 0, fs);
    // Up to two octaves above the cutoff the bilinear frequency warping is still tiny at this
    // rate, so both designs must agree within 0.1 dB.
    for (double f : { 50.0, 200.0, 500.0, 1000.0, 2000.0 })
        EXPECT_NEAR (20 * std::log10 (matched.magnitudeAt (f, fs)), 20 * std::log10 (bilinear.magnitudeAt (f, fs)), 0.1) << f;
    // The analog prototype is about -73 dB at 23.9 kHz; the bilinear design is far below that.
    EXPECT_GT (matched.magnitudeAt (23900, fs), 10 * bilinear.magnitudeAt (23900, fs));
}

TEST (ResponseMatchedDesign, EnhancerShelfKeepsItsShapeNearNyquist)
{
    // The high shelf the enhancer closes its chain with: falling gently by
    // 0.87 dB at the top at every rate, which a bilinear design cannot do
    // at 44.1 kHz.
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        const auto cascade = designFilterCascade (1, 2, FilterKind::highShelf, 12925, 0.84, -0.87, fs);
        ASSERT_EQ (cascade.size(), 1u);
        // Checked before the levels because a section with poles outside the unit circle can still
        // show a normal magnitude.
        ASSERT_TRUE (cascade[0].isStable());
        EXPECT_NEAR (20 * std::log10 (cascade[0].magnitudeAt (100, fs)), 0.0, 0.02) << fs;
        // The target is -0.696 dB, so anything from -0.946 to -0.446 dB passes.
        EXPECT_NEAR (20 * std::log10 (cascade[0].magnitudeAt (20000, fs)), -0.87 * 0.8, 0.25) << fs;
    }
}

TEST (PoleZeroResponse, MatchesTheReferenceAndSkipsZerosAtInfinity)
{
    PoleZeroResponse pz;
    pz.zeros = { { 0.5, 0.5 }, { 0.5, -0.5 }, { -1.0, 0.0 } };
    pz.poles = { std::polar (0.9, 0.3), std::polar (0.9, -0.3), { 0.2, 0.0 } };
    pz.gain = 0.37;

    const auto rows = readReferenceTable ("polezero.csv");
    ASSERT_EQ (rows.size(), 6u);
    for (const auto& r : rows)
    {
        const double w = r[0];
        const auto h = pz.responseAt (w);
        EXPECT_NEAR (h.real(), r[1], 1e-12) << w;
        EXPECT_NEAR (h.imag(), r[2], 1e-12) << w;
        EXPECT_NEAR (pz.magnitudeAt (w), r[3], 1e-12) << w;
        EXPECT_NEAR (std::remainder (pz.phaseAt (w) - r[4], 2 * M_PI), 0.0, 1e-12) << w;
        // The overload taking a complex point must agree with the angle form when the point lies
        // on the unit circle at that angle.
        EXPECT_NEAR (std::abs (pz.responseAt (std::polar (1.0, w))), r[3], 1e-12);
    }

    // Multiplying by an infinite factor would ruin the result, so such a zero must leave magnitude
    // and phase as they were.
    auto withInfinity = pz;
    withInfinity.zeros.push_back ({ std::numeric_limits<double>::infinity(), 0.0 });
    EXPECT_NEAR (withInfinity.magnitudeAt (1.0), pz.magnitudeAt (1.0), 1e-15);
    EXPECT_NEAR (withInfinity.phaseAt (1.0), pz.phaseAt (1.0), 1e-15);
}
