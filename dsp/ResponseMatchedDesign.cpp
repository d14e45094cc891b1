/*
 * Designs digital biquads that follow an analog prototype up to Nyquist, and evaluates pole-zero
 * responses. A design samples the prototype's magnitude on a uniform grid, derives a minimum phase
 * from it with an FFT-based Hilbert transform, picks grid points at fixed frequencies and around
 * the cutoff, and solves a linear least-squares problem for five coefficients. Poles that land
 * outside the unit circle are then mirrored inside, and a result that is still unstable gives way
 * to the identity section. The pole-zero methods at the end stand apart from that path.
 */
#include "dsp/ResponseMatchedDesign.h"
#include "dsp/FftwPlanner.h"

#include <Eigen/Dense>
#include <fftw3.h>

#include <cmath>
#include <map>

namespace
{
using cd = std::complex<double>;

constexpr int gridPoints = HilbertTransform::halfSize;   // 513
constexpr int gridIntervals = gridPoints - 1;            // 512

// An infinite real part marks a zero at infinity; the response methods below skip it, which equals
// a factor of 1.
bool zeroAtInfinity (const cd& z) noexcept { return std::isinf (z.real()); }
} // namespace

//==============================================================================
struct HilbertTransform::Plans
{
    fftw_complex* time = nullptr;
    fftw_complex* freq = nullptr;
    fftw_plan forward = nullptr;
    fftw_plan inverse = nullptr;
};

HilbertTransform::HilbertTransform()
    : plans (new Plans), output (fullSize)
{
    // Comes before the plans are made because FFTW's planner, unlike fftw_execute, is not
    // thread-safe by default.
    QN::makeFftwPlannersThreadSafe();
    plans->time = fftw_alloc_complex (fullSize);
    plans->freq = fftw_alloc_complex (fullSize);
    plans->forward = fftw_plan_dft_1d (fullSize, plans->time, plans->freq, FFTW_FORWARD, FFTW_ESTIMATE);
    plans->inverse = fftw_plan_dft_1d (fullSize, plans->freq, plans->time, FFTW_BACKWARD, FFTW_ESTIMATE);
}

HilbertTransform::~HilbertTransform()
{
    fftw_destroy_plan (plans->forward);
    fftw_destroy_plan (plans->inverse);
    fftw_free (plans->time);
    fftw_free (plans->freq);
    delete plans;
}

// input must hold at least fullSize values. The returned reference points at a member buffer that
// the next call overwrites.
const std::vector<cd>& HilbertTransform::analyticSignal (const std::vector<double>& input)
{
    for (int i = 0; i < fullSize; ++i)
    {
        plans->time[i][0] = input[(std::size_t) i];
        plans->time[i][1] = 0.0;
    }

    fftw_execute (plans->forward);

    // Keep DC and Nyquist, double the positive frequencies, drop the
    // negative ones; the inverse then holds x + j * hilbert(x).
    for (int k = 1; k < fullSize / 2; ++k)
    {
        plans->freq[k][0] *= 2.0;
        plans->freq[k][1] *= 2.0;
    }
    for (int k = fullSize / 2 + 1; k < fullSize; ++k)
    {
        plans->freq[k][0] = 0.0;
        plans->freq[k][1] = 0.0;
    }

    fftw_execute (plans->inverse);

    // FFTW scales neither direction, so forward plus inverse multiplies by fullSize; this divides
    // it out.
    const double scale = 1.0 / fullSize;
    for (int i = 0; i < fullSize; ++i)
        output[(std::size_t) i] = cd (plans->time[i][0] * scale, plans->time[i][1] * scale);

    return output;
}

