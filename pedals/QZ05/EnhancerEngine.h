#pragma once

#include "dsp/LinearRamp.h"
#include "dsp/RealtimeValue.h"
#include "dsp/RealtimeValuePair.h"
#include "dsp/SpinIirFilter.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

/** The enhancer for one channel layout.

    A trapezoidal state-variable filter (735.88 Hz, damping k) splits the signal
    into low, band and high parts; mixed back as low - k band + high they give
    an all-pass, so with both knobs at 0 the enhancer changes only the phase.
    Lo Contour raises the low part and Process the high part; the high part is
    gated by a fast envelope follower so the treble lift only acts while a
    signal is present. A gently falling high shelf at 12.9 kHz closes the chain.

    In the stereo engine the split runs per channel while the gains and one
    envelope (fed by the sum of both high parts) are shared. */
template <int NumChannels>
class EnhancerEngine
{
public:
    static constexpr double splitQ = 0.21623038654659685;            // 1 / k
    static constexpr double splitDamping = 4.624696907640701;       // k
    static constexpr double splitAngle = 2311.8373231270166;        // pi * 735.8806752 Hz
    static constexpr double modelFrequency = 0.014965986394557823;  // 660 / 44100
    static constexpr double modelQ = 0.2400000000384;
    static constexpr double envelopeScale = 10000.0;
    static constexpr double bandGainRampMs = 25.0;

    explicit EnhancerEngine (double sampleRate);

    /** Setting thread: the knobs' linear gains; each recomputes the band gains. */
    void setLoContourGain (float gain);
    void setProcessGain (float gain);

    /** Audio thread: NumChannels channels of n samples in place. */
    void process (double* const* channels, std::size_t n) noexcept;

    /** Processing suspended: states cleared, every ramp ended at its target. */
    void reset() noexcept;

    /** The band gains the audio thread glides to: low, band, high (high already
        scaled by the Nyquist factor), and the glide length. */
    struct BandGains
    {
        double low = 1.0;
        double band = 1.0;
        double high = 1.0;
        std::uint64_t rampSamples = 0;
    };

private:
    using OutputFilter = std::conditional_t<NumChannels == 1, SpinIirFilter<double>, SpinIirFilterPair<double>>;

    struct SplitState
    {
        double x1 = 0.0, s1 = 0.0, s2 = 0.0;
    };

    void updateGains();
    void splitBands (double* const* x, double* const* low, double* const* band, double* const* high,
                     std::size_t n) noexcept;
    void runEnvelope (double* e, std::size_t n) noexcept;

    double sampleRate;
    RealtimeValuePair splitCoefficients;
    SplitState splitStates[NumChannels];
    double nyquistFactor = 1.0;
    RealtimeValue<BandGains> bandGains;   // whole records: a block never mixes old and new gains
    LinearRamp<double> lowRamp { 1.0 }, bandRamp { 1.0 }, highRamp { 1.0 };
    OutputFilter outputFilter;
    float loContourGain = 1.0f, processGain = 1.0f;   // setting side
    double e1 = 0.0, e2 = 0.0, held = 0.0;
    double smoothing, oneMinusSmoothing, decay;
};

using MonoEnhancerEngine = EnhancerEngine<1>;
using StereoEnhancerEngine = EnhancerEngine<2>;

extern template class EnhancerEngine<1>;
extern template class EnhancerEngine<2>;
