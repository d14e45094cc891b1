#include "board/dsp/ToneFilter.h"

#include "dsp/ScratchArena.h"

#include <algorithm>
#include <iterator>
#include <cmath>

ToneFilter::ToneFilter (double rate) : sampleRate (rate)
{
}

// Taking b0 out of the numerator leaves one gain and four ratios to glide. With b0 = 2, b1 = 1 and
// a0 = 0.5 the gain is 4, stored as 2, and r1 is 0.5; 4 * 0.5 restores b1 / a0 = 2. b0 and a0 must
// be nonzero and of equal sign.
std::array<float, 5> ToneFilter::targetsOf (const BiquadCoefficients& c) noexcept
{
    const double g = c.b0 / c.a0;
    return { static_cast<float> (std::sqrt (g)), static_cast<float> (c.b1 / c.b0), static_cast<float> (c.b2 / c.b0),
             static_cast<float> (-c.a1 / c.a0), static_cast<float> (-c.a2 / c.a0) };
}

void ToneFilter::setSections (const std::vector<BiquadCoefficients>& list, std::uint64_t rampSamples)
{
    setSections (list.data(), list.size(), rampSamples);
}

void ToneFilter::setSections (std::initializer_list<BiquadCoefficients> list, std::uint64_t rampSamples)
{
    setSections (list.begin(), list.size(), rampSamples);
}

void ToneFilter::setSections (const BiquadCoefficients* list, std::size_t count, std::uint64_t rampSamples)
{
    count = std::min (count, maxSections);   // the callers' designs have one or three

    Design d;
    d.rampSamples = rampSamples;
    d.count = count;
    for (std::size_t i = 0; i < count; ++i)
        d.targets[i] = targetsOf (list[i]);

    if (count != sections.size())
    {
        // Only while processing is suspended: the cascade is rebuilt, and a
        // new cascade starts exactly on its design, from silence.
        sections.assign (count, RampedSection {});
        applyTargets (d);
        for (auto& s : sections)
            for (auto& r : s.r)
                r.snap();
    }

    // After a rebuild this hands over targets the ramps already hold, so the next block starts no
    // glide.
    design.publish (d);
}

void ToneFilter::applyTargets (const Design& d) noexcept
{
    // Keeps a design for another section count from being applied to this cascade.
    if (d.count != sections.size())
        return;
    for (std::size_t i = 0; i < sections.size(); ++i)
        for (int k = 0; k < 5; ++k)
            sections[i].r[k].setTarget (d.targets[i][static_cast<std::size_t> (k)], d.rampSamples);
}

void ToneFilter::process (float* const* channels, std::uint64_t n) noexcept
{
    if (n == 0)
        return;

    applyTargets (design.acquire());
    design.release();

    for (auto& s : sections)
    {
        const bool gliding = std::any_of (std::begin (s.r), std::end (s.r), [] (const LinearRamp<float>& r) { return r.isRunning(); });
        if (gliding)
            processGliding (s, channels, n);
        else
            processSteady (s, channels, n);
    }
}

void ToneFilter::processSteady (RampedSection& s, float* const* channels, std::uint64_t n) noexcept
{
    float r[5];
    for (int k = 0; k < 5; ++k)
        r[k] = s.r[k].skip (n);
    const float gain = r[0] * r[0];

    for (int c = 0; c < 2; ++c)
    {
        float* x = channels[c];
        float z1 = s.z1[c], z2 = s.z2[c];
        for (std::uint64_t i = 0; i < n; ++i)
        {
            // Transposed direct form II with the section gain applied first.
            const float in = x[i] * gain;
            const float y = in + z1;
            z1 = y * r[3] + in * r[1] + z2;
            z2 = y * r[4] + in * r[2];
            x[i] = y;
        }
        s.z1[c] = z1;
        s.z2[c] = z2;
    }
}

void ToneFilter::processGliding (RampedSection& s, float* const* channels, std::uint64_t n) noexcept
{
    // Sample by sample: coefficients that moved once per block would step by a whole
    // block's share of the glide (all of it when the block is longer than the glide),
    // and a section's states turn such a step into a click.
    const auto count = static_cast<std::size_t> (n);
    ScratchVector<float> r0 (count), r1 (count), r2 (count), r3 (count), r4 (count);
    s.r[0].fill (r0, n);
    s.r[1].fill (r1, n);
    s.r[2].fill (r2, n);
    s.r[3].fill (r3, n);
    s.r[4].fill (r4, n);

    for (int c = 0; c < 2; ++c)
    {
        float* x = channels[c];
        float z1 = s.z1[c], z2 = s.z2[c];
        for (std::size_t i = 0; i < count; ++i)
        {
            const float in = x[i] * (r0[i] * r0[i]);
            const float y = in + z1;
            z1 = y * r3[i] + in * r1[i] + z2;
            z2 = y * r4[i] + in * r2[i];
            x[i] = y;
        }
        s.z1[c] = z1;
        s.z2[c] = z2;
    }
}

void ToneFilter::reset() noexcept
{
    // Takes the newest design first, so that the snap below ends on it and not on earlier targets.
    applyTargets (design.acquire());
    design.release();
    for (auto& s : sections)
    {
        for (auto& r : s.r)
            r.snap();
        s.z1[0] = s.z1[1] = s.z2[0] = s.z2[1] = 0.0f;
    }
}
