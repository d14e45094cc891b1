#pragma once
// The presets of the optical compressor plug-in.
#include "pedals/common/single/SinglePedalPresetManager.h"

/** The optical compressor plug-in's preset manager: the family's preset files and the pedal's older
    ".pst" presets (48 bytes, tags "40ZQ"/"40YQ": Output, Threshold). */
class Qz04PresetManager final : public SinglePedalPresetManager
{
public:
    // Started only once complete, stopped before any part goes (see QN::PresetManager::start).
    explicit Qz04PresetManager (QN::BaseAudioProcessor& owner) : SinglePedalPresetManager (owner, 4) { start(); }
    ~Qz04PresetManager() override { stop(); }
};
