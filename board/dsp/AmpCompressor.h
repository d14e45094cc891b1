#pragma once

#include "dsp/SpinIirFilter.h"

#include <cstdint>

/** Level-dependent gain stage of the amp model: the band-limited sum of both
    channels pulls the gain down quickly and lets it recover slowly. Gain at
    rest (silence) is 1.125123. */
class AmpCompressor
{
public:
    explicit AmpCompressor (double sampleRate);

    /** Audio thread, in place on both channels. */
    void process (float* const* channels, std::uint64_t n) noexcept;

    /** Detector memory cleared, envelope back to 1. */
    void reset() noexcept;

    float getEnvelope() const noexcept { return envelope; }

    static constexpr float detectorScale = 0.25118864f; // -12 dB
    static constexpr float attackWeight = 0.19498447f;
    static constexpr float releaseWeight = 0.00022387209f;
    static constexpr float makeUpGain = 1.125123f;

private:
    SpinIirFilterPair<float> detector;
    float envelope = 1.0f;
};
