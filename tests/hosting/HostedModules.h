#pragma once
// The built plug-in modules as the test host finds them: one row per product and
// format, read from the table that tests/hosting/CMakeLists.txt writes at build time;
// and our own chunk inside the states that the host keeps of them.
#include "tests/support/TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace QN::Test
{
struct Hosted
{
    std::string target, format, name, code, kind, processorClass, binary;

    bool isVst3() const { return format == "VST3"; }
    bool isBoard() const { return kind == "board"; }
    /** What a host is given: the bundle folder for VST3 (the binary lies in
        <bundle>.vst3/Contents/<arch>-linux/), the library itself for VST2. */
    juce::String path() const
    {
        const juce::File so { juce::String (binary) };
        return isVst3() ? so.getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName()
                        : so.getFullPathName();
    }
    std::string label() const { return target + " " + format; }
};

/** JUCE's hosting of the module's format. */
inline std::unique_ptr<juce::AudioPluginFormat> makePluginFormat (const Hosted& h)
{
    if (h.isVst3())
        return std::make_unique<juce::VST3PluginFormat>();
    return std::make_unique<juce::VSTPluginFormat>();
}

/** Loads a built module as a host does: the one plug-in type the file holds, made at this
    rate and block size. A failure is added to the running test and null comes back. */
inline std::unique_ptr<juce::AudioPluginInstance> loadHostedPlugin (const Hosted& h, double rate = 48000.0, int block = 512)
{
    const auto format = makePluginFormat (h);
    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile (types, h.path());
    if (types.size() != 1)
    {
        ADD_FAILURE() << "found " << types.size() << " plug-in types in " << h.path();
        return nullptr;
    }
    juce::String error;
    auto instance = format->createInstanceFromDescription (*types[0], rate, block, error);
    EXPECT_NE (instance, nullptr) << h.path() << ": " << error;
    return instance;
}

/** A main bus layout of `in` inputs and `out` outputs. */
inline juce::AudioProcessor::BusesLayout layoutOf (int in, int out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (in));
    l.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (out));
    return l;
}

//============================================================================== our chunk in a host's state
/** Our chunk ("VC2!", length, XML, zero byte) inside a hosted state of either format. */
inline juce::MemoryBlock findOurChunk (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    for (size_t i = 0; i + 9 <= size; ++i)
        if (std::memcmp (bytes + i, "VC2!", 4) == 0)
        {
            const auto n = juce::ByteOrder::littleEndianInt (bytes + i + 4);
            if (i + 9 + n <= size)
                return juce::MemoryBlock (bytes + i, 9 + n);
        }
    return {};
}

/** The XML text of our chunk. */
inline juce::String chunkText (const juce::MemoryBlock& chunk)
{
    if (chunk.getSize() < 9)
        return {};
    return juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8,
                                   (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (chunk.getData()) + 4));
}

/** The component state (VST3: IComponent) inside a hosted VST3 state. */
inline juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& hostState)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (xml == nullptr)
        return {};
    auto* component = xml->getChildByName ("IComponent");
    juce::MemoryBlock m;
    if (component == nullptr || ! m.fromBase64Encoding (component->getAllSubText()))
        return {};
    return m;
}

/** Our own chunk, as the plug-in writes it for this format's host. */
inline juce::MemoryBlock ourChunkOf (const Hosted& h, juce::AudioPluginInstance& p)
{
    juce::MemoryBlock raw;
    if (h.isVst3())
    {
        juce::MemoryBlock host;
        p.getStateInformation (host);
        raw = vst3ComponentState (host);
    }
    else
    {
        juce::VSTPluginFormat::getChunkData (&p, raw, false);
    }
    return findOurChunk (raw.getData(), raw.getSize());
}

/** The edited mark ("0" or "1") of the current workspace's preset in our chunk; empty when
    the chunk has none. */
inline juce::String editedMarkOf (const juce::MemoryBlock& ourChunk)
{
    const auto xml = juce::parseXML (chunkText (ourChunk));
    if (xml == nullptr)
        return {};
    const auto* current = xml->getChildByName ("workspace");
    const auto slot = current != nullptr ? current->getStringAttribute ("id", "0") : juce::String ("0");
    if (const auto* preset = xml->getChildByName ("preset"))
        if (const auto* ws = preset->getChildByAttribute ("id", slot))
            return ws->getStringAttribute ("edited");
    return {};
}

/** Edits made through the host reach the plug-in's preset manager later, on the plug-in's own
    message thread. Runs the host's message loop until our chunk shows the preset marked
    edited (the state the host saves once they have arrived); false after the time-out. */
inline bool waitUntilMarkedEdited (const Hosted& h, juce::AudioPluginInstance& p, int timeoutMilliseconds = 10000)
{
    return pumpUntil ([&] { return editedMarkOf (ourChunkOf (h, p)) == "1"; }, timeoutMilliseconds);
}

/** How gtest (and so CTest's test names) shows a product. */
inline void PrintTo (const Hosted& h, std::ostream* os)
{
    *os << h.target << " " << h.format << " (" << h.processorClass << ")";
}

/** Every row of the table: target|format|name|code|kind|class|binary. */
inline std::vector<Hosted> readHostedTable (const char* file)
{
    std::vector<Hosted> rows;
    std::ifstream in (file);
    std::string line;
    while (std::getline (in, line))
    {
        juce::StringArray f;
        f.addTokens (juce::String (line), "|", "");
        if (f.size() == 7)
            rows.push_back ({ f[0].toStdString(), f[1].toStdString(), f[2].toStdString(), f[3].toStdString(),
                              f[4].toStdString(), f[5].toStdString(), f[6].toStdString() });
    }
    return rows;
}

/** The rows of the table in one format ("VST3" or "VST"). */
inline std::vector<Hosted> readHostedTable (const char* file, const std::string& format)
{
    auto rows = readHostedTable (file);
    rows.erase (std::remove_if (rows.begin(), rows.end(), [&] (const Hosted& h) { return h.format != format; }), rows.end());
    return rows;
}
} // namespace QN::Test
