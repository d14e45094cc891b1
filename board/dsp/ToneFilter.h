#pragma once

#include "dsp/BiquadCoefficients.h"
#include "dsp/LinearRamp.h"
#include "dsp/RealtimeValue.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

/** One second-order section whose normalised coefficients glide along
    linear ramps: r0 = sqrt(b0 / a0) (used squared: the section gain),
    r1 = b1 / b0, r2 = b2 / b0, r3 = -a1 / a0, r4 = -a2 / a0. */
struct RampedSection
{
    float z1[2] {}; // first delay, left and right
    float z2[2] {}; // second delay, left and right
    LinearRamp<float> r[5] { LinearRamp<float> (1.0f), LinearRamp<float> (0.0f), LinearRamp<float> (0.0f),
                             LinearRamp<float> (0.0f), LinearRamp<float> (0.0f) };
};

/** A stereo cascade of ramped sections, so that a knob can retune a filter
    without clicks: the board's tone tilt (one section, 50 ms glide) and the
    amp model's equaliser (three sections, 10 ms).

    A glide moves the coefficients sample by sample; at rest they are taken once
    per block.

    Threads: setSections runs on a setting thread and hands the new targets
    to the audio thread whole, through a real-time value; the audio thread
    takes them at the start of its next block, so coefficients of two designs
    are never mixed. A design with a different number of sections resizes the
    cascade: give those only while processing is suspended. */
class ToneFilter
{
public:
    explicit ToneFilter (double sampleRate);

    double getSampleRate() const noexcept { return sampleRate; }

    /** Setting thread. A design with as many sections as the cascade glides
        there over rampSamples (an unchanged target leaves its ramp alone);
        any other design takes effect at once, with cleared filter states. */
    void setSections (const std::vector<BiquadCoefficients>& design, std::uint64_t rampSamples);
    /** The same without building a vector: a knob's reaction may run on the
        audio thread (host automation), where nothing may be allocated. */
    void setSections (std::initializer_list<BiquadCoefficients> design, std::uint64_t rampSamples);

    /** Most sections a design may have (the amp model's equaliser has three). */
    static constexpr std::size_t maxSections = 4;

    /** Audio thread: filters both channels in place (from the calling thread's scratch
        arena while a glide runs). */
    void process (float* const* channels, std::uint64_t n) noexcept;

    /** Ends every glide at its target and clears every state. */
    void reset() noexcept;

    std::size_t getNumSections() const noexcept { return sections.size(); }

    /** The five normalised targets of a design section (r0..r4). */
    static std::array<float, 5> targetsOf (const BiquadCoefficients& c) noexcept;

private:
    struct Design
    {
        std::array<std::array<float, 5>, maxSections> targets {};
        std::size_t count = 0;
        std::uint64_t rampSamples = 0;
    };

    void setSections (const BiquadCoefficients* list, std::size_t count, std::uint64_t rampSamples);

    void applyTargets (const Design& design) noexcept;
    /** At rest: the coefficients of the block, constant within it. */
    static void processSteady (RampedSection& section, float* const* channels, std::uint64_t n) noexcept;
    /** During a glide: the coefficients move sample by sample. */
    static void processGliding (RampedSection& section, float* const* channels, std::uint64_t n) noexcept;

    double sampleRate;
    std::vector<RampedSection> sections;
    RealtimeValue<Design> design;
};
