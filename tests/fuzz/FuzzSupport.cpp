#include "tests/fuzz/FuzzSupport.h"

#include "QNModules/QNWebServices/UpdateManager.h"
#include "QNModules/QNWebServices/WebServiceConfig.h"
#include "QNModules/core/ProductIdentity.h"
#include "tests/support/ScratchHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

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

    // Under TMPDIR when set: scripts/fuzz.sh points it at a folder it removes, since a
    // crashing or timed-out target ends without running its exit handlers.
    const char* tmp = std::getenv ("TMPDIR");
    const auto pattern = ((tmp != nullptr && *tmp != 0) ? std::string (tmp) : std::string ("/tmp")) + "/qn-fuzz-XXXXXX";
    const auto home = Test::makeScratchHome (pattern.c_str());
    if (home.empty())
        std::abort();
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

void prepareAsHost (juce::AudioProcessor& processor)
{
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (stereo);
    processor.setRateAndBufferSizeDetails (48000.0, 64);
    processor.prepareToPlay (48000.0, 64);
}

void playOneBlock (juce::AudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (ch, i, 0.25f * (float) std::sin (0.1 * i + ch));
    juce::MidiBuffer midi;
    const juce::ScopedLock sl (processor.getCallbackLock());
    if (! processor.isSuspended())
        processor.processBlock (buffer, midi);
}

void pumpMessagesSometimes()
{
    static int count = 0;
    if (++count % 64 == 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}
} // namespace QN::Fuzz
