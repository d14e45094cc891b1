#include "pedals/common/editor/OversamplingCombo.h"

void OversamplingCombo::paint (juce::Graphics& g)
{
    // The combo box's own label would draw the bare factor over ours.
    if (auto* label = getChildComponent (0))
        label->setVisible (false);

    const bool hover = isMouseOverOrDragging (true);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (hover ? 64 : 51)));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
    g.setColour (juce::Colours::white);
    g.drawText ("OS " + getText(), getLocalBounds(), juce::Justification::centred, true);
}
