#pragma once

#include "dsp/SmoothedValue.h"
#include "pedals/QZ01/DriveLaw.h"

#include <cstddef>
#include <cstdint>

/** The drive stage of the fuzz and the overdrive: a band-limiting filter made
    of three one-pole low-passes followed by a level-dependent soft clipper.

    b = y1 - y3 keeps what the first low-pass lets through minus what two more
    low-passes keep, so both the top and the bottom of the spectrum are
    removed before clipping; out = gB * b / (1 + gA * |b|) then saturates
    smoothly towards +-gB/gA. One object serves one channel layout (mono or
    stereo); each layout keeps its own filter memory. */
class OnePoleStage
{
public:
    /** Corner constants: c1 = k1 / fs (first low-pass), c2 = k2 / fs (second and third). */
    struct Corners
    {
        double k1;
        double k2;
    };

    static constexpr Corners fuzzCorners { 12429.068725710002, 1394.56444806 };
    static constexpr Corners overdriveCorners { 19698.74641602, 2210.235700176 };

    /** numChannels is 1 or 2. */
    OnePoleStage (int numChannels, double sampleRate, Corners corners);

    /** The fuzz's drive law (any thread): x from the Fuzz knob. */
    void setFuzz (double x);
    /** The overdrive's drive law (any thread): x from the Gain knob. */
    void setDrive (double x);
    /** Publishes both clipper gains with the stage's 10 ms ramp (any thread). */
    void setGains (DriveGains gains);

    /** Snaps both gains to their targets and clears the filter memory (processing suspended). */
    void reset();

    /** Filters and clips `numChannels` channels of n samples in place (audio thread). */
    void process (double* const* channels, std::size_t n);

    int getNumChannels() const noexcept { return numChannels; }
    double getFirstCoefficient() const noexcept { return c1; }
    double getSecondCoefficient() const noexcept { return c2; }

private:
    struct FilterState
    {
        double y1 = 0.0, y2 = 0.0, y3 = 0.0;
    };

    void filterChannel (double* x, std::size_t n, FilterState& state) const noexcept;

    int numChannels;
    std::uint64_t rampLength;
    SmoothedValue driveGain { 1.0 };   // gA
    SmoothedValue inputGain { 1.0 };   // gB
    double c2, oneMinusC2, c1, oneMinusC1;
    FilterState states[2];
};
