/*
 * Splits the signal into low, band and high parts, scales each with a gliding gain, gates the high
 * part with an envelope and sums them through an output filter. Knob setters combine both gains
 * into one record and publish it; process picks that record up at the start of a block and sets
 * the ramps towards it. Filter states, ramps and envelope carry over between blocks, and reset
 * clears the states and ends the glides. The envelope must read the high part before its gain is
 * applied.
 */
#include "pedals/QZ05/EnhancerEngine.h"

#include "dsp/FilterDesign.h"
#include "dsp/MsToSamples.h"
#include "dsp/ScratchArena.h"
#include "dsp/VectorOps.h"
#include "pedals/QZ05/EnhancerResponse.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The envelope reads the high part with this gain (the stereo engine with
    half of it, applied to the sum of both channels). */
constexpr double monoEnvelopeInputGain = 1.2469467059779735;
constexpr double stereoEnvelopeInputGain = 0.6234733529889868;

double splitG (double fs, double angle)
{
    // The tangent prewarps the trapezoidal integrator so that the corner lands on the intended
    // frequency. At 44100 Hz this gives about 0.0525; a rate of zero or less gives 0 instead of a
    // division by zero.
    return fs > 0.0 ? std::tan (angle / fs) : 0.0;
}
} // namespace

template <int NumChannels>
EnhancerEngine<NumChannels>::EnhancerEngine (double fs)
    : sampleRate (fs),
      splitCoefficients (splitG (fs, splitAngle), splitDamping),
      smoothing (std::pow (10.0, std::log (0.63) / (fs * 0.0025))),
      oneMinusSmoothing (1.0 - smoothing),
      decay (std::pow (10.0, std::log (0.63) / fs))
{
    // Without a positive rate no filter can be designed, so the output filter keeps its default
    // state.
    if (fs > 0.0)
    {
        auto sections = designFilterCascade (1, 2, 5, 12925.0, 0.84, -0.87, fs);
        for (auto& s : sections)
            s.scaleGain (std::pow (10.0, 0.027));   // +0.54 dB make-up
        outputFilter.init (sections);
    }
    nyquistFactor = evaluateResponse (modelFrequency, modelQ, 1.0, -1.0, 1.0);
    // Unity gains with a zero-length ramp stand until a setter publishes the knobs' own.
    bandGains.publish ({ 1.0, 1.0, 1.0, 0 });
}

template <int NumChannels>
void EnhancerEngine<NumChannels>::setLoContourGain (float gain)
{
    // Kept because the high gain depends on both knobs: a change of either one has to rebuild the
    // whole record from the two stored values.
    loContourGain = gain;
    updateGains();
}

template <int NumChannels>
void EnhancerEngine<NumChannels>::setProcessGain (float gain)
{
    processGain = gain;
    updateGains();
}

template <int NumChannels>
void EnhancerEngine<NumChannels>::updateGains()
{
    const double lowGain = loContourGain, bandGain = -1.0, highGain = processGain;
    // With both knobs at gain 1 the factor is 1. With Process at +15 dB (5.62) and Lo Contour at 1
    // it is about 1.20, so the published high gain is about 6.77. The model frequency is a fixed
    // fraction of the sample rate, so the factor is the same at every rate.
    nyquistFactor = evaluateResponse (modelFrequency, modelQ, lowGain, bandGain, highGain);
    // Dividing by splitQ turns the band gain of -1 into -k, about -4.62, the weight that makes
    // low, band and high sum to an all-pass.
    bandGains.publish ({ lowGain, bandGain / splitQ, highGain * nyquistFactor, msToSamples (bandGainRampMs, sampleRate) });
}

template <int NumChannels>
void EnhancerEngine<NumChannels>::splitBands (double* const* x, double* const* low, double* const* band,
                                              double* const* high, std::size_t n) noexcept
{
    ScratchVector<double> G (n);
    ScratchVector<double> K (n);
    ScratchVector<double> m (n);
    ScratchVector<double> m2 (n);
    ScratchVector<double> two (n);
    ScratchVector<double> u (n);

    // Filled once per block, ahead of the channel loop, so all channels run on identical
    // coefficients and the division below is not repeated for each of them.
    splitCoefficients.fill (G, K, n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const double gk = G[i] + K[i];
        // Solves the trapezoidal step for the new band value in closed form, so the feedback loop
        // needs no extra sample of delay.
        const double d = 1.0 / (1.0 + G[i] * gk);
        m[i] = G[i] * d;
        m2[i] = G[i] * m[i];
        two[i] = 2.0 * m[i];
        u[i] = gk * two[i];
    }

    for (int c = 0; c < NumChannels; ++c)
    {
        auto& st = splitStates[c];
        double x1 = st.x1, s1 = st.s1, s2 = st.s2;
        const double* in = x[c];
        double* lo = low[c];
        double* bp = band[c];
        for (std::size_t i = 0; i < n; ++i)
        {
            // s1 and s2 are the previous band and low outputs themselves, not separate integrator
            // memories. Hence the step needs the previous input x1 as well.
            const double J = in[i] + x1 - 2.0 * s2;
            x1 = in[i];
            const double s1New = m[i] * J - u[i] * s1 + s1;
            // Uses the old s1, which is why both new values are worked out before either state is
            // replaced.
            const double s2New = m2[i] * J + two[i] * s1 + s2;
            s1 = s1New;
            s2 = s2New;
            lo[i] = s2;
            bp[i] = s1;
        }
        st = { x1, s1, s2 };

        // The high part is what remains of the input after k times band and low are taken away. It
        // therefore needs x still unmodified here.
        double* hp = high[c];
        for (std::size_t i = 0; i < n; ++i)
            hp[i] = in[i] - K[i] * bp[i] - lo[i];
    }
}

