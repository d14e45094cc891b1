#pragma once
// The presets of the phase-vibe plug-in.
#include "pedals/common/single/SinglePedalPresetManager.h"

/** The phase-vibe plug-in's preset manager: the family's preset files and the pedal's older
    ".pst" presets (52 bytes, tags "60ZQ"/"60YQ": Speed, Intensity, Sync). */
class Qz06PresetManager final : public SinglePedalPresetManager
{
public:
    // Started only once complete, stopped before any part goes (see QN::PresetManager::start).
    explicit Qz06PresetManager (QN::BaseAudioProcessor& owner) : SinglePedalPresetManager (owner, 6) { start(); }
    ~Qz06PresetManager() override { stop(); }
};
