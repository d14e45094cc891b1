/*
 * Keeps parameters in registration order beside an index by packed four-character key, relays
 * their change notices to its own listeners, and stores them as one XML element. Host chunks and
 * presets share the same writer and reader; a flag decides whether global parameters take part.
 * The list owns no parameter but registers with each one, so they must outlive it: the destructor
 * still calls into them.
 */
#include "QNModules/core/ParameterList.h"

namespace QN
{
ParameterList::~ParameterList()
{
    for (auto* p : parameters)
        p->removeListener (this);
}

// Each byte shifts the key up by eight bits, so "ab" gives 0x61, 0x6162 and, zero-padded,
// 0x61620000. Bytes above 0x7f count as negative and borrow from the byte before: 0x61 then 0xe9
// gives 0x60e9. A caller that packs a code itself has to do the same sum.
int ParameterList::codeKey (const char* code)
{
    if (code == nullptr)
        return 0;
    std::uint32_t key = 0;
    for (int i = 0; i < 4; ++i)
    {
        // characters taken as signed bytes (a short ID is padded with zeros)
        const auto c = (std::int32_t) (signed char) code[i];
        key = (key << 8) + (std::uint32_t) c;
        if (code[i] == 0)
        {
            // Stopping at the terminator keeps the loop from reading past a short string.
            for (int j = i + 1; j < 4; ++j)
                key <<= 8;
            break;
        }
    }
    return (int) key;
}

int ParameterList::codeKey (const juce::String& parameterID)
{
    return codeKey (parameterID.toRawUTF8());
}

void ParameterList::addParameter (Parameter* parameter)
{
    if (parameter == nullptr)
        return;
    parameters.addIfNotAlreadyThere (parameter);
    // IDs that share their first four characters, such as gain1 and gain2, share a key; the later
    // one is still reached by index.
    parametersByCode.emplace (codeKey (parameter->paramID), parameter); // first registration keeps the key
    parameter->addListener (this);
}

Parameter* ParameterList::findParameterByCode (const char* fourCharCode) const
{
    return findParameterByCode (codeKey (fourCharCode));
}

Parameter* ParameterList::findParameterByCode (int packedCode) const
{
    const auto it = parametersByCode.find (packedCode);
    return it != parametersByCode.end() ? it->second : nullptr;
}

Parameter* ParameterList::findParameterByName (const juce::String& name) const
{
    for (auto* p : parameters)
        if (p->name == name)
            return p;
    return nullptr;
}

Parameter* ParameterList::getParameter (int index) const
{
    return juce::isPositiveAndBelow (index, parameters.size()) ? parameters.getUnchecked (index) : nullptr;
}

void ParameterList::addListener (Parameter::Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void ParameterList::removeListener (Parameter::Listener* listener)
{
    listeners.remove (listener);
}

void ParameterList::parameterValueChanged (Parameter* parameter, int changeKind)
{
    listeners.call ([=] (Parameter::Listener& l) { l.parameterValueChanged (parameter, changeKind); });
}

std::unique_ptr<juce::XmlElement> ParameterList::writeElement (bool chunkMode) const
{
    auto element = std::make_unique<juce::XmlElement> ("parameters");
    for (auto* p : parameters)
        if (chunkMode || ! p->global)
            element->addChildElement (p->createState (chunkMode).release());
    return element;
}

void ParameterList::readElement (const juce::XmlElement& root, bool chunkMode)
{
    auto* list = root.getChildByName ("parameters");
    if (list == nullptr)
        return;
    for (auto* p : parameters)
    {
        if (! chunkMode && p->global)
            continue;
        // Matching by ID makes the stored order irrelevant; a parameter without an element is left
        // as it is.
        if (auto* element = list->getChildByAttribute ("id", p->paramID))
            p->setState (*element, chunkMode);
    }
}

std::unique_ptr<juce::XmlElement> ParameterList::getChunk() { return writeElement (true); }
void ParameterList::setChunk (const juce::XmlElement& root) { readElement (root, true); }
std::unique_ptr<juce::XmlElement> ParameterList::getPreset() { return writeElement (false); }
void ParameterList::setPreset (const juce::XmlElement& root) { readElement (root, false); }
} // namespace QN
