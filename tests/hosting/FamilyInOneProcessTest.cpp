// The whole family in one host process, as a musician's session has it: all nine products
// as VST3 bundles and as VST2 libraries loaded side by side (and a second instance of a
// few), each module's start-up update check answered by the local update server, audio
// in turns and on two threads at once, the state round trip, every editor open at the
// same time in real windows (Xvfb), and everything unloaded in another order than it was
// loaded. Each module must keep to itself: a module that shares a symbol with another
// one runs on that one's objects, and crashes or leaves a dangling pointer behind when
// the other goes first.
#include "HostedModules.h"
#include "WebTestSupport.h"
#include "tests/support/TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Module = QN::Test::Hosted;

bool isLoaded (const std::string& binary)
{
    if (void* handle = ::dlopen (binary.c_str(), RTLD_NOW | RTLD_NOLOAD))
    {
        ::dlclose (handle);
        return true;
    }
    return false;
}

/** The VST3 modules stay open in JUCE's host until JUCE shuts down, and it closes them in
    the order it opened them. The test holds a reference of its own to each and drops them
    after JUCE has gone, in another order, so that this order decides when each module is
    really unloaded; then every module must be gone (a module with GNU-unique symbols can
    never be unloaded) and the process's X error handler must not point into one of them. */
class Vst3Unloader : public ::testing::Environment
{
public:
    static Vst3Unloader& get()
    {
        static auto* instance = static_cast<Vst3Unloader*> (::testing::AddGlobalTestEnvironment (new Vst3Unloader()));
        return *instance;
    }

    void hold (const std::string& binary)
    {
        if (void* handle = ::dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL))
            held.push_back ({ binary, handle });
        else
            ADD_FAILURE() << "cannot open " << binary << ": " << ::dlerror();
    }

    void TearDown() override
    {
        // Runs after the test program's JUCE has shut down (environments end in reverse order
        // of registration, and this one is registered before main() adds JUCE's).
        std::reverse (held.begin(), held.end());
        std::rotate (held.begin(), held.begin() + (std::ptrdiff_t) (held.size() / 2), held.end());
        for (auto& [binary, handle] : held)
        {
            ::dlclose (handle);
            EXPECT_FALSE (isLoaded (binary)) << binary << " stays in the process after its last reference went";
        }
        held.clear();
        expectXErrorHandlerInALoadedModule();
    }

    static void expectXErrorHandlerInALoadedModule()
    {
        const auto current = ::XSetErrorHandler (nullptr);
        ::XSetErrorHandler (current);
        Dl_info info {};
        EXPECT_TRUE (current == nullptr || ::dladdr (reinterpret_cast<void*> (current), &info) != 0)
            << "the X error handler points into an unloaded module";
    }

private:
    std::vector<std::pair<std::string, void*>> held;
};

const bool unloaderRegistered = (Vst3Unloader::get(), true);

struct Instance
{
    const Module* module = nullptr;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::string label;
};

std::unique_ptr<juce::AudioPluginInstance> load (const Module& m, double rate, int block)
{
    return QN::Test::loadHostedPlugin (m, rate, block);
}

/** Gives every parameter a legal value near `where` (VST3: through the plug-in's own texts,
    because that host keeps the value it set rather than the plug-in's snapped one). */
void setValues (Instance& in, float where)
{
    for (auto* param : in.plugin->getParameters())
    {
        if (param->getName (100) == "Bypass")
            continue; // the VST3 wrapper's own bypass parameter
        if (in.module->isVst3())
            param->setValueNotifyingHost (param->getValueForText (param->getText (where, 100)));
        else
            param->setValueNotifyingHost (where);
    }
}

juce::MemoryBlock stateOf (juce::AudioPluginInstance& p)
{
    juce::MemoryBlock m;
    p.getStateInformation (m);
    return m;
}

