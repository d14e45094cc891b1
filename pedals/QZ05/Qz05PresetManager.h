#pragma once
// The presets of the enhancer plug-in.
#include "pedals/common/single/SinglePedalPresetManager.h"

/** The enhancer plug-in's preset manager: the family's preset files and the pedal's older
    ".pst" presets (48 bytes, tags "50ZQ"/"50YQ": Lo Contour, Process). */
class Qz05PresetManager final : public SinglePedalPresetManager
{
public:
    // Started only once complete, stopped before any part goes (see QN::PresetManager::start).
    explicit Qz05PresetManager (QN::BaseAudioProcessor& owner) : SinglePedalPresetManager (owner, 5) { start(); }
    ~Qz05PresetManager() override { stop(); }
};
