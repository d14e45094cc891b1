#pragma once

#include "dsp/BiquadCoefficients.h"
#include "dsp/LinearRamp.h"
#include "dsp/RealtimeValue.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

/** A cascade of second-order sections whose coefficients glide from block to
    block when a new design arrives, so a tone knob can be turned while the
    audio runs without zipper noise or a click.

    Each section keeps five ramps: r0 = sqrt(b0/a0), r1 = b1/b0, r2 = b2/b0,
    r3 = -a1/a0, r4 = -a2/a0. Per block the ramps give one value each (the
    coefficients are constant within a block), and the section runs
    y = g^2 x + s1; s1 = m1 y + c1 g^2 x + s2; s2 = m2 y + c2 g^2 x.

    A new design reaches the audio thread as one record through the real-time
    hand-over (never half of one); only a change of the section count, which
    happens while processing is suspended, resizes the cascade directly. */
template <int NumChannels>
class RampedBiquadCascade
{
public:
    static constexpr int maxSections = 4;

    RampedBiquadCascade() = default;

    /** Setting thread. A new section count resizes, loads and snaps at once
        (processing suspended); otherwise the design is handed to the audio
        thread, which glides to it over rampLength samples. */
    void setSections (const BiquadCascade& list, std::uint64_t rampLength)
    {
        setSections (list.data(), list.size(), rampLength);
    }
    /** The same from a fixed-size design, which a reaction on the audio thread (host
        automation) can build without allocating. */
    template <std::size_t N>
    void setSections (const std::array<BiquadCoefficients, N>& list, std::uint64_t rampLength)
    {
        setSections (list.data(), N, rampLength);
    }
    void setSections (const BiquadCoefficients* list, std::size_t count, std::uint64_t rampLength);

    /** Audio thread: runs every section in place on NumChannels channels. */
    void process (double* const* channels, std::size_t n) noexcept;

    /** Processing suspended: takes any pending design, clears every state and
        ends every glide at its target. */
    void reset() noexcept;

    std::size_t getNumSections() const noexcept { return sections.size(); }

private:
    struct Section
    {
        double s1[NumChannels] {};
        double s2[NumChannels] {};
        LinearRamp<double> r[5] { LinearRamp<double> (1.0), LinearRamp<double> (0.0), LinearRamp<double> (0.0),
                                  LinearRamp<double> (0.0), LinearRamp<double> (0.0) };
    };

    struct Design
    {
        std::array<BiquadCoefficients, maxSections> sections {};
        int count = 0;
        std::uint64_t rampLength = 0;
        std::uint64_t serial = 0;
    };

    void loadTargets (const Design& design) noexcept;
    void takePendingDesign() noexcept;

    std::vector<Section> sections;
    RealtimeValue<Design> design;
    std::uint64_t loadedSerial = 0;  // audio side: the last design loaded
    std::uint64_t nextSerial = 0;    // setting side
};

using MonoBiquadCascade = RampedBiquadCascade<1>;
using StereoBiquadCascade = RampedBiquadCascade<2>;

extern template class RampedBiquadCascade<1>;
extern template class RampedBiquadCascade<2>;
