#pragma once

#include "dsp/BiquadCoefficients.h"

#include <complex>
#include <vector>

/** Response-matched biquad design.

    A section made with the bilinear transform bends its response near the
    Nyquist frequency (a high shelf at 13 kHz in a 44.1 kHz system loses
    its shape). Here the analog prototype is evaluated on a frequency grid,
    the minimum phase belonging to its magnitude is derived with a Hilbert
    transform, and a digital biquad is fitted to that complex response at a
    set of frequencies by linear least squares.

    Runs on the thread that builds the filter; allocates freely; never on
    the audio thread. */

/** Magnitude and phase of an analog prototype at a list of frequencies. */
struct AnalogResponse
{
    std::vector<double> magnitude;
    std::vector<double> phase;
};

/** One point of the fitted response. */
struct ResponsePoint
{
    double frequency;
    double magnitude;
    double phase;
};

/** The cookbook's analog prototypes (order 2, kinds 0 to 6; order 1, kinds
    0, 1, 4, 5) at s = j f / fc, without frequency warping. Any other order
    or kind gives 0 at every frequency. */
AnalogResponse evaluateAnalogPrototype (int order, int kind, double fc, double q, double gainDb,
                                        const std::vector<double>& frequencies);

/** Equation-error least-squares fit of a biquad (a0 = 1) to the points,
    which must be in ascending frequency order. */
BiquadCoefficients fitSectionToResponse (const std::vector<ResponsePoint>& points, double sampleRate);

/** The response-matched section for an analog prototype of order 1 or 2.
    The least-squares fit can place a pole outside the unit circle (first-
    order shelves and low-passes at high sample rates do); such poles are
    reflected inside with the magnitude response kept. A sample rate that
    is not positive gives the identity section. */
BiquadCoefficients designResponseMatchedSection (int order, int kind, double fc, double q,
                                                 double gainDb, double sampleRate);

/** The same section with every pole outside the unit circle replaced by its
    mirror image 1 / conj(p) and the gain corrected so that the magnitude
    response is unchanged (a0 = 1 in the result). */
BiquadCoefficients reflectPolesIntoUnitCircle (const BiquadCoefficients& section);

/** The 513-point design grid: k * (fs / 2) / 512 for k = 0 ... 512. */
std::vector<double> responseMatchingGrid (double sampleRate);

/** The fit points that designResponseMatchedSection uses, given the grid
    magnitudes and minimum phases (exposed for tests). */
std::vector<ResponsePoint> chooseFitPoints (const std::vector<double>& grid, const std::vector<double>& magnitude,
                                            const std::vector<double>& phase, double fc, double sampleRate);

/** Minimum phase on the 513-point grid belonging to the magnitudes. */
std::vector<double> minimumPhaseOnGrid (const std::vector<double>& magnitude);

/** Analytic signal of a real sequence of 1024 samples (the input plus j
    times its Hilbert transform), computed through FFTW. */
class HilbertTransform
{
public:
    static constexpr int fullSize = 1024;
    static constexpr int halfSize = 513;

    HilbertTransform();
    ~HilbertTransform();

    /** input: fullSize reals; returns fullSize complex values. */
    const std::vector<std::complex<double>>& analyticSignal (const std::vector<double>& input);

    HilbertTransform (const HilbertTransform&) = delete;
    HilbertTransform& operator= (const HilbertTransform&) = delete;

private:
    struct Plans;
    Plans* plans;
    std::vector<std::complex<double>> output;
};

/** A filter as zeros, poles and a gain; evaluates the response anywhere on
    the complex plane. A zero whose real part is infinite stands for a zero
    at infinity and is skipped. */
struct PoleZeroResponse
{
    std::vector<std::complex<double>> poles;
    std::vector<std::complex<double>> zeros;
    double gain = 1.0;

    std::complex<double> responseAt (std::complex<double> z) const;
    double magnitudeAt (std::complex<double> z) const;
    double phaseAt (std::complex<double> z) const;

    /** The same at a normalised angular frequency w (z = e^{jw}). */
    std::complex<double> responseAt (double w) const;
    double magnitudeAt (double w) const;
    double phaseAt (double w) const;
};
