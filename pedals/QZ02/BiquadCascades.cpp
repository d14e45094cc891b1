/*
 * Passes filter designs from a setting thread to the audio thread and runs the cascade on them.
 * setSections numbers and publishes a design; process and reset compare that number with
 * loadedSerial and turn a new design into ramp targets. Sections run one after another, each over
 * the whole block, so one section's output is the next one's input.
 */
#include "pedals/QZ02/BiquadCascades.h"

#include <algorithm>
#include <cmath>

template <int NumChannels>
void RampedBiquadCascade<NumChannels>::setSections (const BiquadCoefficients* list, std::size_t count,
                                                      std::uint64_t rampLength)
{
    Design d;
    d.count = (int) std::min<std::size_t> (count, maxSections);
    std::copy_n (list, d.count, d.sections.begin());
    d.rampLength = rampLength;
    d.serial = ++nextSerial;

    if ((std::size_t) d.count != sections.size())
    {
        // Only ever during a rate change, while the audio thread is kept out.
        sections.assign ((std::size_t) d.count, Section {});
        // Published here too, although loaded directly below: with loadedSerial matching, the next
        // takePendingDesign neither loads it again nor falls back to an older record.
        design.publish (d);
        loadTargets (d);
        loadedSerial = d.serial;
        for (auto& s : sections)
            for (auto& r : s.r)
                r.snap();
        return;
    }

    design.publish (d);
}

template <int NumChannels>
void RampedBiquadCascade<NumChannels>::loadTargets (const Design& d) noexcept
{
    const auto count = std::min<std::size_t> ((std::size_t) d.count, sections.size());
    for (std::size_t k = 0; k < count; ++k)
    {
        const auto& c = d.sections[k];
        auto* r = sections[k].r;
        // Held as a square root because process squares the ramped value: b0 / a0 = 4 is kept as
        // 2. The ratio must not be negative, and b0 must not be zero for the two divisions below.
        r[0].setTarget (std::sqrt (c.b0 / c.a0), d.rampLength);
        r[1].setTarget (c.b1 / c.b0, d.rampLength);
        r[2].setTarget (c.b2 / c.b0, d.rampLength);
        r[3].setTarget (-c.a1 / c.a0, d.rampLength);
        r[4].setTarget (-c.a2 / c.a0, d.rampLength);
    }
}

template <int NumChannels>
void RampedBiquadCascade<NumChannels>::takePendingDesign() noexcept
{
    const auto& d = design.acquire();
    if (d.serial != loadedSerial)
    {
        loadTargets (d);
        loadedSerial = d.serial;
    }
    design.release();
}

template <int NumChannels>
void RampedBiquadCascade<NumChannels>::process (double* const* channels, std::size_t n) noexcept
{
    if (n == 0 || sections.empty())
        return;

    takePendingDesign();

    for (auto& s : sections)
    {
        const double g = s.r[0].next (n);
        const double c1 = s.r[1].next (n);
        const double c2 = s.r[2].next (n);
        const double m1 = s.r[3].next (n);
        const double m2 = s.r[4].next (n);
        const double gain = g * g;   // b0 / a0

        for (int ch = 0; ch < NumChannels; ++ch)
        {
            double* x = channels[ch];
            double s1 = s.s1[ch], s2 = s.s2[ch];
            for (std::size_t i = 0; i < n; ++i)
            {
                const double in = x[i] * gain;
                const double y = in + s1;
                // This needs the previous sample's s2, so it must run before s2 is overwritten.
                s1 = y * m1 + in * c1 + s2;
                s2 = y * m2 + in * c2;
                x[i] = y;
            }
            s.s1[ch] = s1;
            s.s2[ch] = s2;
        }
    }
}

template <int NumChannels>
void RampedBiquadCascade<NumChannels>::reset() noexcept
{
    // Taken before the snap, so the ramps end on the newest design.
    takePendingDesign();
    for (auto& s : sections)
    {
        for (int ch = 0; ch < NumChannels; ++ch)
            s.s1[ch] = s.s2[ch] = 0.0;
        for (auto& r : s.r)
            r.snap();
    }
}

template class RampedBiquadCascade<1>;
template class RampedBiquadCascade<2>;
