#pragma once
// The presets of the fuzz plug-in.
#include "pedals/common/single/SinglePedalPresetManager.h"

/** The fuzz plug-in's preset manager: the family's preset files and the pedal's older
    ".pst" presets (52 bytes, tags "10ZQ"/"10YQ": Volume, Fuzz). */
class Qz01PresetManager final : public SinglePedalPresetManager
{
public:
    // Started only once complete, stopped before any part goes (see QN::PresetManager::start).
    explicit Qz01PresetManager (QN::BaseAudioProcessor& owner) : SinglePedalPresetManager (owner, 1) { start(); }
    ~Qz01PresetManager() override { stop(); }
};
