/*
 * Turns frequency, gain and width settings into biquad coefficients. The direct path picks a
 * first- or second-order formula and keeps a0 as computed; the cascade designer calls it, or the
 * response-matched one, once per section. The compact path starts from compactAngles and finishes
 * in divideByA0. Both paths pass computed coefficients through stableOrIdentity, so a formula may
 * divide by zero or yield NaN and the result is then a pass-through section.
 */
#include "dsp/FilterDesign.h"

#include "dsp/ResponseMatchedDesign.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double halfLn2 = 0.34657359027997264;   // ln(2) / 2

// The bilinear designs keep their poles strictly inside the unit circle
// only below the Nyquist frequency; requests at or above it are designed
// just under it.
constexpr double highestDirectFraction = 0.4999;

// A peak centred at (or, through the bandwidth warping, very close to) the
// Nyquist frequency drives alpha to infinity; beyond this ratio of alpha to
// the gain factor the pole radius would round to 1.
constexpr double maxAlphaOverA = 1.0e5;

// Low- and high-pass alpha collapses to 0 (and past it turns negative) when
// the bandwidth term reaches pi; keep a tiny damping instead.
constexpr double minLowHighPassAlpha = 1.0e-6;

bool validRate (double fs) noexcept { return std::isfinite (fs) && fs > 0.0; }

BiquadCoefficients stableOrIdentity (const BiquadCoefficients& c) noexcept
{
    return c.isStable() ? c : BiquadCoefficients::identity();
}

BiquadCoefficients divideByA0 (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    return stableOrIdentity ({ b0 / a0, b1 / a0, b2 / a0, 1.0, a1 / a0, a2 / a0 });
}

BiquadCoefficients designSecondOrder (int kind, double f, double q, double gainDb, double fs) noexcept
{
    // Dividing by 40 makes A the square root of the linear gain: +12 dB gives about 1.995, and the
    // shelves and the peak reach A * A, about 3.98.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * M_PI * f / fs;
    const double c = std::cos (w0);
    // A zero q makes alpha infinite, and at a positive frequency below Nyquist a negative q puts
    // the poles outside the unit circle; the caller rejects both.
    const double alpha = std::sin (w0) / (2.0 * q);
    const double sqrtA = std::sqrt (A);

    switch (kind)
    {
        case FilterKind::lowPass:  return { (1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha };
        case FilterKind::highPass: return { (1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha };
        case FilterKind::bandPass: return { alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha };
        case FilterKind::notch:    return { 1, -2 * c, 1, 1 + alpha, -2 * c, 1 - alpha };
        // k cancels in the coefficient sums at DC and at Nyquist, so q shapes only the transition:
        // the gain is A * A at DC and 1 at Nyquist.
        case FilterKind::lowShelf:
        {
            const double k = 2 * sqrtA * alpha;
            return { A * ((A + 1) - (A - 1) * c + k), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - k),
                     (A + 1) + (A - 1) * c + k, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - k };
        }
        case FilterKind::highShelf:
        {
            const double k = 2 * sqrtA * alpha;
            return { A * ((A + 1) + (A - 1) * c + k), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - k),
                     (A + 1) - (A - 1) * c + k, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - k };
        }
        // At the centre the gain is (alpha * A) / (alpha / A) = A * A. Negating gainDb swaps
        // numerator and denominator, so a cut undoes an equal boost.
        case FilterKind::peak:     return { 1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A };
        default:                   return BiquadCoefficients::identity();
    }
}

BiquadCoefficients designFirstOrder (int kind, double f, double gainDb, double fs) noexcept
{
    // The tangent compensates the frequency warping of the bilinear transform. With f = 12000 and
    // fs = 48000 it is 1, so the low-pass becomes { 1, 1, 0, 2, 0, 0 }, whose gain at f is 0.707.
    const double g = std::tan (M_PI * f / fs);
    const double A = std::pow (10.0, gainDb / 40.0);

    switch (kind)
    {
        case FilterKind::lowPass:   return { g, g, 0, g + 1, g - 1, 0 };
        case FilterKind::highPass:  return { 1, -1, 0, g + 1, g - 1, 0 };
        case FilterKind::lowShelf:  return { (g * A + 1) * A, (g * A - 1) * A, 0, g + A, g - A, 0 };
        case FilterKind::highShelf: return { (g + A) * A, (g - A) * A, 0, g * A + 1, g * A - 1, 0 };
        default:                    return BiquadCoefficients::identity();
    }
}

