#pragma once

#include "dsp/BiquadCoefficients.h"
#include "dsp/LinearRamp.h"

#include <cmath>
#include <cstdint>
#include <vector>

/** One section of a cascade whose coefficients glide: filter states plus
    five ramps holding the gain root r0 = sqrt(b0 / a0) and the ratios
    r1 = b1 / b0, r2 = b2 / b0, r3 = -a1 / a0, r4 = -a2 / a0. A new section
    is silent (zero states) and passes audio (r0 = 1, the rest 0). The
    processing itself belongs to the filter that owns the cascade. */
struct MonoBiquadSection
{
    double s1 = 0.0, s2 = 0.0;
    LinearRamp<double> r0 { 1.0 }, r1 { 0.0 }, r2 { 0.0 }, r3 { 0.0 }, r4 { 0.0 };

    void clearStates() noexcept { s1 = s2 = 0.0; }
};

/** The same with the states of two channels and one set of ramps. */
struct StereoBiquadSection
{
    double s1L = 0.0, s2L = 0.0, s1R = 0.0, s2R = 0.0;
    LinearRamp<double> r0 { 1.0 }, r1 { 0.0 }, r2 { 0.0 }, r3 { 0.0 }, r4 { 0.0 };

    void clearStates() noexcept { s1L = s2L = s1R = s2R = 0.0; }
};

/** An ordered vector of ramped sections, processed in vector order. */
template <typename Section>
struct RampedBiquadCascade
{
    std::vector<Section> sections;

    /** Gives section k the targets of designed section k; the cascade
        already has one section per designed section. */
    void loadTargets (const BiquadCascade& designed, std::uint64_t rampSamples) noexcept
    {
        for (std::size_t k = 0; k < designed.size() && k < sections.size(); ++k)
        {
            const auto& d = designed[k];
            auto& s = sections[k];
            s.r0.setTarget (std::sqrt (d.b0 / d.a0), rampSamples);
            s.r1.setTarget (d.b1 / d.b0, rampSamples);
            s.r2.setTarget (d.b2 / d.b0, rampSamples);
            s.r3.setTarget (-d.a1 / d.a0, rampSamples);
            s.r4.setTarget (-d.a2 / d.a0, rampSamples);
        }
    }

    /** With the same number of sections the coefficients glide to the new
        design; a different number resizes the cascade (allocates) and then
        jumps to the design with cleared states. */
    void setSections (const BiquadCascade& designed, std::uint64_t rampSamples)
    {
        if (designed.size() != sections.size())
        {
            sections.resize (designed.size());
            loadTargets (designed, rampSamples);
            snap();
            return;
        }
        loadTargets (designed, rampSamples);
    }

    /** Every section: states 0, every ramp at its target. */
    void snap() noexcept
    {
        for (auto& s : sections)
        {
            s.clearStates();
            for (auto* r : { &s.r0, &s.r1, &s.r2, &s.r3, &s.r4 })
                r->snap();
        }
    }
};

using MonoBiquadCascade = RampedBiquadCascade<MonoBiquadSection>;
using StereoBiquadCascade = RampedBiquadCascade<StereoBiquadSection>;
