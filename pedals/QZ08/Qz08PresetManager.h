#pragma once
// The presets of the delay plug-in.
#include "pedals/common/single/SinglePedalPresetManager.h"

/** The delay plug-in's preset manager: the family's preset files and the pedal's older
    ".pst" presets (64 bytes, tags "80ZQ"/"80YQ": Mode, Time 1, Time 2, Repeat, Mix, Sync). */
class Qz08PresetManager final : public SinglePedalPresetManager
{
public:
    // Started only once complete, stopped before any part goes (see QN::PresetManager::start).
    explicit Qz08PresetManager (QN::BaseAudioProcessor& owner) : SinglePedalPresetManager (owner, 8) { start(); }
    ~Qz08PresetManager() override { stop(); }
};
