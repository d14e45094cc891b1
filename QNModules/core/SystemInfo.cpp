/*
 * Answers questions about the host and machine with short texts. queryWmic takes an alias and a
 * property: on Windows it runs a wmic command line through runProcessAndReadOutput and cuts the
 * heading with dropHeaderLine, elsewhere it hands both names to querySystemInfo. That function
 * picks a small reader of a system file or asks JUCE's SystemStats. Nothing is cached here, and
 * what cannot be found comes back as empty text, not as an error.
 */
#include "QNModules/core/SystemInfo.h"

#include <set>

namespace QN
{
juce::String getWrapperTypeName (juce::AudioProcessor::WrapperType wrapperType)
{
    // The cast lets plain numbers label the cases; a value without an entry, such as 0, gives an
    // empty name.
    switch ((int) wrapperType)
    {
        case 1: return "VST2";
        case 2: return "VST3";
        case 3: return "AU";
        case 4: return "AUv3";
        case 5: return "AAX";
        case 6: return "Standalone";
        default: return {};
    }
}

juce::String runProcessAndReadOutput (const juce::String& commandLine)
{
    // Quotation marks stay on the tokens, so the program name is unquoted before it is tested.
    const auto arguments = juce::StringArray::fromTokens (commandLine, true);
    if (arguments.isEmpty() || arguments[0].unquoted().isEmpty())
        return {};
    const auto exe = arguments[0].unquoted();
    // A name with a slash is resolved against the working directory, an absolute path is taken as
    // it is, and a bare name is left to the PATH search.
    if (exe.containsChar ('/') && ! juce::File::getCurrentWorkingDirectory().getChildFile (exe).existsAsFile())
        return {}; // a missing program given by path cannot start (JUCE would assert)

    juce::ChildProcess process;
    if (! process.start (arguments)) // no shell: the arguments go to execvp as they are
        return {};
    return process.readAllProcessOutput().trim();
}

juce::String dropHeaderLine (const juce::String& toolOutput)
{
    // For "Name\r\nABC" pos is 4 and the result starts at index 6, giving "ABC". Text with plain
    // "\n" line ends counts as having no heading and gives an empty result.
    const int pos = toolOutput.indexOf ("\r\n");
    if (pos < 0)
        return {};
    return toolOutput.substring (pos + 2);
}

//==============================================================================
// The Linux provider behind queryWmic. Aliases and properties (case ignored):
//   os             Caption (PRETTY_NAME of /etc/os-release), Name, Version (kernel release),
//                  BuildNumber (kernel version string), OSArchitecture ("64-bit"/"32-bit"),
//                  TotalVisibleMemorySize and FreePhysicalMemory (kB, /proc/meminfo)
//   cpu            Name (model name), Manufacturer (vendor_id), NumberOfCores,
//                  NumberOfLogicalProcessors, MaxClockSpeed (MHz)
//   computersystem TotalPhysicalMemory (bytes), Manufacturer, Model (/sys/class/dmi/id)
//   baseboard      Manufacturer, Product;  bios  Manufacturer, Version
//   path win32_videocontroller (also win32_videocontroller) Name: DRM cards with driver and PCI id
//   sounddev       Name (/proc/asound/cards)
// Several values are separate lines; unknown aliases or properties give an empty text.
namespace
{
juce::String readFileText (const juce::String& path)
{
    // A missing file reads as empty text, so the readers below need no check of their own.
    const juce::File f (path);
    return f.existsAsFile() ? f.loadFileAsString() : juce::String();
}

juce::String firstLine (const juce::String& path)
{
    return readFileText (path).upToFirstOccurrenceOf ("\n", false, false).trim();
}

juce::String osReleaseValue (const juce::String& key)
{
    // The "=" is part of the match at the line start, so NAME finds neither PRETTY_NAME= nor a
    // longer key. The first match wins.
    juce::StringArray lines;
    lines.addLines (readFileText ("/etc/os-release"));
    for (auto& line : lines)
        if (line.startsWith (key + "="))
            return line.fromFirstOccurrenceOf ("=", false, false).trim().unquoted();
    return {};
}

juce::String meminfoKb (const juce::String& key)
{
    // "MemTotal:   16000000 kB" gives "16000000". The padding must be trimmed before the cut at
    // the first space, or the result would be empty.
    juce::StringArray lines;
    lines.addLines (readFileText ("/proc/meminfo"));
    for (auto& line : lines)
        if (line.startsWith (key + ":"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().upToFirstOccurrenceOf (" ", false, false);
    return {};
}

/** Values of a key of /proc/cpuinfo in order, each once. */
juce::StringArray cpuinfoValues (const juce::String& key)
{
    // The file repeats its keys for each logical processor and pads them with tabs. The trimmed
    // key must match whole, so "model" does not pick up "model name".
    juce::StringArray lines, values;
    lines.addLines (readFileText ("/proc/cpuinfo"));
    for (auto& line : lines)
        if (line.upToFirstOccurrenceOf (":", false, false).trim() == key)
            values.addIfNotAlreadyThere (line.fromFirstOccurrenceOf (":", false, false).trim());
    return values;
}

// Counts distinct pairs of "physical id" and "core id", because core ids repeat between sockets
// and between the threads of a core. Two sockets with cores 0 and 1 and two threads per core give
// eight blocks but four pairs, so "4". The physical id is remembered from its own line, which must
// come before the core id it belongs to.
juce::String cpuCores()
{
    juce::StringArray lines;
    lines.addLines (readFileText ("/proc/cpuinfo"));
    std::set<std::pair<juce::String, juce::String>> cores;
    juce::String physical;
    for (auto& line : lines)
    {
        const auto key = line.upToFirstOccurrenceOf (":", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();
        if (key == "physical id")
            physical = value;
        else if (key == "core id")
            cores.insert ({ physical, value });
    }
    // Some processors list no "core id" at all; JUCE's own count then stands in.
    if (! cores.empty())
        return juce::String ((int) cores.size());
    return juce::String (juce::SystemStats::getNumPhysicalCpus());
}

juce::String videoControllers()
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/sys/class/drm"), false, "card*",
                                                            juce::File::findDirectories))
    {
        const auto card = entry.getFile();
        if (card.getFileName().containsChar ('-'))
            continue; // connectors such as card0-HDMI-A-1
        juce::StringArray uevent;
        uevent.addLines (card.getChildFile ("device/uevent").loadFileAsString());
        juce::String driver, pciId;
        for (auto& line : uevent)
        {
            if (line.startsWith ("DRIVER="))
                driver = line.fromFirstOccurrenceOf ("=", false, false);
            else if (line.startsWith ("PCI_ID="))
                pciId = line.fromFirstOccurrenceOf ("=", false, false);
        }
        // DRIVER=abc with PCI_ID=1234:5678 becomes "abc (1234:5678)"; the trim removes the leading
        // space when the driver is unknown. Two cards with the same text are listed once.
        if (driver.isNotEmpty() || pciId.isNotEmpty())
            names.addIfNotAlreadyThere ((driver + (pciId.isNotEmpty() ? " (" + pciId + ")" : juce::String())).trim());
    }
    return names.joinIntoString ("\n");
}

juce::String soundDevices()
{
    // A card's entry starts with its number, padded with spaces, and may continue on a description
    // line; the digit test picks the first kind. Unlike video cards, equal names are kept.
    juce::StringArray lines, names;
    lines.addLines (readFileText ("/proc/asound/cards"));
    for (auto& line : lines)
        if (line.trimStart().isNotEmpty() && juce::CharacterFunctions::isDigit (line.trimStart()[0]))
            names.add (line.fromFirstOccurrenceOf ("]:", false, false).trim());
    return names.joinIntoString ("\n");
}
} // namespace

juce::String querySystemInfo (const juce::String& aliasIn, const juce::String& propertyIn)
{
    // Lowered once here, so the literals compared below must be lower case.
    const auto alias = aliasIn.trim().toLowerCase();
    const auto property = propertyIn.trim().toLowerCase();

    if (alias == "os")
    {
        if (property == "caption" || property == "name")
        {
            auto pretty = osReleaseValue ("PRETTY_NAME");
            return pretty.isNotEmpty() ? pretty : osReleaseValue ("NAME");
        }
        if (property == "version")
            return firstLine ("/proc/sys/kernel/osrelease");
        if (property == "buildnumber")
            return firstLine ("/proc/sys/kernel/version");
        if (property == "osarchitecture")
            return juce::SystemStats::isOperatingSystem64Bit() ? "64-bit" : "32-bit";
        if (property == "totalvisiblememorysize")
            return meminfoKb ("MemTotal");
        // MemAvailable also counts cache the kernel can reclaim, so it is usually larger than
        // MemFree.
        if (property == "freephysicalmemory")
            return meminfoKb ("MemAvailable");
        return {};
    }
    if (alias == "cpu")
    {
        if (property == "name")
            return cpuinfoValues ("model name").joinIntoString ("\n");
        if (property == "manufacturer")
            return cpuinfoValues ("vendor_id").joinIntoString ("\n");
        if (property == "numberofcores")
            return cpuCores();
        if (property == "numberoflogicalprocessors")
            return juce::String (juce::SystemStats::getNumCpus());
        if (property == "maxclockspeed")
        {
            // This file holds kHz: 3600000 becomes "3600". Where it is absent, the first "cpu MHz"
            // value is rounded instead, so 2399.998 gives "2400".
            const auto khz = firstLine ("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
            if (khz.isNotEmpty())
                return juce::String (khz.getLargeIntValue() / 1000);
            const auto mhz = cpuinfoValues ("cpu MHz");
            return mhz.isEmpty() ? juce::String() : juce::String (juce::roundToInt (mhz[0].getDoubleValue()));
        }
        return {};
    }
    if (alias == "computersystem")
    {
        if (property == "totalphysicalmemory")
        {
            // The kernel's kB is 1024 bytes: 16000000 becomes 16384000000, which needs the 64-bit
            // conversion. An unknown size stays empty instead of turning into "0".
            const auto kb = meminfoKb ("MemTotal");
            return kb.isEmpty() ? juce::String() : juce::String (kb.getLargeIntValue() * 1024);
        }
        if (property == "manufacturer")
            return firstLine ("/sys/class/dmi/id/sys_vendor");
        if (property == "model")
            return firstLine ("/sys/class/dmi/id/product_name");
        return {};
    }
    if (alias == "baseboard")
    {
        if (property == "manufacturer")
            return firstLine ("/sys/class/dmi/id/board_vendor");
        if (property == "product")
            return firstLine ("/sys/class/dmi/id/board_name");
        return {};
    }
    if (alias == "bios")
    {
        if (property == "manufacturer")
            return firstLine ("/sys/class/dmi/id/bios_vendor");
        if (property == "version" || property == "smbiosbiosversion")
            return firstLine ("/sys/class/dmi/id/bios_version");
        return {};
    }
    if (alias == "path win32_videocontroller" || alias == "win32_videocontroller")
        return property == "name" ? videoControllers() : juce::String();
    if (alias == "sounddev")
        return property == "name" || property == "productname" ? soundDevices() : juce::String();
    return {};
}

juce::String queryWmic (const juce::String& alias, const juce::String& property)
{
#if JUCE_WINDOWS
    // The joined text is split again at spaces, so an alias such as "path win32_videocontroller"
    // reaches wmic as two arguments.
    return dropHeaderLine (runProcessAndReadOutput ("wmic " + alias + " get " + property));
#else
    // No wmic here: the Linux provider answers the same questions from /proc, /sys and
    // /etc/os-release, without a shell or a child process.
    return querySystemInfo (alias, property);
#endif
}
} // namespace QN
