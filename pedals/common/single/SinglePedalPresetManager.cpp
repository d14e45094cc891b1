#include "pedals/common/single/SinglePedalPresetManager.h"

#include "pedals/common/legacy/LegacyPedalState.h"

SinglePedalPresetManager::SinglePedalPresetManager (QN::BaseAudioProcessor& ownerToUse, int type)
    : QN::PresetManager (ownerToUse.parameterList, "preset"),
      legacyType (type),
      owner (ownerToUse)
{
    owner.addWorkspaceListener (this);
    owner.addChunkSerializable (this);
}

SinglePedalPresetManager::~SinglePedalPresetManager()
{
    // The scanner calls isValidPresetFile: it must be stopped while this part still exists.
    stopScanning();
    owner.chunkSerializables.removeAllInstancesOf (this);
    owner.removeWorkspaceListener (this);
}

juce::File SinglePedalPresetManager::convertedFileFor (const juce::File& legacyFile) const
{
    return legacyFile.withFileExtension ("." + presetExtension);
}

bool SinglePedalPresetManager::loadPresetFile (const juce::File& file)
{
    if (! QN::LegacyPresetFile::hasLegacyExtension (file))
        return QN::PresetManager::loadPresetFile (file);

    // A file that changed since the scan (cut short, another pedal's, unreadable) is
    // refused with nothing applied, so a failure is never reported as a load.
    juce::String error;
    if (! QN::LegacyPresetFile::load (*parameters, legacyType, file, error))
        return false;

    // Factory presets are read-only; only the user's own older presets are converted.
    if (file.isAChildOf (getUserPresetFolder()))
    {
        const auto converted = convertedFileFor (file);
        if (! converted.exists())
            savePresetFile (converted);

        // The list points at the new file only once it really is there; otherwise the
        // ".pst" stays listed and the next load tries the conversion again.
        if (converted.existsAsFile())
            replacePresetListEntry (file, converted);
    }
    return true;
}

bool SinglePedalPresetManager::isValidPresetFile (const juce::File& file)
{
    if (QN::LegacyPresetFile::hasLegacyExtension (file) && ! convertedFileFor (file).existsAsFile())
        return QN::LegacyPresetFile::isValid (legacyType, file, presetExtension);

    return QN::PresetManager::isValidPresetFile (file);
}
