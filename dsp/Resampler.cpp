/*
 * Converts the sample rate of several float channels with soxr, one separate one-shot conversion
 * per channel. Settings and buffer pointers go into one job record on the caller's stack; each
 * channel task reads it and writes only to its own output buffer. The call returns, or rethrows a
 * task's exception, once all tasks have ended.
 */
#include "dsp/Resampler.h"

#include "dsp/VectorOps.h"

#include <future>

namespace QN
{
template <>
void Resampler::resampleParallel<float> (std::uint64_t numChannels, const float* const* input, std::uint64_t inLength,
                                         double inRate, float* const* output, std::uint64_t outLength, double outRate)
{
    if (inRate == outRate)
    {
        // This path copies inLength samples and ignores outLength, so each output needs room for
        // inLength.
        for (std::uint64_t c = 0; c < numChannels; ++c)
            if (output[c] != input[c])
                vecops::copy (input[c], output[c], inLength);
        return;
    }

    if (numChannels == 0)
        return;

    JobRecord job;
    job.input.assign (input, input + numChannels);
    job.output.assign (output, output + numChannels);
    job.inRate = inRate;
    job.outRate = outRate;
    job.inLength = inLength;
    job.outLength = outLength;
    job.ioSpec = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    job.qualitySpec = soxr_quality_spec (SOXR_VHQ, 0);
    job.runtimeSpec = soxr_runtime_spec (1);
    // From 48000 to 96000 this is 0.5: twice as many samples carry the response, so each is halved
    // to keep their sum.
    job.gainFactor = inRate / outRate;

    if (numChannels == 1)
    {
        resampleChannel (job, 0);
        return;
    }

    // Declared after job, so if starting a task throws, these futures are destroyed first, and a
    // std::async future waits for its task when destroyed.
    std::vector<std::future<void>> tasks;
    tasks.reserve (numChannels);
    for (std::uint64_t c = 0; c < numChannels; ++c)
        tasks.push_back (std::async (std::launch::async, [&job, c] { resampleChannel (job, c); }));

    // Wait for every task before leaving, even if one of them failed, since
    // they all read the job record on this stack frame.
    std::exception_ptr failure;
    for (auto& t : tasks)
    {
        try
        {
            t.get();
        }
        catch (...)
        {
            if (! failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception (failure);
}

void Resampler::resampleChannel (const JobRecord& job, std::uint64_t channel)
{
    const float* in[1] = { job.input[channel] };
    float* out[1] = { job.output[channel] };
    std::size_t produced = 0;

    const auto error = soxr_oneshot (job.inRate, job.outRate, 1,
                                     static_cast<soxr_in_t> (in), static_cast<std::size_t> (job.inLength), nullptr,
                                     static_cast<soxr_out_t> (out), static_cast<std::size_t> (job.outLength), &produced,
                                     &job.ioSpec, &job.qualitySpec, &job.runtimeSpec);
    // With produced at 0 the fill below clears the whole channel, including anything written
    // before the error.
    if (error != nullptr)
        produced = 0;

    if (produced < job.outLength)
        vecops::zero (out[0] + produced, static_cast<std::size_t> (job.outLength - produced));

    vecops::multiplyConstant (out[0], static_cast<float> (job.gainFactor), out[0], static_cast<std::size_t> (job.outLength));
}
} // namespace QN
