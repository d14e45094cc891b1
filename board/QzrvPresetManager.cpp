#include "board/QzrvPresetManager.h"

#include "board/PedalChain.h"

QzrvPresetManager::QzrvPresetManager (QN::ParameterList& parameterList, const juce::String& extension)
    : QN::PresetManager (parameterList, extension)
{
    // Complete now: from here on the message and scanner threads may call in.
    start();
}

QzrvPresetManager::~QzrvPresetManager()
{
    stop();
}

void QzrvPresetManager::resetToDefaults()
{
    QN::PresetManager::resetToDefaults();
    if (pedalChain != nullptr)
        pedalChain->clear();
}
