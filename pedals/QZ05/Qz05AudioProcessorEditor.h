#pragma once

#include "pedals/QZ05/Qz05AudioProcessor.h"
#include "pedals/common/editor/PedalEditor.h"

/** The enhancer pedal's face. */
class Qz05AudioProcessorEditor : public PedalEditor
{
public:
    explicit Qz05AudioProcessorEditor (Qz05AudioProcessor& processor);

    /** The face's image and controls in this build. */
    static const PedalFace& getFace();
};
