#pragma once
// The presets of the overdrive plug-in.
#include "pedals/common/single/SinglePedalPresetManager.h"

/** The overdrive plug-in's preset manager: the family's preset files and the pedal's older
    ".pst" presets (56 bytes, tags "20ZQ"/"20YQ": Level, Tone, Gain). */
class Qz02PresetManager final : public SinglePedalPresetManager
{
public:
    // Started only once complete, stopped before any part goes (see QN::PresetManager::start).
    explicit Qz02PresetManager (QN::BaseAudioProcessor& owner) : SinglePedalPresetManager (owner, 2) { start(); }
    ~Qz02PresetManager() override { stop(); }
};
