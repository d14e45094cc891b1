#pragma once
// The board's level meter: peak level on a 21-frame strip with a fixed
// decibel law, falling at the speed the user picked ("meterSpeed").
#include "QNModules/core/UserPreferences.h"
#include "QNModules/gui/MeterComponent.h"

class VornMeterComponent : public QN::MeterComponent,
                           public QN::UserPreferences::Listener
{
public:
    explicit VornMeterComponent (QN::ImageSprite* strip);
    ~VornMeterComponent() override;

    void preferencesChanged() override;

    /** Linear peak level (1.0 = full scale) to position 0..1 on the strip. */
    static float levelToPosition (float level);
    /** Seconds for a fall over the whole scale at a "meterSpeed" choice. */
    static float fallTimeForSpeed (int speed);

private:
    juce::SharedResourcePointer<QN::UserPreferences> preferences;
};
