#pragma once
// The presets of the delay plug-in.
#include "pedals/common/single/SinglePedalPresetManager.h"

/** The delay plug-in's preset manager: the family's preset files and the pedal's older
    ".pst" presets (64 bytes, tags "80ZQ"/"80YQ": Mode, Time 1, Time 2, Repeat, Mix, Sync). */
class Qz08PresetManager : public SinglePedalPresetManager
{
public:
    explicit Qz08PresetManager (QN::BaseAudioProcessor& owner) : SinglePedalPresetManager (owner, 8) {}
};
