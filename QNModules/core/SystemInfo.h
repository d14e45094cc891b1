#pragma once
// Host and system information helpers (about box, system report).
#include <juce_audio_processors/juce_audio_processors.h>

namespace QN
{
/** "VST2", "VST3", "AU", "AUv3", "AAX", "Standalone"; empty for any other value. */
juce::String getWrapperTypeName (juce::AudioProcessor::WrapperType wrapperType);

/** Runs the command line as a child process (juce::ChildProcess, no shell), reads all
    of its output until it ends and returns it trimmed; empty when it cannot start.
    Blocks: never on the audio thread. */
juce::String runProcessAndReadOutput (const juce::String& commandLine);

/** The text after the first "\r\n" of the given tool output (the heading line dropped);
    empty when it holds none. */
juce::String dropHeaderLine (const juce::String& toolOutput);

/** Windows: "wmic <alias> get <property>" with the heading dropped. Linux has no wmic:
    the same aliases and properties are answered from /proc, /sys and /etc/os-release
    (see SystemInfo.cpp for the table), one value per line; empty when unknown. */
juce::String queryWmic (const juce::String& alias, const juce::String& property);

/** The Linux provider behind queryWmic (no shell, no child process). */
juce::String querySystemInfo (const juce::String& alias, const juce::String& property);
} // namespace QN
