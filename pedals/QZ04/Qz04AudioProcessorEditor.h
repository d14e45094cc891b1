#pragma once

#include "pedals/QZ04/Qz04AudioProcessor.h"
#include "pedals/common/editor/PedalEditor.h"

/** The optical compressor pedal's face. */
class Qz04AudioProcessorEditor : public PedalEditor
{
public:
    explicit Qz04AudioProcessorEditor (Qz04AudioProcessor& processor);

    /** The face's image and controls in this build. */
    static const PedalFace& getFace();
};
