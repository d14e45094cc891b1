#pragma once
// A fresh folder under /tmp made the process's home (HOME and the XDG folders), before
// JUCE starts, so that neither our code nor a hosted plug-in writes into the real one.
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace QN::Test
{
/** pattern: a mkdtemp pattern ending in XXXXXX. Returns the folder, or empty on failure. */
inline std::string makeScratchHome (const char* pattern)
{
    std::string name (pattern);
    if (::mkdtemp (name.data()) == nullptr)
        return {};
    ::setenv ("HOME", name.c_str(), 1);
    ::setenv ("XDG_DATA_HOME", (name + "/.local/share").c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (name + "/.config").c_str(), 1);
    ::setenv ("XDG_CACHE_HOME", (name + "/.cache").c_str(), 1);
    ::setenv ("XDG_DOCUMENTS_DIR", (name + "/Documents").c_str(), 1);
    return name;
}
} // namespace QN::Test
