#pragma once

#include "QNModules/core/PresetManager.h"

class PedalChain;

/** The board's preset manager: board presets carry the pedal chain beside the
    parameters, and reset to defaults also empties the chain. */
class QzrvPresetManager final : public QN::PresetManager
{
public:
    QzrvPresetManager (QN::ParameterList& parameterList, const juce::String& extension);
    ~QzrvPresetManager() override;

    /** Every non-global parameter to its default (as a restore), then an empty chain. */
    void resetToDefaults() override;

    /** The board's chain (not owned); set by the board processor right after construction. */
    PedalChain* pedalChain = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QzrvPresetManager)
};
