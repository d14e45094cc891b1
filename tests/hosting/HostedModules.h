#pragma once
// The built plug-in modules as the test host finds them: one row per product and
// format, read from the table that tests/hosting/CMakeLists.txt writes at build time.
#include <juce_core/juce_core.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace QN::Test
{
struct Hosted
{
    std::string target, format, name, code, kind, processorClass, binary;

    bool isVst3() const { return format == "VST3"; }
    bool isPassThrough() const { return processorClass.find ("PassThrough") != std::string::npos; }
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
