#pragma once
// The built plug-in modules as the test host finds them: one row per product and
// format, read from the table that tests/hosting/CMakeLists.txt writes at build time.
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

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
} // namespace QN::Test
