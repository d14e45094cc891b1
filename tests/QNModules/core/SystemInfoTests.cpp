// Host and system information helpers (Linux provider in place of wmic).
#include "QNModules/core/SystemInfo.h"

#include <gtest/gtest.h>

using juce::AudioProcessor;

// Types without a name of their own give an empty string: undefined, LV2, and a number such as 99
// that matches no enumerator.
TEST (SystemInfo, WrapperTypeNames)
{
    EXPECT_EQ (QN::getWrapperTypeName (AudioProcessor::wrapperType_Undefined), "");
    EXPECT_EQ (QN::getWrapperTypeName (AudioProcessor::wrapperType_VST), "VST2");
    EXPECT_EQ (QN::getWrapperTypeName (AudioProcessor::wrapperType_VST3), "VST3");
    EXPECT_EQ (QN::getWrapperTypeName (AudioProcessor::wrapperType_AudioUnit), "AU");
    EXPECT_EQ (QN::getWrapperTypeName (AudioProcessor::wrapperType_AudioUnitv3), "AUv3");
    EXPECT_EQ (QN::getWrapperTypeName (AudioProcessor::wrapperType_AAX), "AAX");
    EXPECT_EQ (QN::getWrapperTypeName (AudioProcessor::wrapperType_Standalone), "Standalone");
    EXPECT_EQ (QN::getWrapperTypeName (AudioProcessor::wrapperType_LV2), "");
    EXPECT_EQ (QN::getWrapperTypeName ((AudioProcessor::WrapperType) 99), "");
}

TEST (SystemInfo, HeaderLineDropped)
{
    // Everything up to and including the first "\r\n" is the header. Text without one is all
    // header and leaves nothing, even if it contains a lone "\n"; later line ends are kept.
    EXPECT_EQ (QN::dropHeaderLine ("Caption"), "");
    EXPECT_EQ (QN::dropHeaderLine ("Caption\r\nMicrosoft Windows 10"), "Microsoft Windows 10");
    EXPECT_EQ (QN::dropHeaderLine ("Name\r\nGPU A\r\nGPU B"), "GPU A\r\nGPU B");
    EXPECT_EQ (QN::dropHeaderLine ("Name\nno crlf"), "");
}

TEST (SystemInfo, RunsProcessWithoutShell)
{
    // The run of spaces separates arguments without adding empty ones, and the output is trimmed
    // of echo's line end.
    EXPECT_EQ (QN::runProcessAndReadOutput ("echo   hello  "), "hello");
    // no shell: the semicolon is an argument of echo, not a second command
    EXPECT_EQ (QN::runProcessAndReadOutput ("echo a;touch /tmp/qn-should-not-exist"), "a;touch /tmp/qn-should-not-exist");
    EXPECT_FALSE (juce::File ("/tmp/qn-should-not-exist").exists());
    // A program that cannot be started, or an empty command, gives empty text.
    EXPECT_EQ (QN::runProcessAndReadOutput ("/nonexistent/tool --flag"), "");
    EXPECT_EQ (QN::runProcessAndReadOutput (""), "");
}

TEST (SystemInfo, LinuxProvider)
{
    EXPECT_FALSE (QN::queryWmic ("os", "Caption").isEmpty());
    // Alias and property are both matched without regard to letter case.
    EXPECT_EQ (QN::queryWmic ("OS", "caption"), QN::queryWmic ("os", "Caption"));
    EXPECT_FALSE (QN::queryWmic ("os", "Version").isEmpty());
    EXPECT_EQ (QN::queryWmic ("os", "OSArchitecture"), "64-bit");
    EXPECT_GT (QN::queryWmic ("os", "TotalVisibleMemorySize").getLargeIntValue(), 0);
    // Amounts depend on the machine, so only their sign is checked. They are read as 64-bit
    // because 8 GiB in bytes, 8589934592, does not fit an int.
    EXPECT_GT (QN::queryWmic ("computersystem", "TotalPhysicalMemory").getLargeIntValue(), 0);
    EXPECT_EQ (QN::queryWmic ("cpu", "NumberOfLogicalProcessors"), juce::String (juce::SystemStats::getNumCpus()));
    EXPECT_GT (QN::queryWmic ("cpu", "NumberOfCores").getIntValue(), 0);
    EXPECT_EQ (QN::queryWmic ("nosuchalias", "Name"), "");
    EXPECT_EQ (QN::queryWmic ("os", "NoSuchProperty"), "");
    // The property has to match as a whole; beginning with a known name is not enough.
    EXPECT_EQ (QN::queryWmic ("os", "Caption; rm -rf /"), "");
}