struct CompactAngles
{
    double w0, c, s;
};

CompactAngles compactAngles (double f, double fs) noexcept
{
    // Callers must screen out NaN first, because clamp would let it through. An infinite frequency
    // is simply pulled to fs / 2.
    f = std::clamp (f, 1.0, fs / 2.0);
    const double w0 = 2.0 * M_PI * f / fs;
    return { w0, std::cos (w0), std::sin (w0) };
}

double compactGainFactor (double gainDb) noexcept
{
    // Gives 0 at -192 dB and below, and also for NaN, which fails the comparison. The peak
    // designer tests for that 0.
    return gainDb / 2.0 > -96.0 ? std::pow (10.0, gainDb / 40.0) : 0.0;
}

BiquadCoefficients designShelf (bool high, double f, double gainDb, double slope, double fs) noexcept
{
    if (! validRate (fs) || std::isnan (f))
        return BiquadCoefficients::identity();

    const auto [w0, c, s] = compactAngles (f, fs);
    const double A = compactGainFactor (gainDb);
    const double S = std::clamp (slope, 0.0001, 2.0);
    // With S = 1 the radicand reduces to 2 * A. A steep slope with a large gain makes it negative:
    // at +24 dB and S = 2 it is about 8.42 - 8.89, so K is NaN and the shelf becomes the identity.
    const double K = s * std::sqrt ((A * A + 1.0) / S - (A - 1.0) * (A - 1.0));

    // The high shelf is the low shelf with c negated and both z^-1 coefficients negated, so a
    // change to one formula needs the mirrored change in the other.
    if (high)
        return divideByA0 (A * ((A + 1) + (A - 1) * c + K), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - K),
                           (A + 1) - (A - 1) * c + K, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - K);

    return divideByA0 (A * ((A + 1) - (A - 1) * c + K), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - K),
                       (A + 1) + (A - 1) * c + K, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - K);
}

BiquadCoefficients designPass (bool high, double f, double bandwidth, double fs) noexcept
{
    // The bandwidth is not clamped here, so infinity must be refused along with NaN; the peak
    // designer can clamp it to 4 instead.
    if (! validRate (fs) || std::isnan (f) || ! std::isfinite (bandwidth))
        return BiquadCoefficients::identity();

    const auto [w0, c, s] = compactAngles (f, fs);
    // The sine here (not the hyperbolic sine of the peak) is what the
    // products' tone filters were voiced with.
    double alpha = s * std::sin (halfLn2 * bandwidth * w0 / s);
    // Written as a negated comparison so that a NaN alpha also takes the minimum, as do zero and
    // negative bandwidths.
    if (! (alpha >= minLowHighPassAlpha))
        alpha = minLowHighPassAlpha;

    const double a0 = 1.0 + alpha;
    if (high)
        return divideByA0 ((1 + c) / 2, -(1 + c), (1 + c) / 2, a0, -2 * c, 1 - alpha);

    return divideByA0 ((1 - c) / 2, 1 - c, (1 - c) / 2, a0, -2 * c, 1 - alpha);
}
} // namespace

BiquadCoefficients designFilterSection (int order, int kind, double frequency, double q,
                                        double gainDb, double sampleRate)
{
    if ((order != 1 && order != 2) || ! validRate (sampleRate) || std::isnan (frequency))
        return BiquadCoefficients::identity();

    const double f = std::min (frequency, highestDirectFraction * sampleRate);

    if (order == 1)
        return stableOrIdentity (designFirstOrder (kind, f, gainDb, sampleRate));

    return stableOrIdentity (designSecondOrder (kind, f, q, gainDb, sampleRate));
}

