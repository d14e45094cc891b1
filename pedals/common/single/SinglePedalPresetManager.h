#pragma once
// The preset manager of a single-pedal plug-in: the family's preset files, plus the
// pedal's older ".pst" presets, which it lists, imports and (from the user's folder)
// converts into preset files of today's format.
#include "QNModules/core/BaseAudioProcessor.h"
#include "QNModules/core/PresetManager.h"

class SinglePedalPresetManager : public QN::PresetManager
{
public:
    /** Embedded in the pedal's processor: built on its parameter list with the extension
        "preset", registered as a workspace listener and as the chunk part after the
        parameter list. `legacyType` is the pedal's type number (1 .. 8), which selects the
        length, tags and record of its ".pst" files. */
    SinglePedalPresetManager (QN::BaseAudioProcessor& owner, int legacyType);
    ~SinglePedalPresetManager() override;

    /** A ".pst" name (letter case significant) is imported as an older preset: only a file of
        this pedal's exact length and tag is read, and nothing changes otherwise. A file from
        the user preset folder is then converted into a preset file of the same name beside
        it, which takes the ".pst" file's place in the list once it has been written. Every
        other file goes to the family's loader. */
    bool loadPresetFile (const juce::File& file) override;

    /** A ".pst" file is valid while no converted preset stands beside it and its length and
        tag are this pedal's; every other file is checked by the family's rules. Runs on the
        scanner thread too: it only reads the file. */
    bool isValidPresetFile (const juce::File& file) override;

    /** The converted preset of a ".pst" file: its name with the preset extension. */
    juce::File convertedFileFor (const juce::File& legacyFile) const;

    const int legacyType;

private:
    QN::BaseAudioProcessor& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SinglePedalPresetManager)
};
