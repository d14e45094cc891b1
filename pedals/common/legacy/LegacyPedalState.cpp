/*
 * Restores a pedal's parameters from a short binary state, held in memory or in a preset file. A
 * table gives each pedal type its exact length, its two accepted tags, the order of the values in
 * the bytes and the order in which to set them. Both routes find the layout, check length and tag,
 * and decode the values into a vector before they touch a parameter, so a rejected state changes
 * nothing. The file route also explains failures in words and leaves Power alone.
 */
#include "pedals/common/legacy/LegacyPedalState.h"

#include <cmath>
#include <cstring>

namespace QN
{
namespace
{
using V = LegacyPedalLayout::Value;

// The table is built on first use and lives until the program ends, so forType can hand out
// pointers into it.
const std::vector<LegacyPedalLayout>& layouts()
{
    // In each row 36 + 4 x the number of values must not exceed the length, because decodeValues
    // relies on it. Type 8 has seven values and ends exactly at 36 + 28 = 64; type 1 has three,
    // ending at 48 of its 52 bytes, and the rest is not read.
    static const std::vector<LegacyPedalLayout> table {
        { 1, 52, { "10ZQ", "10YQ" }, { { "Power", true }, { "Volume", false }, { "Fuzz", false } },
          { "Power", "Volume", "Fuzz" } },
        { 2, 56, { "20ZQ", "20YQ" }, { { "Power", true }, { "Level", false }, { "Tone", false }, { "Gain", false } },
          { "Power", "Level", "Tone", "Gain" } },
        { 3, 56, { "30ZQ", "30YQ" },
          { { "Power", true }, { "Mode", true }, { "Speed", false }, { "Depth", false }, { "Sync", true } },
          { "Power", "Mode", "Depth", "Sync", "Speed" } },
        { 4, 48, { "40ZQ", "40YQ" }, { { "Power", true }, { "Output", false }, { "Threshold", false } },
          { "Power", "Output", "Threshold" } },
        { 5, 48, { "50ZQ", "50YQ" }, { { "Power", true }, { "Lo Contour", false }, { "Process", false } },
          { "Power", "Lo Contour", "Process" } },
        { 6, 52, { "60ZQ", "60YQ" },
          { { "Power", true }, { "Speed", false }, { "Intensity", false }, { "Sync", true } },
          { "Power", "Intensity", "Sync", "Speed" } },
        { 7, 56, { "70ZQ", "70YQ" },
          { { "Power", true }, { "Mode", true }, { "Speed", false }, { "Depth", false }, { "Sync", true } },
          { "Power", "Mode", "Depth", "Sync", "Speed" } },
        { 8, 64, { "80ZQ", "80YQ" },
          { { "Power", true }, { "Mode", true }, { "Time 1", false }, { "Time 2", false }, { "Repeat", false },
            { "Mix", false }, { "Sync", true } },
          { "Power", "Mode", "Repeat", "Mix", "Sync", "Time 1", "Time 2" } },
    };
    return table;
}

// Builds the number byte by byte, so neither the machine's byte order nor the alignment of p
// matters. The bytes 00 00 00 3F give 0x3F000000, which is 0.5.
float readFloatLE (const unsigned char* p)
{
    const std::uint32_t bits = (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16)
                               | ((std::uint32_t) p[3] << 24);
    float v;
    // Copying the bits is the well-defined way to view them as a float; a pointer cast would break
    // the aliasing rules.
    std::memcpy (&v, &bits, sizeof (v));
    return v;
}

/** The values of a blob in offset order, switches turned into 0 or 1; false when a value
    is not a number (such a blob is not a state this pedal ever wrote). */
bool decodeValues (const LegacyPedalLayout& layout, const unsigned char* bytes, std::vector<float>& out)
{
    out.clear();
    for (size_t k = 0; k < layout.values.size(); ++k)
    {
        // There is no bounds check here: the caller must have compared the size with the layout's
        // length.
        const float raw = readFloatLE (bytes + LegacyPedalLayout::valuesOffset + 4 * k);
        // Infinities are refused as well as NaN. The vector may then be partly filled, and callers
        // drop it.
        if (! std::isfinite (raw))
            return false;
        // A switch stored as 0.5 becomes 1 and one stored as 0.49 becomes 0; other values pass
        // through without being clamped.
        out.push_back (layout.values[k].isSwitch ? (raw >= 0.5f ? 1.0f : 0.0f) : raw);
    }
    return true;
}

// Sets values by name, because the order of setting differs from the order in the bytes. For type
// 6, Speed is the second value stored but is set last, after Sync. A name that the pedal's
// parameter list lacks is skipped.
void applyValues (ParameterList& parameters, const LegacyPedalLayout& layout, const std::vector<float>& values,
                  bool includePower)
{
    for (const char* name : layout.applyOrder)
    {
        // The names are C strings, so they are compared by content; == would compare addresses.
        if (! includePower && std::strcmp (name, "Power") == 0)
            continue;
        for (size_t k = 0; k < layout.values.size(); ++k)
            if (std::strcmp (layout.values[k].name, name) == 0)
                if (auto* p = parameters.findParameterByName (name))
                    p->setNormalisedValue (values[k], Parameter::restore);
    }
}
} // namespace

const LegacyPedalLayout* LegacyPedalLayout::forType (int type)
{
    for (const auto& l : layouts())
        if (l.type == type)
            return &l;
    return nullptr;
}

bool LegacyPedalLayout::tagMatches (const void* data, std::size_t size) const
{
    // Guards the byte reads below; without it a shorter block would be read past its end.
    if (size < (std::size_t) tagLength)
        return false;
    juce::String tag;
    const auto* bytes = static_cast<const unsigned char*> (data);
    for (int i = 0; i < tagLength; ++i)
        if (bytes[i] != 0)
            tag += juce::String::charToString ((juce::juce_wchar) bytes[i]);
    return tag == tags[0] || tag == tags[1];
}

// The order of the tests matters: the layout must exist before its length is used, and data and
// size must hold before tagMatches reads any bytes.
bool LegacyPedalState::read (ParameterList& parameters, int type, const void* data, std::size_t size)
{
    const auto* layout = LegacyPedalLayout::forType (type);
    if (layout == nullptr || data == nullptr || size != (std::size_t) layout->length || ! layout->tagMatches (data, size))
        return false;

    std::vector<float> values;
    if (! decodeValues (*layout, static_cast<const unsigned char*> (data), values))
        return false;

    // A saved state includes Power, unlike a preset file.
    applyValues (parameters, *layout, values, true);
    return true;
}

bool LegacyPedalState::read (ParameterList& parameters, int type, juce::MemoryInputStream& stream)
{
    // Takes the stream's whole buffer from its start, wherever the read position is.
    return read (parameters, type, stream.getData(), stream.getDataSize());
}

//==============================================================================
bool LegacyPresetFile::hasLegacyExtension (const juce::File& file)
{
    // The name after the last backslash (the whole path when there is none), as the
    // presets were once named on the one platform that wrote them.
    const auto path = file.getFullPathName();
    const auto name = path.fromLastOccurrenceOf ("\\", false, false);
    // Where paths use forward slashes the name is the whole path, but the leading asterisk matches
    // that too, so the result is the same.
    return name.matchesWildcard ("*.pst", false);
}

namespace
{
// On success data holds exactly layout.length bytes with a matching tag; on failure error says
// which test failed. The block should come in empty, since reading appends to it.
bool readWholeLegacyFile (const LegacyPedalLayout& layout, const juce::File& file, juce::MemoryBlock& data,
                          juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "The preset file \"" + file.getFileName() + "\" does not exist.";
        return false;
    }
    if (file.getSize() != (juce::int64) layout.length)
    {
        error = "The preset file \"" + file.getFileName() + "\" has " + juce::String (file.getSize())
                + " bytes; a preset of this pedal has " + juce::String (layout.length) + ".";
        return false;
    }
    // Read no more than one byte beyond the length, whatever the file has become since
    // its size was taken.
    juce::FileInputStream in (file);
    // For a 52-byte layout this asks for 53 bytes: a file that has grown yields 53 and one that
    // has shrunk yields fewer than 52, and both are refused.
    if (! in.openedOk() || in.readIntoMemoryBlock (data, layout.length + 1) != (size_t) layout.length)
    {
        error = "The preset file \"" + file.getFileName() + "\" could not be read.";
        return false;
    }
    if (! layout.tagMatches (data.getData(), data.getSize()))
    {
        error = "The preset file \"" + file.getFileName() + "\" is not a preset of this pedal.";
        return false;
    }
    return true;
}
} // namespace

