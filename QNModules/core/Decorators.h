#pragma once
// Ready-made value-to-text functions for parameters.
#include <juce_core/juce_core.h>

#include <functional>

namespace QN::Decorators
{
/** Gain in decibels: "+6.0 dB", "-12.0 dB", "0.0 dB". */
extern const std::function<juce::String (float)> decibelText;
/** Frequency: "1.0 kHz", "999 Hz", "0.5 Hz". */
extern const std::function<juce::String (float)> frequencyText;
/** Time in milliseconds: "2.5 s", "999 ms", "0.5 ms", "0.05 ms", "0 ms". */
extern const std::function<juce::String (float)> timeText;
/** Pan position: "0.5 L", "0.25 R", "C". */
extern const std::function<juce::String (float)> panText;
} // namespace QN::Decorators
