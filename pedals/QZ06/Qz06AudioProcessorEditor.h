#pragma once

#include "pedals/QZ06/Qz06AudioProcessor.h"
#include "pedals/common/editor/PedalEditor.h"

/** The phase-vibe pedal's face, with its rate lamp pulsing at the oscillator's speed. */
class Qz06AudioProcessorEditor : public PedalEditor
{
public:
    explicit Qz06AudioProcessorEditor (Qz06AudioProcessor& processor);

    /** The face's image and controls in this build. */
    static const PedalFace& getFace();
};
