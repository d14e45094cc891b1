#include "tests/fuzz/FuzzSupport.h"

#include "QNModules/QNWebServices/UpdateManager.h"
#include "QNModules/QNWebServices/WebServiceConfig.h"
#include "QNModules/core/ProductIdentity.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace QN::Fuzz
{
namespace
{
juce::File scratch;

// Reachable for the whole run (the leak checker counts it as in use) and never destroyed:
// the fuzzer ends the process with exit(), when tearing JUCE down is of no use.
juce::ScopedJuceInitialiser_GUI* juceInitialiser = nullptr;

void removeScratch()
{
    if (scratch != juce::File())
        scratch.deleteRecursively();
}
} // namespace

void setUpProcess()
{
    if (juceInitialiser != nullptr)
        return;

    // The home is scratch before JUCE starts, so nothing lands in the real one.
    char pattern[] = "/tmp/qn-fuzz-XXXXXX";
    const char* dir = ::mkdtemp (pattern);
    if (dir == nullptr)
        std::abort();
    const std::string home (dir);
    ::setenv ("HOME", home.c_str(), 1);
    ::setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv ("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    ::setenv ("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    scratch = juce::File (juce::String (home));
    std::atexit (removeScratch);

    juceInitialiser = new juce::ScopedJuceInitialiser_GUI();

    const auto roots = scratch.getChildFile ("roots");
    setFolderRootsForTesting ({ roots.getChildFile ("commonDocuments"), roots.getChildFile ("commonAppData"),
                                roots.getChildFile ("userDocuments") });

    // Products post an update check when they start: it goes where nothing listens.
    auto config = makeProductWebServiceConfig();
    juce::StreamingSocket probe;
    probe.createListener (0, "127.0.0.1");
    config.endpoint = juce::URL ("http://127.0.0.1:" + juce::String (probe.getBoundPort()) + "/licenses/");
    probe.close();
    config.publisherFolder = scratch.getChildFile ("publisher");
    config.cacheFolder = config.publisherFolder.getChildFile ("Cache");
    config.connectionTimeoutMs = 200;
    UpdateManager::setDefaultConfigForTesting (config);
}

juce::File scratchFolder() { return scratch; }

void writeSeed (const juce::File& folder, const juce::String& name, const void* data, std::size_t size)
{
    folder.createDirectory();
    if (! folder.getChildFile (name).replaceWithData (data, size))
        std::abort();
}

[[noreturn]] void exitProcess (int code)
{
    std::fflush (stdout);
    removeScratch();
    std::_Exit (code);
}

juce::File writeInput (const juce::String& name, const std::uint8_t* data, std::size_t size)
{
    const auto file = scratch.getChildFile ("inputs").getChildFile (name);
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out (file);
    if (out.openedOk())
    {
        out.setPosition (0);
        out.truncate();
        out.write (data, size);
    }
    return file;
}

void pumpMessagesSometimes()
{
    static int count = 0;
    if (++count % 64 == 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}
} // namespace QN::Fuzz
