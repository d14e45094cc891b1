#pragma once

#include "pedals/QZ03/Qz03AudioProcessor.h"
#include "pedals/common/editor/PedalEditor.h"

/** The chorus/vibrato pedal's face, with its rate lamp pulsing at the oscillator's speed. */
class Qz03AudioProcessorEditor : public PedalEditor
{
public:
    explicit Qz03AudioProcessorEditor (Qz03AudioProcessor& processor);

    /** The face's image and controls in this build. */
    static const PedalFace& getFace();
};
