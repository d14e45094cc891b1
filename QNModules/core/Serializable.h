#pragma once
// Objects that write and read one child element of the host state
// chunk (ChunkSerializable) or of a preset file (PresetSerializable).
#include <juce_core/juce_core.h>
#include <memory>

namespace QN
{
class ChunkSerializable
{
public:
    virtual ~ChunkSerializable() = default;
    /** A new element (owned by the caller) to append to the root `chunk`; null to add nothing. */
    virtual std::unique_ptr<juce::XmlElement> getChunk() = 0;
    /** Given the root `chunk` element: find the own child in it and apply it. */
    virtual void setChunk (const juce::XmlElement& root) = 0;
};

class PresetSerializable
{
public:
    virtual ~PresetSerializable() = default;
    /** A new element (owned by the caller) to append to the root `preset`; null to add nothing. */
    virtual std::unique_ptr<juce::XmlElement> getPreset() = 0;
    /** Given the root `preset` element: find the own child in it and apply it. */
    virtual void setPreset (const juce::XmlElement& root) = 0;
};
} // namespace QN
