/*
 * Derives one smoothed gain from the filtered sum of both channels and applies it to both, so the
 * stereo image does not shift. The envelope carries over between blocks.
 */
#include "board/dsp/AmpCompressor.h"

#include "dsp/FilterDesign.h"
#include "dsp/ScratchArena.h"
#include "dsp/VectorOps.h"

AmpCompressor::AmpCompressor (double sampleRate)
{
    auto sections = designFilterCascade (0, 2, FilterKind::lowPass, 10000.0, 1.06, 0.0, sampleRate);
    const auto highPass = designFilterCascade (0, 2, FilterKind::highPass, 200.0, 1.06, 0.0, sampleRate);
    // High-pass and low-pass sections in series leave roughly 200 Hz to 10 kHz to steer the gain.
    sections.insert (sections.end(), highPass.begin(), highPass.end());
    detector.init (sections);
}

void AmpCompressor::process (float* const* channels, std::uint64_t n) noexcept
{
    if (n == 0)
        return;

    const auto count = static_cast<std::size_t> (n);
    ScratchBuffer<float> detect (n);
    for (int c = 0; c < 2; ++c)
        vecops::copy (channels[c], detect[c], count);
    detector.process (detect.getChannels(), n);

    // g = 1 / (1 + k |L + R|), into the left copy.
    float* g = detect[0];
    vecops::add (detect[0], detect[1], g, count);
    vecops::abs (g, g, count);
    vecops::multiplyConstant (g, detectorScale, g, count);
    vecops::addConstant (g, 1.0f, g, count);
    vecops::reciprocal (g, g, count);

    // Fast towards less gain, slow back; the weights are per sample, at any rate.
    float e = envelope;
    for (std::size_t i = 0; i < count; ++i)
    {
        // With e = 1 and |L + R| = 1, g is about 0.799 and e drops to about 0.961 in one sample.
        const float w = e > g[i] ? attackWeight : releaseWeight;
        e = e + (g[i] - e) * w;
        g[i] = e;
    }
    envelope = e;

    vecops::multiplyConstant (g, makeUpGain, g, count);
    for (int c = 0; c < 2; ++c)
        vecops::multiply (channels[c], g, channels[c], count);
}

void AmpCompressor::reset() noexcept
{
    detector.reset();
    envelope = 1.0f;
}
