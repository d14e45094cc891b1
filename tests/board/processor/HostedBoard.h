#pragma once
// Gorvane's built VST3 and VST2 binaries as a host loads them (JUCE's hosting classes),
// shared by the hosted board tests.
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace QN::Test
{
struct Format
{
    bool vst3;
    const char* name;
};
inline void PrintTo (const Format& c, std::ostream* os) { *os << c.name; }

/** The built Gorvane of that format, made, laid out stereo in and out and prepared at
    this rate and block size; null (with a failure added) when it cannot be loaded. */
inline std::unique_ptr<juce::AudioPluginInstance> loadHostedBoard (const Format& f, double rate = 48000.0, int block = 512)
{
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::String path;
    if (f.vst3)
    {
        format = std::make_unique<juce::VST3PluginFormat>();
        // <bundle>.vst3/Contents/<arch>-linux/<name>.so -> the bundle folder
        path = juce::File (QN_GORVANE_VST3).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
    }
    else
    {
        format = std::make_unique<juce::VSTPluginFormat>();
        path = QN_GORVANE_VST2;
    }
    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile (types, path);
    if (types.size() != 1)
    {
        ADD_FAILURE() << "no plug-in in " << path;
        return nullptr;
    }
    juce::String error;
    auto instance = format->createInstanceFromDescription (*types[0], rate, block, error);
    EXPECT_NE (instance, nullptr) << error;
    if (instance != nullptr)
    {
        juce::AudioProcessor::BusesLayout stereo;
        stereo.inputBuses.add (juce::AudioChannelSet::stereo());
        stereo.outputBuses.add (juce::AudioChannelSet::stereo());
        instance->setBusesLayout (stereo);
        instance->prepareToPlay (rate, block);
    }
    return instance;
}

/** A hosted parameter by its name; null (with a failure added) when there is none. */
inline juce::AudioProcessorParameter* hostedParameter (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (100) == name)
            return param;
    ADD_FAILURE() << "no parameter " << name;
    return nullptr;
}
} // namespace QN::Test
