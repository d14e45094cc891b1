#pragma once
// The processor's parameter list and its `parameters` element.
#include "QNModules/core/Parameter.h"
#include "QNModules/core/Serializable.h"

#include <cstdint>
#include <map>

namespace QN
{
class ParameterList : public ChunkSerializable,
                      public PresetSerializable,
                      public Parameter::Listener
{
public:
    ParameterList() = default;
    ~ParameterList() override;

    /** Append (once), index by four-character code (first registration keeps it), listen to it. */
    void addParameter (Parameter* parameter);

    /** The parameter stored under the code's key (first four characters, big-endian), or null. */
    Parameter* findParameterByCode (const char* fourCharCode) const;
    /** The same with a code already packed big-endian into 32 bits. */
    Parameter* findParameterByCode (int packedCode) const;
    /** The first parameter, in registration order, whose name equals the text exactly, or null. */
    Parameter* findParameterByName (const juce::String& name) const;
    /** The parameter at the index, or null outside 0 .. size() - 1. */
    Parameter* getParameter (int index) const;
    int size() const noexcept { return parameters.size(); }

    /** Forwarding listeners (add once, remove). */
    void addListener (Parameter::Listener* listener);
    void removeListener (Parameter::Listener* listener);

    // ChunkSerializable / PresetSerializable
    std::unique_ptr<juce::XmlElement> getChunk() override;
    void setChunk (const juce::XmlElement& root) override;
    std::unique_ptr<juce::XmlElement> getPreset() override;
    void setPreset (const juce::XmlElement& root) override;

    // Parameter::Listener: forwards to every listener, last registered first.
    void parameterValueChanged (Parameter* parameter, int changeKind) override;

    /** Key of a parameter ID: its first four characters packed big-endian (signed bytes). */
    static int codeKey (const char* code);
    static int codeKey (const juce::String& parameterID);

    juce::Array<Parameter*> parameters;            // not owning, registration order
    std::map<int, Parameter*> parametersByCode;
    /** Locked: the processor, the preset manager and the chain join and leave on host
        threads while the message thread forwards. */
    juce::ListenerList<Parameter::Listener, juce::Array<Parameter::Listener*, juce::CriticalSection>> listeners;

private:
    std::unique_ptr<juce::XmlElement> writeElement (bool chunkMode) const;
    void readElement (const juce::XmlElement& root, bool chunkMode);

    JUCE_DECLARE_NON_COPYABLE (ParameterList)
};
} // namespace QN