/** Runs blocks of a sine through the plug-in and fails on a non-finite or runaway sample. */
void processBlocks (Instance& in, int numBlocks, int blockSize, double& phase)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < numBlocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.4f * (float) std::sin (phase + 0.021 * i + ch));
        phase += 0.021 * blockSize;
        in.plugin->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const float y = buffer.getSample (ch, i);
                if (! std::isfinite (y) || std::abs (y) > 1000.0f)
                {
                    ADD_FAILURE() << in.label << ": sample " << y << " at block " << b << ", channel " << ch << ", index " << i;
                    return;
                }
            }
    }
}

/** A top-level window holding a hosted editor, as a host shows it. */
struct EditorWindow : juce::DocumentWindow
{
    EditorWindow (const std::string& title, juce::AudioProcessorEditor* editorToShow)
        : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::closeButton, true),
          editor (editorToShow)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (editor.get(), true);
        setVisible (true);
    }

    ~EditorWindow() override
    {
        clearContentComponent();
        editor.reset(); // the editor tells its processor it is going
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** The desktop's settings manager (XSETTINGS), as a desktop session has one, naming the
    theme. Without one, every module's JUCE asks gsettings for the theme in a child
    process when its first window appears; a child forked from a process with many
    threads can hang before it runs gsettings under AddressSanitizer, and takes the
    other modules' pipes with it. */
class DesktopSettings
{
public:
    DesktopSettings()
    {
        const char* name = std::getenv ("DISPLAY");
        if (name == nullptr || *name == 0 || (display = ::XOpenDisplay (name)) == nullptr)
            return;
        window = ::XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
        const auto selection = ::XInternAtom (display, "_XSETTINGS_S0", False);
        const auto settings = ::XInternAtom (display, "_XSETTINGS_SETTINGS", False);
        ::XSetSelectionOwner (display, selection, window, CurrentTime);

        // Little-endian XSETTINGS record with one string: Net/ThemeName = "Adwaita".
        std::vector<unsigned char> data;
        auto card32 = [&] (std::uint32_t v) { for (int i = 0; i < 4; ++i) data.push_back ((unsigned char) (v >> (8 * i))); };
        auto card16 = [&] (std::uint16_t v) { data.push_back ((unsigned char) v); data.push_back ((unsigned char) (v >> 8)); };
        auto text = [&] (const std::string& t) {
            data.insert (data.end(), t.begin(), t.end());
            while (data.size() % 4 != 0)
                data.push_back (0);
        };
        data.insert (data.end(), { LSBFirst, 0, 0, 0 });
        card32 (1); // serial
        card32 (1); // one setting
        data.insert (data.end(), { 1 /* string */, 0 });
        const std::string key = "Net/ThemeName", value = "Adwaita";
        card16 ((std::uint16_t) key.size());
        text (key);
        card32 (1); // last change serial
        card32 ((std::uint32_t) value.size());
        text (value);
        ::XChangeProperty (display, window, settings, settings, 8, PropModeReplace, data.data(), (int) data.size());
        ::XSync (display, False);
    }

    ~DesktopSettings()
    {
        if (display == nullptr)
            return;
        ::XDestroyWindow (display, window);
        ::XCloseDisplay (display);
    }

private:
    ::Display* display = nullptr;
    ::Window window = 0;
};

template <typename T>
std::vector<T> shuffled (std::vector<T> items, unsigned seed)
{
    std::mt19937 random (seed);
    std::shuffle (items.begin(), items.end(), random);
    return items;
}
} // namespace

