#pragma once

#include "pedals/QZ01/Qz01AudioProcessor.h"
#include "pedals/common/editor/PedalEditor.h"

/** The fuzz pedal's face. */
class Qz01AudioProcessorEditor : public PedalEditor
{
public:
    explicit Qz01AudioProcessorEditor (Qz01AudioProcessor& processor);

    /** The face's image and controls in this build. */
    static const PedalFace& getFace();
};
