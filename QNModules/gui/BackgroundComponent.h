#pragma once
// The pedal face (enclosure and printed labels) under every control. It is
// laid out again at each editor scale rather than transformed, so the face is
// redrawn from its large source at the physical pixel size and stays sharp.
#include "QNModules/gui/ScalableImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace QN
{
class BackgroundComponent : public juce::Component
{
public:
    /** The image holder is not owned; it must outlive the component. */
    explicit BackgroundComponent (ScalableImage* image);

    void paint (juce::Graphics&) override;

private:
    ScalableImage* image;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundComponent)
};
} // namespace QN
