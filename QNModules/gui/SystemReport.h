#pragma once
// The system report: a plain-text description of the plug-in instance, its host
// and the computer, for pasting into a support request. Sections of key/value
// lines with CR LF line ends; blank lines are lone line feeds.
#include <juce_audio_processors/juce_audio_processors.h>

namespace QN
{
juce::String buildSystemReport (juce::AudioProcessor& processor);

/** Key in capitals padded to 19 characters, " : ", the value or "?", CR LF. */
juce::String formatReportLine (const juce::String& key, const juce::String& value);
/** The section header: CR LF, 42 "=", CR LF, the title in capitals, CR LF, 42 "=", CR LF. */
juce::String formatReportSection (const juce::String& title);
/** The first value with the key, every further one as a continuation line. */
juce::String formatReportLines (const juce::String& key, const juce::StringArray& values);

namespace SystemInfo
{
juce::String getPluginManufacturer();
juce::String getPluginName();
juce::String getPluginVersion();
juce::String getPluginBuild();
juce::String getJuceVersion();
juce::String getPluginFormat();
juce::String getArchitecture();
juce::String getSampleRate (juce::AudioProcessor&);
juce::String getIoChannels (juce::AudioProcessor&);
juce::String getIoPrecision (juce::AudioProcessor&);
juce::String getHostName();
juce::String getHostPath();
juce::String getHostVersion();
juce::String getComputerManufacturer();
juce::String getComputerModel();
juce::String getOsCaption();
juce::String getOsVersion();
juce::String getCpuName();
juce::String getRamSize();
juce::StringArray getGpuNames();

/** The processor's brand string from the identification instruction (empty when absent). */
juce::String readCpuBrandString();
/** The firmware's placeholder texts removed, ignoring case. */
juce::String removeFirmwareDefaults (const juce::String& value, const juce::String& placeholder);
/** A version text of four numbers read from an executable's file name or its package
    (Linux executables carry no version resource); empty when unknown. */
juce::String readExecutableVersion (const juce::File& executable);
} // namespace SystemInfo
} // namespace QN
