#pragma once
// Shows a level or an LFO position as a frame of a film strip, with optional
// hold-and-fall ballistics (rate LEDs, the board's meters and gate lamp).
#include "QNModules/gui/ImageSprite.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace QN
{
class MeterComponent : public juce::Component
{
public:
    /** The strip (not owned) and the mapping from input value to position 0..1. */
    MeterComponent (ImageSprite* spriteToUse, std::function<float (float)> mappingToUse);

    /** Once per animation frame with the input and the seconds since the last update. */
    void update (float value, double seconds);
    void reset();

    void paint (juce::Graphics&) override;

    float getPosition() const noexcept { return position; }
    /** Frame drawn for the shown position. */
    int getFrameIndex() const;

    float holdTime = 0.0f;   ///< seconds held before falling
    float fallTime = 0.0f;   ///< seconds for a fall over the whole range; 0 follows the input at once

protected:
    std::function<float (float)> mapping;
    ImageSprite* sprite;
    float position = 0.0f;
    float holdElapsed = 0.0f;
};
} // namespace QN
