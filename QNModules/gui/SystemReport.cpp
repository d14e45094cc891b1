/*
 * Collects facts about the plug-in, its host and the computer and lays them out as aligned text.
 * The SystemInfo functions each fetch one value as a string and return an empty one when it cannot
 * be found; the formatting functions turn that into a question mark, so a failed query leaves a
 * visible gap and not a missing line. buildSystemReport() joins both halves section by section.
 */
#include "QNModules/gui/SystemReport.h"

#include "QNModules/core/ProductIdentity.h"
#include "QNModules/core/SystemInfo.h"

#if defined(__x86_64__) || defined(__i386__)
 #include <cpuid.h>
#endif
#include <cstring>
#include <unistd.h>

namespace QN
{
juce::String formatReportLine (const juce::String& key, const juce::String& value)
{
    // Padding does not cut: a key longer than 19 characters pushes the colon to the right. "Name"
    // becomes NAME, 15 spaces and the colon.
    return key.toUpperCase().paddedRight (' ', 19) + " : " + (value.isEmpty() ? juce::String ("?") : value) + "\r\n";
}

juce::String formatReportSection (const juce::String& title)
{
    const auto rule = juce::String::repeatedString ("=", 42);
    return "\r\n" + rule + "\r\n" + title.toUpperCase() + "\r\n" + rule + "\r\n";
}

juce::String formatReportLines (const juce::String& key, const juce::StringArray& values)
{
    // An empty list still produces one line, with a question mark as its value.
    if (values.isEmpty())
        return formatReportLine (key, {});
    juce::String text = formatReportLine (key, values[0]);
    // The empty key is padded like any other, so further values line up under the first.
    for (int i = 1; i < values.size(); ++i)
        text += formatReportLine ({}, values[i]);
    return text;
}

namespace SystemInfo
{
juce::String getPluginManufacturer() { return juce::String (makerName) + " (" + makerCode + ")"; }
juce::String getPluginName() { return getProductName() + " (" + getProductCode() + ")"; }
juce::String getPluginVersion() { return versionString; }
juce::String getPluginBuild() { return buildNumber; }

juce::String getJuceVersion()
{
    return juce::String (JUCE_MAJOR_VERSION) + "." + juce::String (JUCE_MINOR_VERSION) + "." + juce::String (JUCE_BUILDNUMBER);
}

// Asks how the plug-in binary was loaded, whereas buildSystemReport() prints the wrapper type
// stored in the given processor.
juce::String getPluginFormat() { return getWrapperTypeName (juce::PluginHostType::getPluginLoadedAs()); }

juce::String getArchitecture()
{
#if defined(__x86_64__) || defined(_M_X64)
    return "x86-64";
#elif defined(__aarch64__)
    return "arm64";
#else
    return {};
#endif
}

// The fraction is dropped, and a processor that has not been given a rate yet shows 0 Hz.
juce::String getSampleRate (juce::AudioProcessor& p) { return juce::String ((int) p.getSampleRate()) + " Hz"; }

juce::String getIoChannels (juce::AudioProcessor& p)
{
    // Totals over all buses: a stereo main input with a mono side-chain and a stereo output gives
    // 3-2.
    return juce::String (p.getTotalNumInputChannels()) + "-" + juce::String (p.getTotalNumOutputChannels());
}

juce::String getIoPrecision (juce::AudioProcessor& p)
{
    // This is the sample format the processor currently works in, not the resolution of the audio
    // device.
    switch (p.getProcessingPrecision())
    {
        case juce::AudioProcessor::singlePrecision: return "32 bits";
        case juce::AudioProcessor::doublePrecision: return "64 bits";
        default: return {};
    }
}

juce::String getHostName() { return juce::PluginHostType().getHostDescription(); }

juce::String getHostPath() { return juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFullPathName(); }

juce::String readExecutableVersion (const juce::File& executable)
{
    // Names such as "host-8.1.2" or "host_8.1.2.7": take the trailing dotted numbers.
    const auto name = executable.getFileName();
    // Walks back from the end over digits and dots. "host_8.1.2" yields 8.1.2 and is filled up to
    // 8.1.2.0.
    int start = name.length();
    while (start > 0 && (juce::CharacterFunctions::isDigit (name[start - 1]) || name[start - 1] == '.'))
        --start;
    auto numbers = juce::StringArray::fromTokens (name.substring (start), ".", {});
    numbers.removeEmptyStrings();
    // A single number is not taken for a version, so "host64" gives an empty result, as does a
    // name with five or more numbers.
    if (numbers.size() < 2 || numbers.size() > 4)
        return {};
    while (numbers.size() < 4)
        numbers.add ("0");
    return numbers.joinIntoString (".");
}

juce::String getHostVersion() { return readExecutableVersion (juce::File (getHostPath())); }

juce::String removeFirmwareDefaults (const juce::String& value, const juce::String& placeholder)
{
    juce::String result = value;
    // Searches again from the start after each removal, until no match is left. The placeholder
    // needs at least one character, because every pass has to shorten the text for the loop to
    // end.
    for (int at = result.indexOfIgnoreCase (placeholder); at >= 0; at = result.indexOfIgnoreCase (placeholder))
        result = result.substring (0, at) + result.substring (at + placeholder.length());
    return result;
}

juce::String getComputerManufacturer()
{
    // A value that consists of the placeholder alone becomes empty and shows as a question mark in
    // the report.
    return removeFirmwareDefaults (queryWmic ("computersystem", "manufacturer"), "System manufacturer");
}

juce::String getComputerModel()
{
    return removeFirmwareDefaults (queryWmic ("computersystem", "model"), "System Product Name");
}

juce::String getOsCaption() { return queryWmic ("os", "Caption"); }
juce::String getOsVersion() { return queryWmic ("os", "Version"); }

juce::String readCpuBrandString()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned int a = 0, b = 0, c = 0, d = 0;
    // Leaf 0x80000000 returns the highest extended leaf in a. The brand string takes leaves
    // 0x80000002 to 0x80000004, so anything lower than the last means it is not available.
    __cpuid (0x80000000u, a, b, c, d);
    if (a <= 0x80000003u)
        return {};
    char brand[49] = {};
    for (unsigned int leaf = 0; leaf < 3; ++leaf)
    {
        // Every leaf delivers 16 bytes in the register order a, b, c, d; three of them fill 48
        // bytes, and the 49th stays zero as the terminator.
        unsigned int r[4] = {};
        __cpuid (0x80000002u + leaf, r[0], r[1], r[2], r[3]);
        std::memcpy (brand + leaf * 16, r, 16);
    }
    return juce::String (brand, 48).trim();
#else
    return {};
#endif
}

juce::String getCpuName() { return readCpuBrandString().trim(); }

juce::String getRamSize()
{
    // Total physical memory in bytes, as the system reports it (not rounded to whole GB).
    const auto pages = (juce::int64) ::sysconf (_SC_PHYS_PAGES);
    const auto pageSize = (juce::int64) ::sysconf (_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return {};
    // The shift drops the partial megabyte and the 1 counts it as a whole one: 2,000,000 pages of
    // 4096 bytes are 7812.5 MB and give 7813.
    return juce::String (((pages * pageSize) >> 20) + 1) + " MB";
}

juce::StringArray getGpuNames()
{
    juce::StringArray lines;
    // The answer holds one name per line; blank lines are skipped so that they do not appear as
    // question marks.
    lines.addLines (queryWmic ("path win32_VideoController", "name"));
    juce::StringArray names;
    for (auto& line : lines)
        if (line.trim().isNotEmpty())
            names.add (line.trim());
    return names;
}
} // namespace SystemInfo

juce::String buildSystemReport (juce::AudioProcessor& processor)
{
    using namespace SystemInfo;
    const juce::String blank ("\n");
    juce::String r;
    r << formatReportSection ("Plug-in") << blank << formatReportLine ("Manufacturer", getPluginManufacturer())
      << formatReportLine ("Name", getPluginName()) << blank << formatReportLine ("Version", getPluginVersion())
      << formatReportLine ("Build", getPluginBuild()) << formatReportLine ("JUCE Version", getJuceVersion()) << blank;

    r << formatReportSection ("Instance") << blank
      << formatReportLine ("Format", getWrapperTypeName (processor.wrapperType))
      << formatReportLine ("Architecture", getArchitecture()) << blank
      << formatReportLine ("Sample Rate", getSampleRate (processor)) << formatReportLine ("I/O", getIoChannels (processor))
      << formatReportLine ("I/O Precision", getIoPrecision (processor)) << blank;

    // A standalone application has no separate host, so the section is left out.
    if (processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        r << formatReportSection ("Host") << blank << formatReportLine ("Name", getHostName())
          << formatReportLine ("Path", getHostPath()) << formatReportLine ("Version", getHostVersion()) << blank;

    r << formatReportSection ("Device") << blank << formatReportLine ("Manufacturer", getComputerManufacturer())
      << formatReportLine ("Model", getComputerModel()) << blank << formatReportLine ("OS", getOsCaption())
      << formatReportLine ("Build", getOsVersion()) << blank << formatReportLine ("CPU", getCpuName())
      << formatReportLine ("RAM", getRamSize()) << formatReportLines ("GPU", getGpuNames()) << blank;
    // Each section header begins with a line break and each section ends with a blank line;
    // trimming removes those at the two ends of the report.
    return r.trim();
}
} // namespace QN
