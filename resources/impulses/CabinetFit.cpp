#include "CabinetFit.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace ImpulseGeneration
{
namespace
{
constexpr double pi = 3.14159265358979323846;

//==============================================================================
// Iterative radix-2 complex FFT (size a power of two); inverse is unscaled.
void fft (std::vector<std::complex<double>>& a, bool inverse)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = 2 * pi / static_cast<double> (len) * (inverse ? 1 : -1);
        const std::complex<double> wl (std::cos (angle), std::sin (angle));
        for (std::size_t i = 0; i < n; i += len)
        {
            std::complex<double> w (1);
            for (std::size_t j = 0; j < len / 2; ++j)
            {
                const auto u = a[i + j], v = a[i + j + len / 2] * w;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

/** Takes out the sum of h along a smooth window that is zero at both ends, so
    the response passes no DC and keeps its start and end. */
void removeDc (std::vector<double>& h)
{
    const std::size_t n = h.size();
    std::vector<double> w (n);
    double sumH = 0, sumW = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double s = std::sin (pi * static_cast<double> (i + 1) / static_cast<double> (n + 1));
        w[i] = s * s;
        sumH += h[i];
        sumW += w[i];
    }
    for (std::size_t i = 0; i < n; ++i)
        h[i] -= sumH / sumW * w[i];
}

void normalisePeak (std::vector<double>& h)
{
    double peak = 0;
    for (auto v : h)
        peak = std::max (peak, std::abs (v));
    for (auto& v : h)
        v /= peak;
}

/** Solves M x = b for a symmetric positive definite M (lower triangle used),
    in place: M is overwritten by its Cholesky factor, b by x. */
void choleskySolve (std::vector<double>& m, std::vector<double>& b, std::size_t n)
{
    for (std::size_t j = 0; j < n; ++j)
    {
        double d = m[j * n + j];
        for (std::size_t k = 0; k < j; ++k)
            d -= m[j * n + k] * m[j * n + k];
        d = std::sqrt (std::max (d, 1e-300));
        m[j * n + j] = d;
        for (std::size_t i = j + 1; i < n; ++i)
        {
            double s = m[i * n + j];
            for (std::size_t k = 0; k < j; ++k)
                s -= m[i * n + k] * m[j * n + k];
            m[i * n + j] = s / d;
        }
    }
    for (std::size_t i = 0; i < n; ++i)
    {
        double s = b[i];
        for (std::size_t k = 0; k < i; ++k)
            s -= m[i * n + k] * b[k];
        b[i] = s / m[i * n + i];
    }
    for (std::size_t i = n; i-- > 0;)
    {
        double s = b[i];
        for (std::size_t k = i + 1; k < n; ++k)
            s -= m[k * n + i] * b[k];
        b[i] = s / m[i * n + i];
    }
}

//==============================================================================
// The frequencies the fit looks at: log-spaced up to 1 kHz, where the curves
// change over fractions of an octave, then every 40 Hz, so that no narrow peak
// of a response a few milliseconds long can hide between two of them. Each
// point is weighted by the share of an octave it stands for.
struct Grid
{
    std::vector<double> frequency, weight;
    std::size_t reference = 0; // index of 1 kHz
};

Grid makeGrid()
{
    Grid g;
    const int logPoints = 160;
    for (int i = 0; i < logPoints; ++i)
        g.frequency.push_back (20.0 * std::pow (1000.0 / 20.0, static_cast<double> (i) / logPoints));
    g.reference = g.frequency.size();
    for (double f = 1000.0; f < 23900.0; f += 40.0)
        g.frequency.push_back (f);

    const std::size_t n = g.frequency.size();
    g.weight.resize (n);
    double sum = 0;
    for (std::size_t k = 0; k < n; ++k)
    {
        const double spacing = k == 0       ? g.frequency[1] - g.frequency[0]
                               : k == n - 1 ? g.frequency[n - 1] - g.frequency[n - 2]
                                            : (g.frequency[k + 1] - g.frequency[k - 1]) / 2;
        g.weight[k] = spacing / g.frequency[k];
        sum += g.weight[k];
    }
    for (auto& w : g.weight)
        w *= static_cast<double> (n) / sum;
    return g;
}

constexpr double fitLow = 75.0, fitHigh = 6500.0; // the band that is followed closely
constexpr double belowBandWeight = 0.1;
constexpr int iterations = 60;

/** Levenberg-Marquardt over the samples, on the decibel error relative to 1 kHz. */
class Fit
{
public:
    Fit (const MagnitudeCurve& curve, std::size_t taps, double rate)
        : length (taps), grid (makeGrid()), points (grid.frequency.size()),
          target (points), cosines (points * taps), sines (points * taps)
    {
        const double reference = curve (1000.0);
        for (std::size_t k = 0; k < points; ++k)
        {
            target[k] = curve (grid.frequency[k]) - reference;
            for (std::size_t n = 0; n < length; ++n)
            {
                const double phase = 2 * pi * grid.frequency[k] * static_cast<double> (n) / rate;
                cosines[k * length + n] = std::cos (phase);
                sines[k * length + n] = std::sin (phase);
            }
        }
    }

    std::vector<double> run (std::vector<double> h)
    {
        std::vector<double> re (points), im (points), error (points), weight (points);
        std::vector<double> jacobian (points * length), normal (length * length), system (length * length);
        std::vector<double> gradient (length), step (length), trial (length);

        double cost = evaluate (h, re, im, error, weight);
        double damping = 1e-2;
        const double toDb = 20.0 / std::log (10.0);

        for (int iteration = 0; iteration < iterations; ++iteration)
        {
            evaluate (h, re, im, error, weight);

            // d(dB at k)/d(h[n]) = 20/ln10 * Re(conj(H) e^{-jwn}) / |H|^2, less that of 1 kHz.
            for (std::size_t k = 0; k < points; ++k)
            {
                const double power = re[k] * re[k] + im[k] * im[k];
                for (std::size_t n = 0; n < length; ++n)
                    jacobian[k * length + n] = toDb * (re[k] * cosines[k * length + n] - im[k] * sines[k * length + n]) / power;
            }
            const std::size_t r = grid.reference;
            for (std::size_t k = 0; k < points; ++k)
                if (k != r)
                    for (std::size_t n = 0; n < length; ++n)
                        jacobian[k * length + n] -= jacobian[r * length + n];
            std::fill (jacobian.begin() + static_cast<std::ptrdiff_t> (r * length),
                       jacobian.begin() + static_cast<std::ptrdiff_t> ((r + 1) * length), 0.0);

            std::fill (normal.begin(), normal.end(), 0.0);
            std::fill (gradient.begin(), gradient.end(), 0.0);
            for (std::size_t k = 0; k < points; ++k)
            {
                if (weight[k] == 0)
                    continue;
                const double* row = &jacobian[k * length];
                for (std::size_t i = 0; i < length; ++i)
                {
                    const double wi = weight[k] * row[i];
                    gradient[i] += wi * error[k];
                    for (std::size_t j = 0; j <= i; ++j)
                        normal[i * length + j] += wi * row[j];
                }
            }

            double trace = 0, sum = 0;
            for (std::size_t i = 0; i < length; ++i)
            {
                trace += normal[i * length + i];
                sum += h[i];
            }
            const double scale = trace / static_cast<double> (length);
            // A heavy penalty on the sum keeps the response free of DC.
            const double dcPenalty = 1e3 * scale;

            bool improved = false;
            for (int attempt = 0; attempt < 10 && ! improved; ++attempt)
            {
                for (std::size_t i = 0; i < length; ++i)
                {
                    for (std::size_t j = 0; j <= i; ++j)
                        system[i * length + j] = normal[i * length + j] + dcPenalty;
                    system[i * length + i] += damping * scale;
                    step[i] = gradient[i] + dcPenalty * sum;
                }
                choleskySolve (system, step, length);
                for (std::size_t i = 0; i < length; ++i)
                    trial[i] = h[i] - step[i];
                normalisePeak (trial);
                const double trialCost = evaluate (trial, re, im, error, weight);
                if (trialCost < cost)
                {
                    h = trial;
                    cost = trialCost;
                    damping = std::max (damping / 10.0, 1e-9);
                    improved = true;
                }
                else
                {
                    damping *= 4.0;
                }
            }
            if (! improved)
                break;
        }
        return h;
    }

private:
    /** Response, error and weights of h at every point; returns the cost. */
    double evaluate (const std::vector<double>& h, std::vector<double>& re, std::vector<double>& im,
                     std::vector<double>& error, std::vector<double>& weight) const
    {
        std::vector<double> level (points);
        for (std::size_t k = 0; k < points; ++k)
        {
            double a = 0, b = 0;
            for (std::size_t n = 0; n < length; ++n)
            {
                a += h[n] * cosines[k * length + n];
                b -= h[n] * sines[k * length + n];
            }
            re[k] = a;
            im[k] = b;
            level[k] = 10.0 * std::log10 (a * a + b * b + 1e-300);
        }
        double cost = 0;
        for (std::size_t k = 0; k < points; ++k)
        {
            const double f = grid.frequency[k];
            error[k] = level[k] - level[grid.reference] - target[k];
            double w = 1.0;
            if (f < fitLow)
                w = belowBandWeight;
            else if (f > fitHigh)
                w = error[k] > 0 ? 1.0 : 0.0; // darker is allowed up there, brighter is not
            weight[k] = w * grid.weight[k];
            cost += weight[k] * error[k] * error[k];
        }
        return cost;
    }

    std::size_t length;
    Grid grid;
    std::size_t points;
    std::vector<double> target, cosines, sines;
};

//==============================================================================
/** The minimum-phase response of the curve over n samples (the curve sampled at
    the FFT's bins), unscaled. */
std::vector<double> minimumPhaseResponse (const MagnitudeCurve& curve, std::size_t n, double sampleRate)
{
    // The real cepstrum folded onto positive times, then the spectrum
    // exponentiated back.
    std::vector<std::complex<double>> a (n);
    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        const double f = std::max (1.0, static_cast<double> (k) * sampleRate / static_cast<double> (n));
        const double logMagnitude = curve (f) / 20.0 * std::log (10.0);
        a[k] = logMagnitude;
        if (k > 0 && k < n / 2)
            a[n - k] = logMagnitude;
    }
    fft (a, true);
    for (auto& v : a)
        v /= static_cast<double> (n);
    for (std::size_t i = 1; i < n / 2; ++i)
    {
        a[i] *= 2.0;
        a[n - i] = 0.0;
    }
    fft (a, false);
    for (auto& v : a)
        v = std::exp (v);
    fft (a, true);

    std::vector<double> h (n);
    for (std::size_t i = 0; i < n; ++i)
        h[i] = a[i].real() / static_cast<double> (n);
    return h;
}
} // namespace

std::vector<double> fitCabinetResponse (const MagnitudeCurve& curve, std::size_t length, double sampleRate)
{
    // Start from the long minimum-phase design cut to length, without its DC.
    auto h = minimumPhaseResponse (curve, 8192, sampleRate);
    h.resize (length);
    removeDc (h);
    normalisePeak (h);

    h = Fit (curve, length, sampleRate).run (std::move (h));

    removeDc (h);
    normalisePeak (h);
    return h;
}
}
