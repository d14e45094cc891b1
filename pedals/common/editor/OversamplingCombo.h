#pragma once
// The compact oversampling menu ("ovsp"): a small translucent box reading
// "OS 4x". Used by the board and by the pedals that oversample themselves.
#include "QNModules/gui/ParamSwitches.h"

class OversamplingCombo : public QN::ParamMenu
{
public:
    using QN::ParamMenu::ParamMenu;

    void paint (juce::Graphics&) override;
};