//==============================================================================
AnalogResponse evaluateAnalogPrototype (int order, int kind, double fc, double q, double gainDb,
                                        const std::vector<double>& frequencies)
{
    AnalogResponse r;
    r.magnitude.assign (frequencies.size(), 0.0);
    r.phase.assign (frequencies.size(), 0.0);

    // A is the square root of the linear gain, since shelves and peak reach A squared: at 12 dB A
    // is about 1.995 and the low shelf gives A * A = 3.98 at s = 0.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double sqrtA = std::sqrt (A);

    for (std::size_t i = 0; i < frequencies.size(); ++i)
    {
        // Frequency is scaled so that fc falls at s = j, where the second-order low-pass is 1 / (j
        // / q), a magnitude of q. fc and, for order 2, q are divisors and must not be 0.
        const cd s (0.0, frequencies[i] / fc);
        const cd s2 = s * s;
        cd h (0.0, 0.0);

        if (order == 2)
        {
            switch (kind)
            {
                case FilterKind::lowPass:   h = 1.0 / (s2 + s / q + 1.0); break;
                case FilterKind::highPass:  h = s2 / (s2 + s / q + 1.0); break;
                case FilterKind::bandPass:  h = (s / q) / (s2 + s / q + 1.0); break;
                case FilterKind::notch:     h = (s2 + 1.0) / (s2 + s / q + 1.0); break;
                case FilterKind::lowShelf:  h = A * ((s2 + (sqrtA / q) * s + A) / (A * s2 + (sqrtA / q) * s + 1.0)); break;
                case FilterKind::highShelf: h = A * ((A * s2 + (sqrtA / q) * s + 1.0) / (s2 + (sqrtA / q) * s + A)); break;
                case FilterKind::peak:      h = (s2 + s * A / q + 1.0) / (s2 + s / (A * q) + 1.0); break;
                default: break;
            }
        }
        else if (order == 1)
        {
            // q plays no part in first order. Kinds without a case, here or above, keep h at 0 and
            // so give magnitude 0.
            switch (kind)
            {
                case FilterKind::lowPass:   h = 1.0 / (1.0 + s); break;
                case FilterKind::highPass:  h = s / (1.0 + s); break;
                case FilterKind::lowShelf:  h = A * ((A + s) / (1.0 + A * s)); break;
                case FilterKind::highShelf: h = A * ((1.0 + A * s) / (A + s)); break;
                default: break;
            }
        }

        r.magnitude[i] = std::hypot (h.real(), h.imag());
        r.phase[i] = std::atan2 (h.imag(), h.real());
    }

    return r;
}

std::vector<double> responseMatchingGrid (double sampleRate)
{
    // At 48000 Hz the points are 46.875 Hz apart. The last is exactly Nyquist, so the Nyquist
    // request in chooseFitPoints finds an index.
    std::vector<double> grid ((std::size_t) gridPoints);
    for (int k = 0; k < gridPoints; ++k)
        grid[(std::size_t) k] = k * (sampleRate / 2.0) / gridIntervals;
    return grid;
}

// In a minimum-phase system the phase is the negated Hilbert transform of the log magnitude, so
// the magnitude alone determines the result. Expects gridPoints values and returns as many.
std::vector<double> minimumPhaseOnGrid (const std::vector<double>& magnitude)
{
    constexpr int full = HilbertTransform::fullSize;
    std::vector<double> logMagnitude ((std::size_t) full, 0.0);

    for (int k = 0; k < gridPoints; ++k)
        logMagnitude[(std::size_t) k] = std::log (magnitude[(std::size_t) k]);

    // The upper half mirrors L[0 ... 510] in reverse order into L[513 ...
    // 1023]. Starting the mirror at L[0] (rather than L[1]) is how the
    // products' enhancer filter was voiced; keep it.
    for (int i = 0; i < gridPoints - 2; ++i)
        logMagnitude[(std::size_t) (gridPoints + i)] = logMagnitude[(std::size_t) (gridPoints - 3 - i)];

    // A magnitude of 0 (the DC point of a high-pass) has no logarithm.
    for (auto& v : logMagnitude)
        if (std::isinf (v))
            v = -100.0;

    // Each call builds its own plans and buffers, so concurrent designs share none; analytic
    // refers into hilbert and is valid only while it lives.
    HilbertTransform hilbert;
    const auto& analytic = hilbert.analyticSignal (logMagnitude);

    std::vector<double> phase ((std::size_t) gridPoints);
    for (int k = 0; k < gridPoints; ++k)
        phase[(std::size_t) k] = 0.0 - analytic[(std::size_t) k].imag();
    return phase;
}

