#include "pedals/QZ01/OnePoleStage.h"

#include "dsp/MsToSamples.h"
#include "dsp/ScratchArena.h"

#include <algorithm>
#include <cmath>

namespace
{
/** k / fs, held at 1 at most. Above 1 the one-pole's feedback (1 - c) turns
    negative and beyond 2 the filter diverges, which the overdrive's k1 would
    reach at 8 kHz; at 1 the low-pass simply passes its input, which is what
    a corner above the Nyquist frequency means anyway. */
double onePoleCoefficient (double k, double sampleRate) noexcept
{
    if (! (sampleRate > 0.0))
        return 1.0;
    return std::min (k / sampleRate, 1.0);
}
} // namespace

OnePoleStage::OnePoleStage (int channels, double sampleRate, Corners corners)
    : numChannels (channels == 1 ? 1 : 2),
      rampLength (msToSamples (10.0, sampleRate)),
      c2 (onePoleCoefficient (corners.k2, sampleRate)),
      oneMinusC2 (1.0 - c2),
      c1 (onePoleCoefficient (corners.k1, sampleRate)),
      oneMinusC1 (1.0 - c1)
{
}

void OnePoleStage::setFuzz (double x) { setGains (fuzzDriveGains (x)); }

void OnePoleStage::setDrive (double x) { setGains (overdriveDriveGains (x)); }

void OnePoleStage::setGains (DriveGains gains)
{
    driveGain.setTarget (gains.driveGain, rampLength);
    inputGain.setTarget (gains.inputGain, rampLength);
}

void OnePoleStage::reset()
{
    driveGain.snap();
    inputGain.snap();
    for (auto& s : states)
        s = {};
}

void OnePoleStage::filterChannel (double* x, std::size_t n, FilterState& state) const noexcept
{
    double y1 = state.y1, y2 = state.y2, y3 = state.y3;
    for (std::size_t i = 0; i < n; ++i)
    {
        y1 = oneMinusC1 * y1 + c1 * x[i];
        y2 = oneMinusC2 * y2 + c2 * y1;
        y3 = oneMinusC2 * y3 + c2 * y2;
        x[i] = y1 - y3;
    }
    state = { y1, y2, y3 };
}

void OnePoleStage::process (double* const* channels, std::size_t n)
{
    if (n == 0)
        return;

    for (int c = 0; c < numChannels; ++c)
        filterChannel (channels[c], n, states[c]);

    // Denominator blocks d = 1 + gA * |b|, one per channel.
    ScratchBuffer<double> denominators (n);
    for (int c = 0; c < numChannels; ++c)
    {
        const double* b = channels[c];
        double* d = denominators[c];
        for (std::size_t i = 0; i < n; ++i)
            d[i] = std::abs (b[i]);
    }

    if (numChannels == 1)
    {
        driveGain.applyGainMono (denominators[0], n);
        inputGain.applyGainMono (channels[0], n);
    }
    else
    {
        driveGain.applyGainStereo (denominators.getChannels(), n);
        inputGain.applyGainStereo (channels, n);
    }

    for (int c = 0; c < numChannels; ++c)
    {
        double* b = channels[c];
        const double* d = denominators[c];
        for (std::size_t i = 0; i < n; ++i)
            b[i] /= (d[i] + 1.0);
    }
}
