/*
 * Maps peak levels to strip positions and takes its fall speed from the shared user preferences.
 * The constructor registers as a listener and then calls preferencesChanged itself to load the
 * first value; later changes arrive through the same method.
 */
#include "board/editor/VornMeterComponent.h"

#include <cmath>

VornMeterComponent::VornMeterComponent (QN::ImageSprite* strip)
    : QN::MeterComponent (strip, &VornMeterComponent::levelToPosition)
{
    getProperties().set ("scalable", true);
    preferences->setDefaultValue ("meterSpeed", 0);
    preferences->addListener (this);
    preferencesChanged();
}

VornMeterComponent::~VornMeterComponent()
{
    preferences->removeListener (this);
}

// Zero and negative levels skip the logarithm and count as -30 dB. Level 1.0 is 0 dB and gives
// 16.0542 / 21, about 0.76; 0.1 is -20 dB and gives about 0.19; from +5 dB up the position stays
// near 0.95.
float VornMeterComponent::levelToPosition (float x)
{
    float d = -30.0f;
    if (x > 0.0f)
        d = juce::jlimit (-30.0f, 5.0f, juce::jmax (-100.0f, 20.0f * std::log10 (x)));
    return (0.0069f * d * d + (0.7431f * d + 16.0542f)) / 21.0f;
}

float VornMeterComponent::fallTimeForSpeed (int speed)
{
    // "Slow", "Normal", "Fast": seconds for a fall over the whole scale; 0 for
    // values the preferences never write.
    switch (speed)
    {
        case -1: return 1.5f;
        case 0: return 1.0f;
        case 1: return 0.5f;
        default: return 0.0f;
    }
}

void VornMeterComponent::preferencesChanged()
{
    const auto t = fallTimeForSpeed (preferences->getIntValue ("meterSpeed", 0));
    // An unknown choice keeps the previous fall time.
    if (t <= 0.0f)
        return;
    fallTime = t;
    reset();
}