std::vector<ResponsePoint> chooseFitPoints (const std::vector<double>& grid, const std::vector<double>& magnitude,
                                            const std::vector<double>& phase, double fc, double sampleRate)
{
    const double nyquist = sampleRate / 2.0;
    const double requests[] = { 0, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, nyquist,
                                fc, fc / 1.1, fc * 1.1, fc / 1.2, fc * 1.2, fc / 1.5, fc * 1.5, fc * 0.5,
                                fc * 2, fc / 3, fc * 3, fc * 0.25, fc * 4 };

    // Keyed by grid index: one point per grid frequency, in frequency order.
    std::map<int, ResponsePoint> points;
    for (double x : requests)
    {
        // Drops requests above Nyquist, such as fc * 4 for a high cutoff; the negated test drops a
        // NaN as well.
        if (! (x <= nyquist))
            continue;

        // Rounds up to the next grid frequency: at 48000 Hz a request of 50 passes 46.875 and
        // takes index 2, 93.75 Hz.
        int k = 0;
        while (k < gridPoints && grid[(std::size_t) k] < x)
            ++k;
        if (k == gridPoints)
            continue;

        points.emplace (k, ResponsePoint { grid[(std::size_t) k], magnitude[(std::size_t) k], phase[(std::size_t) k] });
    }

    std::vector<ResponsePoint> result;
    result.reserve (points.size());
    for (const auto& p : points)
        result.push_back (p.second);
    return result;
}

BiquadCoefficients fitSectionToResponse (const std::vector<ResponsePoint>& points, double sampleRate)
{
    const auto n = (Eigen::Index) points.size();
    if (n == 0 || ! (sampleRate > 0.0))
        return BiquadCoefficients::identity();

    // Real part of B(e^jw) - H (A(e^jw) - 1) = H, unknowns [a1, a2, b0, b1, b2].
    Eigen::MatrixXd R (n, 5);
    Eigen::VectorXd y (n);
    // Each point gives one equation. At w = 0 and phase 0 with magnitude M it reads b0 + b1 + b2 -
    // M (a1 + a2) = M, which is B / A = M at DC.
    for (Eigen::Index i = 0; i < n; ++i)
    {
        const auto& p = points[(std::size_t) i];
        const double w = 2.0 * M_PI * p.frequency / sampleRate;
        R (i, 0) = -p.magnitude * std::cos (p.phase - w);
        R (i, 1) = -p.magnitude * std::cos (p.phase - 2.0 * w);
        R (i, 2) = 1.0;
        R (i, 3) = std::cos (w);
        R (i, 4) = std::cos (2.0 * w);
        y (i) = p.magnitude * std::cos (p.phase);
    }

    // Basic least-squares solution by column-pivoting QR. Flat or nearly
    // flat responses make columns dependent up to rounding (a0 + a1 z^-1 and
    // b0 + b1 z^-1 may then cancel in countless ways); the relative
    // threshold makes the rank honest, so the dependent unknowns stay 0 and
    // a flat response fits the identity section.
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr;
    qr.setThreshold (1.0e-10);
    qr.compute (R);
    const auto rank = qr.rank();

    // For magnitude 1 and phase 0 everywhere, columns 0 and 3 differ only in sign, as do 1 and 4,
    // so the rank is at most 3 and the solution is b0 = 1 with the rest 0, up to rounding.
    Eigen::VectorXd x = Eigen::VectorXd::Zero (5);
    if (rank > 0)
    {
        Eigen::VectorXd qty = y;
        qty.applyOnTheLeft (qr.householderQ().setLength (qr.nonzeroPivots()).adjoint());
        Eigen::VectorXd z = Eigen::VectorXd::Zero (5);
        // Solves only the leading rank-by-rank triangle; the permutation then returns each unknown
        // from pivot order to its own column.
        z.head (rank) = qr.matrixR().topLeftCorner (rank, rank).triangularView<Eigen::Upper>().solve (qty.head (rank));
        x = qr.colsPermutation() * z;
    }
    return { x (2), x (3), x (4), 1.0, x (0), x (1) };
}

