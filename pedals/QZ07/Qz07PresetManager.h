#pragma once
// The presets of the tremolo/auto-pan plug-in.
#include "pedals/common/single/SinglePedalPresetManager.h"

/** The tremolo/auto-pan plug-in's preset manager: the family's preset files and the pedal's older
    ".pst" presets (56 bytes, tags "70ZQ"/"70YQ": Mode, Speed, Depth, Sync). */
class Qz07PresetManager final : public SinglePedalPresetManager
{
public:
    // Started only once complete, stopped before any part goes (see QN::PresetManager::start).
    explicit Qz07PresetManager (QN::BaseAudioProcessor& owner) : SinglePedalPresetManager (owner, 7) { start(); }
    ~Qz07PresetManager() override { stop(); }
};
