#pragma once

#include "pedals/QZ08/Qz08AudioProcessor.h"
#include "pedals/common/editor/PedalEditor.h"

/** The delay pedal's face. */
class Qz08AudioProcessorEditor : public PedalEditor
{
public:
    explicit Qz08AudioProcessorEditor (Qz08AudioProcessor& processor);

    /** The face's image and controls in this build. */
    static const PedalFace& getFace();
};