TEST (FamilyInOneProcess, AllNineProductsInBothFormatsShareOneHostProcess)
{
    const auto modules = QN::Test::readHostedTable (QN_HOSTED_PLUGINS_FILE);
    ASSERT_EQ (modules.size(), 18u) << "nine products, VST3 and VST2 each";
    const DesktopSettings desktopSettings;

    // The start-up update check of every module goes to the local server (a switch of the
    // product entry; the requests carry the product's own token and hash salt).
    QN::WebTest::TestServer server;
    ASSERT_GT (server.getPort(), 0);
    server.setScenario ({ { "mode", "answer" }, { "doc", QN::WebTest::makeDocument (1, true) }, { "salt", QN_PRODUCT_HASH_SALT } });
    const auto endpoint = server.getEndpoint().toString (false);
    ::setenv ("QN_UPDATE_SERVICE_ENDPOINT", endpoint.toRawUTF8(), 1);

    //========================================================================== load
    // All eighteen modules, then second instances of the board (both formats) and of two
    // pedals (one format each): the products meet in every combination while all are loaded.
    std::vector<Instance> instances;
    for (const auto& m : modules)
    {
        if (m.isVst3())
            Vst3Unloader::get().hold (m.binary);
        instances.push_back ({ &m, load (m, 48000.0, 512), m.label() });
        ASSERT_NE (instances.back().plugin, nullptr) << m.label();
        EXPECT_EQ (instances.back().plugin->getName(), juce::String (m.name));
    }
    for (const auto& m : modules)
        if (m.target == "Gorvane" || (m.target == "Echolan" && ! m.isVst3()) || (m.target == "Grizzet" && m.isVst3()))
        {
            instances.push_back ({ &m, load (m, 48000.0, 512), m.label() + " (second)" });
            ASSERT_NE (instances.back().plugin, nullptr) << m.label();
        }
    for (const auto& m : modules)
        EXPECT_TRUE (isLoaded (m.binary)) << m.label();

    //========================================================================== update check
    // Every instance posts its module's check; each module's own update manager sends its
    // own request. The answer is signed with the server's key, not the product's, so the
    // modules reject it (and cache nothing): what counts is that each one asked.
    ASSERT_TRUE (QN::Test::pumpUntil ([&] {
        int vst3 = 0, vst = 0;
        for (const auto& r : server.requests())
            (r["values"]["cat"] == "VST3" ? vst3 : vst) += 1;
        return vst3 >= 9 && vst >= 9;
    }, 30000)) << server.requestCount() << " update requests";
    for (const auto& r : server.requests())
    {
        EXPECT_TRUE (r["order_ok"].get<bool>()) << r["body"];
        EXPECT_TRUE (r["hash_ok"].get<bool>()) << r["body"];
        EXPECT_EQ (r["path"], "/ws/licenses/");
        EXPECT_EQ (r["values"]["version"], "1.5.0");
        EXPECT_EQ (r["values"]["chan"], "1");
        EXPECT_TRUE (r["values"]["cat"] == "VST3" || r["values"]["cat"] == "VST") << r["values"]["cat"];
    }

    //========================================================================== audio
    for (auto& in : instances)
    {
        juce::AudioProcessor::BusesLayout stereo;
        stereo.inputBuses.add (juce::AudioChannelSet::stereo());
        stereo.outputBuses.add (juce::AudioChannelSet::stereo());
        EXPECT_TRUE (in.plugin->setBusesLayout (stereo)) << in.label;
        in.plugin->prepareToPlay (48000.0, 512);
    }

    // Audio runs on threads of its own, as in a host (the message thread goes on delivering
    // the modules' messages meanwhile): first one thread giving every instance a block in
    // turn, round after round; then two threads at once, each running half of the instances.
    // (A thread that has processed audio in a module keeps that module loaded while it runs,
    // for its scratch space; these threads end before the modules are unloaded.)
    std::vector<double> phases (instances.size(), 0.0);
    auto runAudio = [&] (std::vector<std::function<void()>> threadBodies) {
        std::atomic<int> finished { 0 };
        std::vector<std::thread> threads;
        for (auto& body : threadBodies)
            threads.emplace_back ([&finished, body] { body(); ++finished; });
        QN::Test::pumpUntil ([&] { return finished == (int) threads.size(); }, 120000);
        for (auto& t : threads)
            t.join();
    };
    runAudio ({ [&] {
        for (int round = 0; round < 8; ++round)
            for (size_t i = 0; i < instances.size(); ++i)
                processBlocks (instances[i], 1, 512, phases[i]);
    } });
    auto half = [&] (size_t first) {
        return [&, first] {
            for (int round = 0; round < 24; ++round)
                for (size_t i = first; i < instances.size(); i += 2)
                    processBlocks (instances[i], 1, 256, phases[i]);
        };
    };
    runAudio ({ half (0), half (1) });

    //========================================================================== state
    // Each instance restores its own state after its values moved; the second instances
    // take the first ones' states and give back the same bytes. A state is taken once the
    // edits' notices have reached the preset manager on the module's own message thread.
    for (auto& in : instances)
    {
        setValues (in, 0.3f);
        ASSERT_TRUE (QN::Test::waitUntilMarkedEdited (*in.module, *in.plugin)) << in.label;
        const auto saved = stateOf (*in.plugin);
        setValues (in, 0.8f);
        QN::Test::pumpMessages (20);
        EXPECT_NE (stateOf (*in.plugin), saved) << in.label;
        in.plugin->setStateInformation (saved.getData(), (int) saved.getSize());
        QN::Test::pumpMessages (20);
        EXPECT_EQ (stateOf (*in.plugin), saved) << in.label;
    }
    for (size_t i = modules.size(); i < instances.size(); ++i)
    {
        auto& second = instances[i];
        auto first = std::find_if (instances.begin(), instances.end(), [&] (const Instance& in) { return in.module == second.module; });
        const auto state = stateOf (*first->plugin);
        second.plugin->setStateInformation (state.getData(), (int) state.getSize());
        QN::Test::pumpMessages (20);
        EXPECT_EQ (stateOf (*second.plugin), state) << second.label;
    }

    //========================================================================== editors
    // Every editor open at the same time in a window of its own; then closed in another order.
    {
        std::vector<std::unique_ptr<EditorWindow>> windows;
        for (auto& in : instances)
        {
            auto* editor = in.plugin->createEditorIfNeeded();
            ASSERT_NE (editor, nullptr) << in.label;
            windows.push_back (std::make_unique<EditorWindow> (in.label, editor));
            QN::Test::pumpMessages (30);
        }
        QN::Test::pumpMessages (500);
        for (size_t i = 0; i < windows.size(); ++i)
        {
            EXPECT_TRUE (windows[i]->isOnDesktop()) << instances[i].label;
            EXPECT_GT (windows[i]->editor->getWidth(), 100) << instances[i].label;
            EXPECT_GT (windows[i]->editor->getHeight(), 100) << instances[i].label;
        }
        // audio goes on while the editors are open
        runAudio ({ [&] {
            for (size_t i = 0; i < instances.size(); ++i)
                processBlocks (instances[i], 4, 512, phases[i]);
        } });
        QN::Test::pumpMessages (200);

        std::vector<size_t> order (windows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        for (auto i : shuffled (order, 15))
        {
            windows[i].reset();
            QN::Test::pumpMessages (20);
        }
        EXPECT_EQ (instances.front().plugin->getActiveEditor(), nullptr);
    }

    //========================================================================== unload
    // Instances go in another order than they came. A VST2 library leaves the process with
    // its last instance; the VST3 modules stay open in JUCE's host until the end (see
    // Vst3Unloader).
    for (auto& in : instances)
        in.plugin->releaseResources();
    std::vector<size_t> order (instances.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    order = shuffled (order, 2024);
    for (auto i : order)
    {
        instances[i].plugin.reset();
        QN::Test::pumpMessages (20);
    }
    for (const auto& m : modules)
    {
        if (! m.isVst3())
        {
            EXPECT_FALSE (isLoaded (m.binary)) << m.label() << " stays in the process after its last instance went";
        }
    }

    // What the modules do share is files: the family's settings file, which every module
    // wrote (its editors stored the scale) and the last of each module's instances saved,
    // is one readable settings document.
    juce::Array<juce::File> settingsFiles;
    QN::Test::scratchHome().findChildFiles (settingsFiles, juce::File::findFiles, true, "*.settings");
    ASSERT_EQ (settingsFiles.size(), 1);
    const auto settings = juce::parseXML (settingsFiles[0]);
    ASSERT_NE (settings, nullptr) << settingsFiles[0].loadFileAsString();
    EXPECT_EQ (settings->getTagName(), "settings");
    ASSERT_NE (settings->getChildByName ("scale"), nullptr) << settingsFiles[0].loadFileAsString();
    EXPECT_EQ (settings->getChildByName ("scale")->getStringAttribute ("val"), "100");

    ::unsetenv ("QN_UPDATE_SERVICE_ENDPOINT");
}