BiquadCoefficients designResponseMatchedSection (int order, int kind, double fc, double q,
                                                 double gainDb, double sampleRate)
{
    if (! std::isfinite (sampleRate) || ! (sampleRate > 0.0))
        return BiquadCoefficients::identity();

    const auto grid = responseMatchingGrid (sampleRate);
    const auto analog = evaluateAnalogPrototype (order, kind, fc, q, gainDb, grid);
    const auto phase = minimumPhaseOnGrid (analog.magnitude);
    const auto points = chooseFitPoints (grid, analog.magnitude, phase, fc, sampleRate);
    // Reflection comes before the stability test, so a fit with a pole at 1.25 is kept with the
    // pole at 0.8 rather than discarded.
    const auto section = reflectPolesIntoUnitCircle (fitSectionToResponse (points, sampleRate));

    // A fit that is not finite or keeps a pole on the unit circle must never
    // reach a filter.
    return section.isStable() ? section : BiquadCoefficients::identity();
}

BiquadCoefficients reflectPolesIntoUnitCircle (const BiquadCoefficients& section)
{
    // Poles are the roots of z^2 + a1 z + a2. A pole p outside the unit circle
    // moves to 1 / conj(p); since |e^jw - p| = |p| |e^jw - 1 / conj(p)|, the
    // numerator is divided by |p| and the magnitude response stays the same.
    auto s = section.normalised();
    const double a1 = s.a1, a2 = s.a2;
    const double disc = a1 * a1 - 4.0 * a2;
    double gain = 1.0;

    if (disc < 0.0)
    {
        // Complex pair, |p|^2 = a2.
        if (a2 <= 1.0)
            return s;
        // With a1 = -1 and a2 = 2 the pair becomes a1 = -0.5, a2 = 0.5 with gain 0.5, one factor 1
        // / |p| for each pole.
        s.a1 = a1 / a2;
        s.a2 = 1.0 / a2;
        gain = 1.0 / a2;
    }
    else
    {
        const double root = std::sqrt (disc);
        // Giving root the sign of a1 avoids subtracting nearly equal numbers; the other root
        // follows from r1 * r2 = a2.
        const double q = -0.5 * (a1 + (a1 >= 0.0 ? root : -root));
        double r1 = q, r2 = q != 0.0 ? a2 / q : 0.0;
        if (std::abs (r1) <= 1.0 && std::abs (r2) <= 1.0)
            return s;
        // a1 = -2.5, a2 = 1 has roots 2 and 0.5; only the 2 is inverted, leaving a1 = -1, a2 =
        // 0.25 and gain 0.5.
        for (double* r : { &r1, &r2 })
        {
            if (std::abs (*r) > 1.0)
            {
                gain /= std::abs (*r);
                *r = 1.0 / *r;
            }
        }
        s.a1 = -(r1 + r2);
        s.a2 = r1 * r2;
    }

    s.scaleGain (gain);
    return s;
}

//==============================================================================
cd PoleZeroResponse::responseAt (cd z) const
{
    cd num (gain, 0.0), den (1.0, 0.0);
    for (const auto& zero : zeros)
        if (! zeroAtInfinity (zero))
            num *= z - zero;
    for (const auto& pole : poles)
        den *= z - pole;
    return num / den;
}

double PoleZeroResponse::magnitudeAt (cd z) const
{
    // Multiplies squared distances, so one square root at the end serves all factors. The result
    // keeps the sign of gain.
    double num = 1.0, den = 1.0;
    for (const auto& zero : zeros)
        if (! zeroAtInfinity (zero))
            num *= std::norm (z - zero);
    for (const auto& pole : poles)
        den *= std::norm (z - pole);
    return gain * std::sqrt (num / den);
}

double PoleZeroResponse::phaseAt (cd z) const
{
    // Sums the angles without wrapping, so the result can leave the range -pi to pi. gain is left
    // out, as magnitudeAt carries its sign.
    double phase = 0.0;
    for (const auto& zero : zeros)
        if (! zeroAtInfinity (zero))
            phase += std::arg (z - zero);
    for (const auto& pole : poles)
        phase -= std::arg (z - pole);
    return phase;
}

// w is in radians per sample: 0 gives z = 1 (DC), pi gives z = -1 (Nyquist).
cd PoleZeroResponse::responseAt (double w) const   { return responseAt (std::polar (1.0, w)); }
double PoleZeroResponse::magnitudeAt (double w) const { return magnitudeAt (std::polar (1.0, w)); }
double PoleZeroResponse::phaseAt (double w) const  { return phaseAt (std::polar (1.0, w)); }
