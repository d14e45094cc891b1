#pragma once

#include "pedals/QZ07/Qz07AudioProcessor.h"
#include "pedals/common/editor/PedalEditor.h"

/** The tremolo/auto-pan pedal's face, with its rate lamp pulsing at the oscillator's speed. */
class Qz07AudioProcessorEditor : public PedalEditor
{
public:
    explicit Qz07AudioProcessorEditor (Qz07AudioProcessor& processor);

    /** The face's image and controls in this build. */
    static const PedalFace& getFace();
};