template <int NumChannels>
void EnhancerEngine<NumChannels>::runEnvelope (double* e, std::size_t n) noexcept
{
    const double a = smoothing, b = oneMinusSmoothing;
    for (std::size_t i = 0; i < n; ++i)
    {
        // Two one-pole smoothers in series; the second reads the value the first has just
        // produced.
        e1 = a * e1 + b * e[i];
        e2 = b * e1 + a * e2;
        const double r = std::min (1.0, envelopeScale * e2);
        // Maps the level to a gate between 0 and 1: r = 0.29 or less gives 0, r = 0.5 gives 0.5
        // and r = 1 gives 1. With the scale of 10000 the gate is fully open from a smoothed level
        // of 0.0001.
        const double v = std::max (0.0, 2.0 * r * (2.0 - r) - 1.0);
        // Rises at once and falls slowly, to about 35 percent after one second at any sample rate,
        // so the treble does not flutter between notes.
        held = v > held ? v : held * decay;
        e[i] = held;
    }
}

template <int NumChannels>
void EnhancerEngine<NumChannels>::process (double* const* x, std::size_t n) noexcept
{
    if (n == 0)
        return;

    ScratchBuffer<double> low (n);
    ScratchBuffer<double> band (n);
    ScratchBuffer<double> high (n);
    ScratchBuffer<double> h0 (n);
    ScratchVector<double> envelope (n);
    ScratchVector<double> ramp (n);

    splitBands (x, low.getChannels(), band.getChannels(), high.getChannels(), n);
    // Copied before the ramps scale the high part, so the gate follows the signal and not the
    // Process setting.
    for (int c = 0; c < NumChannels; ++c)
        vecops::copy (high[c], h0[c], n);

    {
        // The record is read between acquire and release; the ramps have taken their targets
        // before it is given back.
        const auto& g = bandGains.acquire();
        lowRamp.setTarget (g.low, g.rampSamples);
        bandRamp.setTarget (g.band, g.rampSamples);
        highRamp.setTarget (g.high, g.rampSamples);
        bandGains.release();
    }
    for (auto [r, parts] : { std::pair { &lowRamp, &low }, std::pair { &bandRamp, &band }, std::pair { &highRamp, &high } })
    {
        // One ramp fill serves all channels, which keeps the stereo gains equal sample by sample.
        r->fill (ramp, n);
        for (int c = 0; c < NumChannels; ++c)
            vecops::multiply ((*parts)[c], ramp, (*parts)[c], n);
    }

    if constexpr (NumChannels == 1)
    {
        vecops::multiplyConstant (h0[0], monoEnvelopeInputGain, envelope, n);
    }
    else
    {
        vecops::add (h0[0], h0[1], envelope, n);
        vecops::multiplyConstant (envelope, stereoEnvelopeInputGain, envelope, n);
    }
    vecops::abs (envelope, envelope, n);
    runEnvelope (envelope, n);

    for (int c = 0; c < NumChannels; ++c)
    {
        // A plain addition suffices because the band part already carries its negative weight.
        vecops::add (low[c], band[c], x[c], n);
        multiplyAdd (x[c], envelope, high[c], x[c], n);
    }

    if constexpr (NumChannels == 1)
        outputFilter.process (x[0], n);
    else
        outputFilter.process (x, n);
}

template <int NumChannels>
void EnhancerEngine<NumChannels>::reset() noexcept
{
    for (auto& st : splitStates)
        st = {};
    splitCoefficients.snap();
    {
        // The glides end where the knobs are now, so a freshly prepared engine
        // starts with its settings in force rather than gliding from unity.
        const auto& g = bandGains.acquire();
        lowRamp.snapTo (g.low);
        bandRamp.snapTo (g.band);
        highRamp.snapTo (g.high);
        bandGains.release();
    }
    outputFilter.reset();
    // With held at 0 the gate starts closed and opens when the high part brings in enough level.
    e1 = e2 = held = 0.0;
}

// The member bodies live here, so another channel count would need its own instantiation.
template class EnhancerEngine<1>;
template class EnhancerEngine<2>;
