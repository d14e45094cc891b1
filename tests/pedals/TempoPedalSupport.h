#pragma once
// Helpers of the tempo pedals' tests: a play head with a settable tempo, and the
// oscillator's rate measured from the outside through the rate light.
#include "support/PedalTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace PedalTest
{
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        return info;
    }
    std::optional<double> bpm;
};

/** Cycles per second of a rate light read once per block of `block` samples over
    `seconds` of silence: counts upward crossings of 0.5 and interpolates their times. */
template <typename Pedal>
double measureLightRate (Pedal& pedal, double fs, double seconds, int block = 16)
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const int blocks = (int) (seconds * fs / block);
    double previous = pedal.getRateLight();
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        pedal.processBlock (buffer, midi);
        const double v = pedal.getRateLight();
        if (previous < 0.5 && v >= 0.5)
        {
            const double t = (b + (0.5 - previous) / (v - previous)) * block / fs;
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
        previous = v;
    }
    return crossings >= 2 ? (crossings - 1) / (last - first) : 0.0;
}
} // namespace PedalTest
