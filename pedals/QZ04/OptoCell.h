#pragma once

#include "dsp/SmoothedValue.h"
#include "dsp/SpinIirFilter.h"
#include "pedals/QZ04/OptoGainComputer.h"

#include <atomic>
#include <cstddef>
#include <type_traits>

/** The optical compressor for one channel layout: the optical gain law on the
    signal's level, the output gain, then a fixed high shelf (+6 dB from
    3260 Hz, steepest slope) that brightens the compressed sound.

    The stereo cell is linked: one gain, computed from |(left + right) / 2|,
    serves both channels. */
template <int NumChannels>
class OptoCell
{
public:
    /** Default threshold: -11.5 dB, the Threshold knob at 5. */
    static constexpr double defaultThreshold = 0.266072506;

    explicit OptoCell (double sampleRate);

    /** Any thread: output gain target with a 10 ms ramp at this cell's rate. */
    void setOutputGain (double gain);
    /** Any thread: linear threshold, taken by the audio thread once per block. */
    void setThreshold (double linear) noexcept { threshold.store (linear, std::memory_order_relaxed); }

    /** Audio thread: NumChannels channels of n samples in place. */
    void process (double* const* channels, std::size_t n) noexcept;

    /** Processing suspended: filter memory cleared, output gain snapped, gain back to 1. */
    void reset() noexcept;

    double getGain() const noexcept { return gainComputer.getGain(); }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    using OutputFilter = std::conditional_t<NumChannels == 1, SpinIirFilter<double>, SpinIirFilterPair<double>>;

    OutputFilter outputFilter;
    double sampleRate;
    SmoothedValue outputGain { 1.0 };
    std::atomic<double> threshold { defaultThreshold };
    OptoGainComputer gainComputer;
};

using OptoCellMono = OptoCell<1>;
using OptoCellStereo = OptoCell<2>;

extern template class OptoCell<1>;
extern template class OptoCell<2>;
