#pragma once

#include "pedals/QZ02/Qz02AudioProcessor.h"
#include "pedals/common/editor/PedalEditor.h"

/** The overdrive pedal's face. */
class Qz02AudioProcessorEditor : public PedalEditor
{
public:
    explicit Qz02AudioProcessorEditor (Qz02AudioProcessor& processor);

    /** The face's image and controls in this build. */
    static const PedalFace& getFace();
};
