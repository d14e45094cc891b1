#pragma once
// The short fixed-length pedal state of the older format, and its ".pst" preset files.
#include "QNModules/core/ParameterList.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace QN
{
/** Layout of one pedal's older state: a four-character tag, 32 unread bytes, then
    little-endian float32 values from offset 36 (Power first), normalised 0..1. */
struct LegacyPedalLayout
{
    struct Value
    {
        const char* name;   // display name of the parameter
        bool isSwitch;      // read as 1 when >= 0.5, else 0
    };

    int type;                              // 1 .. 8
    int length;                            // bytes, exact
    const char* tags[2];                   // the product code read backwards, and a second code
    std::vector<Value> values;             // in offset order, Power first (offset 36)
    std::vector<const char*> applyOrder;   // names in the order they are applied

    /** Offset of the first value. */
    static constexpr int valuesOffset = 36;
    static constexpr int tagLength = 4;

    /** The layout of pedal type 1 .. 8, or null. */
    static const LegacyPedalLayout* forType (int type);

    /** True when the first four bytes, with zero bytes dropped, form one of the two tags. */
    bool tagMatches (const void* data, std::size_t size) const;
};

/** Reads the older short state into a pedal's parameters. */
struct LegacyPedalState
{
    /** Applies the state when its length and tag are this pedal's and every value is a
        number; otherwise changes nothing and returns false. Values are set with the
        restore kind (reported to the host, never marking the preset edited); time
        knobs are applied after Sync so that they land in the range Sync selects. */
    static bool read (ParameterList& parameters, int type, const void* data, std::size_t size);

    /** The same over a state stream (read from its memory; the position is left alone). */
    static bool read (ParameterList& parameters, int type, juce::MemoryInputStream& stream);
};

/** The older ".pst" preset files of the single-pedal plug-ins. */
struct LegacyPresetFile
{
    /** True when the file name ends in ".pst" (case-sensitive). */
    static bool hasLegacyExtension (const juce::File& file);

    /** True when the file is a ".pst" file of this pedal: right length and tag, and no
        preset with the same name and `presetExtension` lies beside it (that one is listed
        instead, so a preset never appears twice). */
    static bool isValid (int type, const juce::File& file, const juce::String& presetExtension);

    /** Imports a ".pst" file: every value but Power, as a restore. Checks length and tag
        first; a file that is not this pedal's changes nothing, returns false and says
        why in `error`. */
    static bool load (ParameterList& parameters, int type, const juce::File& file, juce::String& error);
};
} // namespace QN
