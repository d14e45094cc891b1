#pragma once

#include <soxr.h>

#include <cstdint>
#include <vector>

namespace QN
{
/** Converts multichannel blocks of float samples from one sample rate to
    another in one call (the board's built-in impulse responses, recorded at
    48 kHz, are brought to the host's rate this way). One converter per
    channel, channels converted in parallel tasks. Never on the audio thread:
    it allocates and blocks until every channel is done. */
class Resampler
{
public:
    /** What every channel task needs; shared read-only by the tasks. */
    struct JobRecord
    {
        std::vector<const float*> input;
        std::vector<float*> output;
        double inRate = 0.0;
        double outRate = 0.0;
        std::uint64_t inLength = 0;
        std::uint64_t outLength = 0;
        soxr_io_spec_t ioSpec {};
        soxr_quality_spec_t qualitySpec {};
        soxr_runtime_spec_t runtimeSpec {};
        double gainFactor = 1.0;   // inRate / outRate
    };

    /** Converts numChannels channels of inLength samples at inRate into
        outLength samples at outRate. The caller owns all buffers; every
        output vector holds outLength samples.

        Equal rates copy the input unchanged (an output that is its input is
        left alone). Otherwise each channel is converted as one final block,
        padded with zeros when the converter delivers fewer than outLength
        samples (a converter error leaves the channel silent), and scaled by
        inRate / outRate, so that a convolution with a resampled impulse
        response keeps its gain. */
    template <typename Sample>
    static void resampleParallel (std::uint64_t numChannels, const Sample* const* input, std::uint64_t inLength,
                                  double inRate, Sample* const* output, std::uint64_t outLength, double outRate);

    /** One channel of a job (runs on a channel task). */
    static void resampleChannel (const JobRecord& job, std::uint64_t channel);
};

template <>
void Resampler::resampleParallel<float> (std::uint64_t numChannels, const float* const* input, std::uint64_t inLength,
                                         double inRate, float* const* output, std::uint64_t outLength, double outRate);
} // namespace QN
