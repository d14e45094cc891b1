/*
 * Turns parameter values into display text, choosing unit and decimals by the size of the value.
 * The functions keep no state. Their tests run in order, so a later return relies on the earlier
 * tests having failed.
 */
#include "QNModules/core/Decorators.h"

#include <cmath>

namespace QN::Decorators
{
// Capture-free function objects: std::function stores them in place (no allocation).
const std::function<juce::String (float)> decibelText = [] (float x) -> juce::String {
    if (x > 0.0f)
        return "+" + juce::String (x, 1) + " dB";
    if (x < 0.0f)
        return juce::String (x, 1) + " dB";
    // Zero of either sign and NaN fail both comparisons and end here.
    return "0.0 dB";
};

const std::function<juce::String (float)> frequencyText = [] (float x) -> juce::String {
    if (x >= 1000.0f)
        return juce::String (x * 0.001f, 1) + " kHz";
    if (x < 1.0f)
        return juce::String (x, 1) + " Hz";
    if (! std::isfinite (x))
        return "0 Hz"; // NaN (not specified; never an undefined conversion)
    // Cuts the fraction off instead of rounding, so 999.9 shows as "999 Hz" and never as "1000
    // Hz".
    return juce::String ((long long) x) + " Hz";
};

const std::function<juce::String (float)> timeText = [] (float x) -> juce::String {
    if (x >= 1000.0f)
        return juce::String (x * 0.001f, 1) + " s";
    if (x >= 1.0f)
        return juce::String ((long long) x) + " ms";
    if (x >= 0.1f)
        return juce::String (x, 1) + " ms";
    if (x >= 0.01f)
        return juce::String (x, 2) + " ms";
    // Catches what is below 0.01, negative values and NaN included.
    return "0 ms";
};

const std::function<juce::String (float)> panText = [] (float x) -> juce::String {
    if (x < 0.0f)
        return juce::String (-x) + " L";
    if (x > 0.0f)
        return juce::String (x) + " R";
    return "C";
};
} // namespace QN::Decorators