BiquadCascade designFilterCascade (int mode, int order, int kind, double frequency, double qScale,
                                   double gainDb, double sampleRate)
{
    BiquadCascade sections;
    if (order <= 0)
        return sections;

    const int numSecondOrder = order / 2;
    const int numSections = (order + 1) / 2;
    sections.reserve (static_cast<std::size_t> (numSections));

    const bool splitGain = kind == FilterKind::lowShelf || kind == FilterKind::highShelf || kind == FilterKind::peak;
    // Decibels add along a cascade: order 5 at 12 dB has three sections of 4 dB each, the
    // first-order one included.
    const double sectionGain = splitGain ? gainDb / numSections : gainDb;

    for (int i = 0; i < numSecondOrder; ++i)
    {
        // Butterworth pole angles.
        double q = -0.5 / std::cos ((order + 2 * i + 1) * M_PI / (2.0 * order));
        // Section 0 has the highest Butterworth Q, so qScale acts on the resonance at the corner.
        // For order 4 the unscaled values are about 1.307 and 0.541. An order of 1 never gets here
        // and ignores qScale.
        if (i == 0)
            q *= qScale;

        if (mode == 0)
            sections.push_back (designFilterSection (2, kind, frequency, q, sectionGain, sampleRate));
        else if (mode == 1)
            sections.push_back (designResponseMatchedSection (2, kind, frequency, q, sectionGain, sampleRate));
        else
            sections.push_back (BiquadCoefficients::identity());
    }

    if (order % 2 != 0)
    {
        if (mode == 0)
            sections.push_back (designFilterSection (1, kind, frequency, 1.0, sectionGain, sampleRate));
        else if (mode == 1)
            sections.push_back (designResponseMatchedSection (1, kind, frequency, 1.0, sectionGain, sampleRate));
        else
            sections.push_back (BiquadCoefficients::identity());
    }

    return sections;
}

BiquadCoefficients designPeakSection (double frequency, double gainDb, double bandwidth, double sampleRate)
{
    if (! validRate (sampleRate) || std::isnan (frequency) || std::isnan (bandwidth))
        return BiquadCoefficients::identity();

    const auto [w0, c, s] = compactAngles (frequency, sampleRate);
    double A = compactGainFactor (gainDb);
    // A is a divisor below, so it must not stay 0.
    if (A <= 0.0)
        A = std::pow (10.0, -192.0 / 40.0);   // the deepest cut the formula takes

    const double bw = std::clamp (bandwidth, 0.0001, 4.0);
    // The sinh term stands for 1 / (2 Q): one octave at a low frequency, where w0 / s is near 1,
    // gives sinh(0.3466) = 0.354, a Q of about 1.41. The factor w0 / s widens the digital
    // bandwidth to offset bilinear compression towards Nyquist.
    double alpha = s * std::sinh (halfLn2 * bw * w0 / s);
    // At the Nyquist frequency sin(w0) is 0 and the bandwidth warping runs to
    // infinity: keep the poles inside the unit circle.
    if (! (alpha <= maxAlphaOverA * A))
        alpha = maxAlphaOverA * A;

    const double a0 = 1.0 + alpha / A;
    return divideByA0 (1 + alpha * A, -2 * c, 1 - alpha * A, a0, -2 * c, 1 - alpha / A);
}

// At 0 dB A is 1, so numerator and denominator coincide and the shelf is flat, although its
// coefficients differ from those of identity().
BiquadCoefficients designLowShelfSection (double frequency, double gainDb, double slope, double sampleRate)
{
    return designShelf (false, frequency, gainDb, slope, sampleRate);
}

BiquadCoefficients designHighShelfSection (double frequency, double gainDb, double slope, double sampleRate)
{
    return designShelf (true, frequency, gainDb, slope, sampleRate);
}

BiquadCoefficients designHighPassSection (double frequency, double bandwidth, double sampleRate)
{
    return designPass (true, frequency, bandwidth, sampleRate);
}

BiquadCoefficients designLowPassSection (double frequency, double bandwidth, double sampleRate)
{
    return designPass (false, frequency, bandwidth, sampleRate);
}
