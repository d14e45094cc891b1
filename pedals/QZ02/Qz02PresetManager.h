#pragma once
// The presets of the overdrive plug-in.
#include "pedals/common/single/SinglePedalPresetManager.h"

/** The overdrive plug-in's preset manager: the family's preset files and the pedal's older
    ".pst" presets (56 bytes, tags "20ZQ"/"20YQ": Level, Tone, Gain). */
class Qz02PresetManager : public SinglePedalPresetManager
{
public:
    explicit Qz02PresetManager (QN::BaseAudioProcessor& owner) : SinglePedalPresetManager (owner, 2) {}
};
