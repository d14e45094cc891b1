/*
 * Runs audio through three swept all-pass sections with feedback and mixes the result with the
 * untouched input. A modulation signal sets the coefficient for each sample, and the section
 * states persist between blocks.
 */
#include "pedals/QZ06/PhaseVibeStage.h"

#include "dsp/ScratchArena.h"

namespace
{
// A rate of zero or less becomes 44100, which keeps the divisions in the constructors finite.
double safeRate (double fs) noexcept { return fs > 0.0 ? fs : 44100.0; }
} // namespace

void PhaseVibeChannel::run (double* x, const double* c, std::size_t n) noexcept
{
    double s1p = p1, s2p = p2, s3p = p3, s1q = q1, s2q = q2, s3q = q3, in = u;
    for (std::size_t i = 0; i < n; ++i)
    {
        // The feedback is the third section's previous output, so the loop has one sample of
        // delay. A steady input of 1 settles at -1 / 1.392 = -0.718.
        const double k = c[i];
        in = x[i] + PhaseVibeStage::feedback * s3q;
        const double y1 = k * (in + s1q) - s1p;
        s1q = y1;
        s1p = in;
        const double y2 = k * (y1 + s2q) - s2p;
        s2q = y2;
        s2p = y1;
        const double y3 = k * (y2 + s3q) - s3p;
        s3q = y3;
        s3p = y2;
        x[i] = y3;
    }
    u = in;
    p1 = s1p;
    p2 = s2p;
    p3 = s3p;
    q1 = s1q;
    q2 = s2q;
    q3 = s3q;
}

PhaseVibeStage::PhaseVibeStage (double sampleRate)
{
    const double fs = safeRate (sampleRate);
    // 50 Hz and 770 Hz times two pi: at 44100 Hz the coefficient moves from about 0.986 at
    // modulation 0 to 0.791 at 1.
    channel.base = 314.1592653589793 / fs;
    channel.range = 4838.052686528282 / fs;
}

void PhaseVibeStage::process (double* x, const double* m, std::size_t n) noexcept
{
    ScratchVector<double> input (n);
    ScratchVector<double> c (n);
    for (std::size_t i = 0; i < n; ++i)
    {
        // Saved first because run overwrites x.
        input[i] = x[i];
        c[i] = channel.coefficientFor (m[i]);
    }
    channel.run (x, c, n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = (x[i] + input[i]) * outputGain;
}

StereoPhaseVibeStage::StereoPhaseVibeStage (double sampleRate)
{
    const double fs = safeRate (sampleRate);
    left.base = 314.1592653589793 / fs;
    left.range = 4838.052686528282 / fs;
    // The right side covers 1 to 99 percent of the left's sweep, about 57.7 to 812.3 Hz against 50
    // to 820 Hz.
    right.base = left.base + 0.01 * left.range;
    right.range = 0.98 * left.range;
}

void StereoPhaseVibeStage::process (double* const* channels, const double* m, std::size_t n) noexcept
{
    PhaseVibeChannel* sides[2] = { &left, &right };
    ScratchVector<double> input (n);
    ScratchVector<double> c (n);
    for (int ch = 0; ch < 2; ++ch)
    {
        double* x = channels[ch];
        for (std::size_t i = 0; i < n; ++i)
        {
            input[i] = x[i];
            c[i] = sides[ch]->coefficientFor (m[i]);
        }
        sides[ch]->run (x, c, n);
        for (std::size_t i = 0; i < n; ++i)
            x[i] = (x[i] + input[i]) * PhaseVibeStage::outputGain;
    }
}