// Checks the name, length and tag but does not decode the values, so a file accepted here can
// still be refused by load for a value that is not finite.
bool LegacyPresetFile::isValid (int type, const juce::File& file, const juce::String& presetExtension)
{
    const auto* layout = LegacyPedalLayout::forType (type);
    if (layout == nullptr || ! hasLegacyExtension (file))
        return false;

    const auto extension = presetExtension.startsWithChar ('.') ? presetExtension : "." + presetExtension;
    // Looks for the newer preset before opening the file, which saves a read when the older one is
    // to be hidden anyway.
    if (file.withFileExtension (extension).existsAsFile())
        return false;

    juce::MemoryBlock data;
    juce::String ignored;
    return readWholeLegacyFile (*layout, file, data, ignored);
}

// Does not check the extension; length and tag decide. The error text is written only on failure,
// so after a success it keeps what it held before.
bool LegacyPresetFile::load (ParameterList& parameters, int type, const juce::File& file, juce::String& error)
{
    const auto* layout = LegacyPedalLayout::forType (type);
    if (layout == nullptr)
    {
        error = "This pedal has no older preset format.";
        return false;
    }

    juce::MemoryBlock data;
    if (! readWholeLegacyFile (*layout, file, data, error))
        return false;

    std::vector<float> values;
    if (! decodeValues (*layout, static_cast<const unsigned char*> (data.getData()), values))
    {
        error = "The preset file \"" + file.getFileName() + "\" holds values that are not numbers.";
        return false;
    }

    // A preset does not carry Power: the pedal stays on or off as it is.
    applyValues (parameters, *layout, values, false);
    return true;
}
} // namespace QN
