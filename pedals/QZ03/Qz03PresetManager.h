#pragma once
// The presets of the chorus/vibrato plug-in.
#include "pedals/common/single/SinglePedalPresetManager.h"

/** The chorus/vibrato plug-in's preset manager: the family's preset files and the pedal's older
    ".pst" presets (56 bytes, tags "30ZQ"/"30YQ": Mode, Speed, Depth, Sync). */
class Qz03PresetManager final : public SinglePedalPresetManager
{
public:
    // Started only once complete, stopped before any part goes (see QN::PresetManager::start).
    explicit Qz03PresetManager (QN::BaseAudioProcessor& owner) : SinglePedalPresetManager (owner, 3) { start(); }
    ~Qz03PresetManager() override { stop(); }
};
