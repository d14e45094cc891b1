#pragma once
// How a click shows in a recording of a steady tone: a sample-to-sample step larger than the
// tone itself ever makes, or a run of samples that fell silent. Shared by the board's unit,
// processor and hosted tests of switches.

#include <algorithm>
#include <cmath>
#include <vector>

namespace QN::Test
{
struct Recording
{
    std::vector<float> left, right;

    int size() const noexcept { return (int) left.size(); }
    void append (const float* l, const float* r, int n)
    {
        left.insert (left.end(), l, l + n);
        right.insert (right.end(), r, r + n);
    }
};

/** The largest |x[i] - x[i - 1]| of either channel for i in [from, to). */
inline float largestStep (const Recording& r, int from, int to)
{
    float step = 0.0f;
    for (int i = std::max (from, 1); i < std::min (to, r.size()); ++i)
        step = std::max ({ step, std::abs (r.left[(size_t) i] - r.left[(size_t) i - 1]),
                           std::abs (r.right[(size_t) i] - r.right[(size_t) i - 1]) });
    return step;
}

/** The largest |x[i]| of either channel in [from, to). */
inline float peakOf (const Recording& r, int from, int to)
{
    float peak = 0.0f;
    for (int i = std::max (from, 0); i < std::min (to, r.size()); ++i)
        peak = std::max ({ peak, std::abs (r.left[(size_t) i]), std::abs (r.right[(size_t) i]) });
    return peak;
}

/** The longest run of samples in [from, to) at which both channels lie within `quiet` of 0. */
inline int longestQuietRun (const Recording& r, int from, int to, float quiet)
{
    int longest = 0, run = 0;
    for (int i = std::max (from, 0); i < std::min (to, r.size()); ++i)
    {
        const bool silent = std::abs (r.left[(size_t) i]) <= quiet && std::abs (r.right[(size_t) i]) <= quiet;
        run = silent ? run + 1 : 0;
        longest = std::max (longest, run);
    }
    return longest;
}

/** How far `r` lies from `reference` in [from, to): the energy of their difference over
    the reference's, both channels. 0 for the same signal, 1 for silence against the
    reference, about 2 for an unrelated signal of the same level. */
inline double relativeResidual (const Recording& r, const Recording& reference, int from, int to)
{
    double difference = 0.0, energy = 0.0;
    const int end = std::min ({ to, r.size(), reference.size() });
    for (int i = std::max (from, 0); i < end; ++i)
    {
        const double dl = (double) r.left[(size_t) i] - reference.left[(size_t) i];
        const double dr = (double) r.right[(size_t) i] - reference.right[(size_t) i];
        difference += dl * dl + dr * dr;
        energy += (double) reference.left[(size_t) i] * reference.left[(size_t) i]
                  + (double) reference.right[(size_t) i] * reference.right[(size_t) i];
    }
    return energy > 0.0 ? difference / energy : (difference > 0.0 ? 1.0e9 : 0.0);
}

/** A switch heard in a recording: the largest step in the switch's window against the
    largest of the steady windows before and after it (and `passedStep`, the largest step of
    any steady state the switch passes on its way), and the longest run of silence in the
    switch's window: samples within 1e-5 of the steady signal's peak (-100 dB) of 0. A tone
    crosses 0 within a sample; a crossfade between two paths of different phase may cross
    it more slowly, but never lingers at digital silence as a path that is not there does. */
/** Digital silence, relative to the steady signal's peak. */
constexpr float silenceBelowPeak = 1.0e-5f;

struct SwitchMeasure
{
    float stepRatio = 0.0f;
    int quietRun = 0;
    int steadyQuietRun = 0;
};

inline SwitchMeasure measureSwitch (const Recording& r, int steadyBeforeFrom, int switchFrom, int switchTo, int steadyAfterTo,
                                    float passedStep = 0.0f)
{
    const float steadyStep = std::max ({ largestStep (r, steadyBeforeFrom, switchFrom), largestStep (r, switchTo, steadyAfterTo), passedStep });
    const float steadyPeak = std::max (peakOf (r, steadyBeforeFrom, switchFrom), peakOf (r, switchTo, steadyAfterTo));
    const float quiet = silenceBelowPeak * steadyPeak;
    SwitchMeasure m;
    m.stepRatio = steadyStep > 0.0f ? largestStep (r, switchFrom, switchTo) / steadyStep : 1.0e9f;
    m.quietRun = longestQuietRun (r, switchFrom, switchTo, quiet);
    m.steadyQuietRun = std::max (longestQuietRun (r, steadyBeforeFrom, switchFrom, quiet),
                                 longestQuietRun (r, switchTo, steadyAfterTo, quiet));
    return m;
}
} // namespace QN::Test
