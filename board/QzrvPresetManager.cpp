#include "board/QzrvPresetManager.h"

#include "board/PedalChain.h"

QzrvPresetManager::QzrvPresetManager (QN::ParameterList& parameterList, const juce::String& extension)
    : QN::PresetManager (parameterList, extension)
{
}

QzrvPresetManager::~QzrvPresetManager() = default;

void QzrvPresetManager::resetToDefaults()
{
    QN::PresetManager::resetToDefaults();
    if (pedalChain != nullptr)
        pedalChain->clear();
}
