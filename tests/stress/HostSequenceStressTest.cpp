// A host's call sequence, hammered: every built product, as VST3 bundle and VST2 .so, loaded
// through JUCE's hosting classes. A host thread that is not the message thread runs rounds
// of bus layout changes, releaseResources / prepareToPlay at 44.1, 48 and 96 kHz with blocks
// of 64 to 1024 samples, noise processed between, automation of every parameter between the
// blocks (Oversampling, Amp and Sync included, and right before a release) and a state save
// and restore. Meanwhile the message thread runs (pumped here) and opens the editor, opens
// its preset menu and closes the editor again, over and over; at the end the host deletes
// the editor with the menu open and the processor in the same turn.
//
// Checked: no crash, every output sample finite, and a state restored while the automation
// just before it is still being delivered comes back with every parameter as saved. The
// point is to run under AddressSanitizer and ThreadSanitizer (a tree built with
// QN_SANITIZER): each of their reports fails the test.
//
// QN_STRESS_ROUNDS (environment) sets the rounds per product; the default is the build's.
// QN_STRESS_MENU=0 leaves the preset menu closed (the editor still opens and closes), so a
// fault of the menu's lifetime, which AddressSanitizer stops at, does not hide the rest.
// The editor part needs an X display (the CTest command starts a private Xvfb); without one
// it is left out and said so.
#include "board/QzrvAudioProcessor.h"
#include "tests/hosting/HostedModules.h"
#include "tests/support/TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
using QN::Test::Hosted;
using QN::Test::layoutOf;

std::vector<Hosted> readTable() { return QN::Test::readHostedTable (QN_HOSTED_PLUGINS_FILE); }

bool opensPresetMenu()
{
    const char* text = std::getenv ("QN_STRESS_MENU");
    return text == nullptr || std::atoi (text) != 0;
}

int roundsPerProduct()
{
    if (const char* text = std::getenv ("QN_STRESS_ROUNDS"); text != nullptr && std::atoi (text) > 0)
        return std::atoi (text);
    return QN_STRESS_DEFAULT_ROUNDS;
}

//============================================================================== our chunk in a host's state
/** The plug-in's own chunk XML inside whatever the host stored (VST3: the component state;
    VST2: the bank chunk), or an empty string. */
juce::String chunkTextOf (const juce::MemoryBlock& hostState, bool vst3)
{
    juce::MemoryBlock raw;
    if (vst3)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
            return {};
        raw.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
    }
    else
    {
        raw = hostState;
    }
    // The XML follows the binary framing and ends with a zero byte.
    const auto* bytes = static_cast<const char*> (raw.getData());
    for (size_t i = 0; i + 6 < raw.getSize(); ++i)
        if (std::memcmp (bytes + i, "<chunk", 6) == 0)
            return juce::String::fromUTF8 (bytes + i, (int) strnlen (bytes + i, raw.getSize() - i));
    return {};
}

/** The plain value (`val`) of every parameter of a chunk, the board's pedals included, keyed by
    where it sits ("parameters/ctl1", "pedalChain/pedal[2]/parameters/ctl0", ...). A reader
    takes the plain value, so that is what a restore must bring back; the normalised value
    beside it may come back one float step off (plain to normalised is not exact in float). */
std::map<std::string, double> parametersOf (const juce::String& chunk)
{
    std::map<std::string, double> values;
    auto xml = juce::parseXML (chunk);
    if (xml == nullptr)
        return values;
    std::function<void (const juce::XmlElement&, const std::string&)> walk = [&] (const juce::XmlElement& e, const std::string& where) {
        int index = 0;
        for (auto* child : e.getChildIterator())
        {
            const auto name = child->getTagName().toStdString();
            if (name == "param")
            {
                const auto id = where + child->getStringAttribute ("id").toStdString();
                // every workspace slot of the parameter (chunk form), or its one value
                int slot = 0;
                for (auto* val : child->getChildWithTagNameIterator ("workspace"))
                    if (auto* v = val->getChildByName ("val"))
                        values[id + "#" + std::to_string (slot++)] = v->getAllSubText().getDoubleValue();
                if (auto* v = child->getChildByName ("val"))
                    values[id] = v->getAllSubText().getDoubleValue();
            }
            else
            {
                walk (*child, where + name + (name == "pedal" ? "[" + std::to_string (index++) + "]" : "") + "/");
            }
        }
    };
    walk (*xml, {});
    return values;
}

//============================================================================== the host thread
/** Runs the rounds on a thread of its own, as a host's audio or worker thread does, and
    notes what went wrong (read after it has finished). */
class HostThread
{
public:
    HostThread (juce::AudioPluginInstance& p, const Hosted& h, int rounds)
        : plugin (p), hosted (h), numRounds (rounds), random ((juce::int64) std::hash<std::string>() (h.target + h.format))
    {
    }

    ~HostThread() { join(); }

    void start() { thread = std::thread ([this] { run(); }); }
    bool isDone() const { return done.load(); }
    void join()
    {
        if (thread.joinable())
            thread.join();
    }

    std::vector<std::string> failures;
    int roundsRun = 0, blocksRun = 0, restores = 0, layoutsRefused = 0;

private:
    static constexpr double rates[] = { 44100.0, 48000.0, 96000.0 };
    static constexpr int blockSizes[] = { 64, 128, 256, 512, 1024 };

    void fail (const std::string& what)
    {
        if (failures.size() < 20)
            failures.push_back ("round " + std::to_string (roundsRun) + ": " + what);
    }

    void run()
    {
        const auto layouts = hosted.isBoard() ? std::vector<std::pair<int, int>> { { 1, 2 }, { 2, 2 } }
                                              : std::vector<std::pair<int, int>> { { 2, 2 }, { 1, 1 }, { 1, 2 } };
        for (int r = 0; r < numRounds; ++r)
        {
            const auto [in, out] = layouts[(size_t) r % layouts.size()];
            const int combination = r % 15; // every rate with every block size within 15 rounds
            const double rate = rates[combination % 3];
            const int blockSize = blockSizes[combination / 3];

            plugin.releaseResources();
            if (! plugin.setBusesLayout (layoutOf (in, out)))
                ++layoutsRefused; // the VST2 host may keep its layout; the round goes on with it
            plugin.prepareToPlay (rate, blockSize);

            // Automation slices (every parameter once), each followed by a block.
            const int numParameters = plugin.getParameters().size();
            for (int slice = 0; slice < 4; ++slice)
            {
                for (int i = slice; i < numParameters; i += 4)
                    automate (i);
                processNoise (blockSize, rate);
            }

            // State: save, change everything, restore while those changes are still on their
            // way, and compare with what was saved once the message thread has run.
            const auto saved = stateOf();
            for (int i = 0; i < numParameters; ++i)
                automate (i);
            processNoise (blockSize, rate);
            plugin.setStateInformation (saved.getData(), (int) saved.getSize());
            ++restores;
            processNoise (blockSize, rate);
            processNoise (blockSize, rate);
            std::this_thread::sleep_for (std::chrono::milliseconds (30));
            compareStates (saved, stateOf());

            // Automation that asks for a rebuild (Oversampling, Amp, Sync), and the next
            // round's release and preparation right behind it.
            for (int i = 0; i < numParameters; ++i)
                automate (i);
            processNoise (blockSize, rate);
            ++roundsRun;
        }
        plugin.releaseResources();
        done = true;
    }

    /** Host automation of one parameter with a random value (the host's own bypass of the
        VST3 wrapper stays off, so the product processes every block). */
    void automate (int index)
    {
        auto* param = plugin.getParameters()[index];
        if (param == nullptr || param->getName (100) == "Bypass")
            return;
        param->setValue (random.nextFloat());
    }

    void processNoise (int blockSize, double rate)
    {
        const int numIn = plugin.getTotalNumInputChannels(), numOut = plugin.getTotalNumOutputChannels();
        buffer.setSize (juce::jmax (numIn, numOut, 1), blockSize, false, false, true);
        buffer.clear();
        for (int ch = 0; ch < numIn; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        plugin.processBlock (buffer, midi);
        ++blocksRun;
        for (int ch = 0; ch < numOut; ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                {
                    fail ("output not finite at " + std::to_string (rate) + " Hz, block " + std::to_string (blockSize)
                          + ", channel " + std::to_string (ch) + ", sample " + std::to_string (i));
                    return;
                }
    }

    juce::MemoryBlock stateOf()
    {
        juce::MemoryBlock m;
        plugin.getStateInformation (m);
        return m;
    }

    void compareStates (const juce::MemoryBlock& saved, const juce::MemoryBlock& now)
    {
        const auto before = parametersOf (chunkTextOf (saved, hosted.isVst3()));
        const auto after = parametersOf (chunkTextOf (now, hosted.isVst3()));
        if (before.empty())
        {
            fail ("no chunk in the saved state");
            return;
        }
        for (const auto& [where, value] : before)
        {
            const auto it = after.find (where);
            if (it == after.end())
                fail ("after the restore " + where + " is missing");
            else if (std::abs (it->second - value) > 1.0e-5 * juce::jmax (1.0, std::abs (value)))
                fail ("after the restore " + where + " is " + std::to_string (it->second) + ", saved " + std::to_string (value));
        }
    }

    juce::AudioPluginInstance& plugin;
    const Hosted& hosted;
    const int numRounds;
    juce::Random random;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::thread thread;
    std::atomic<bool> done { false };
};

//============================================================================== the editor on the desktop
/** Reaches the plug-in's own windows through a separate X connection: the plug-in draws its
    editor into a window of its own (with its own copy of JUCE), so the test finds it below
    the host's window and clicks into it through the XTEST extension, as a user would. */
class Desktop
{
public:
    Desktop()
    {
        if (const char* name = std::getenv ("DISPLAY"); name != nullptr && *name != 0)
            display = XOpenDisplay (nullptr);
        int event, error, major, minor;
        if (display != nullptr && ! XTestQueryExtension (display, &event, &error, &major, &minor))
        {
            XCloseDisplay (display);
            display = nullptr;
        }
    }

    ~Desktop()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isAvailable() const { return display != nullptr; }

    /** The deepest viewable window below the given one: the plug-in's editor window. */
    ::Window deepestBelow (::Window parent)
    {
        ::Window found = 0;
        int bestDepth = 0;
        std::function<void (::Window, int)> walk = [&] (::Window w, int depth) {
            ::Window root, up, *children = nullptr;
            unsigned int n = 0;
            if (XQueryTree (display, w, &root, &up, &children, &n) == 0)
                return;
            for (unsigned int i = 0; i < n; ++i)
            {
                XWindowAttributes a;
                if (XGetWindowAttributes (display, children[i], &a) != 0 && a.map_state == IsViewable && a.width > 100)
                {
                    if (depth + 1 > bestDepth)
                    {
                        bestDepth = depth + 1;
                        found = children[i];
                    }
                    walk (children[i], depth + 1);
                }
            }
            if (children != nullptr)
                XFree (children);
        };
        walk (parent, 0);
        return found;
    }

    /** The viewable top-level windows (a popup menu is one of them). */
    std::set<::Window> topLevels()
    {
        std::set<::Window> windows;
        ::Window root, up, *children = nullptr;
        unsigned int n = 0;
        if (XQueryTree (display, DefaultRootWindow (display), &root, &up, &children, &n) == 0)
            return windows;
        for (unsigned int i = 0; i < n; ++i)
        {
            XWindowAttributes a;
            if (XGetWindowAttributes (display, children[i], &a) != 0 && a.map_state == IsViewable)
                windows.insert (children[i]);
        }
        if (children != nullptr)
            XFree (children);
        return windows;
    }

    /** A left click at a point of a window, as the user's pointer makes it. */
    void click (::Window w, int x, int y)
    {
        ::Window child;
        int rootX = 0, rootY = 0;
        XTranslateCoordinates (display, w, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent (display, -1, rootX, rootY, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, 20);
        XFlush (display);
    }

    void sync() { XSync (display, False); }

private:
    Display* display = nullptr;
};

/** Opens the hosted editor in a window, opens its preset menu and closes the editor with
    the menu open. With `andProcessor`, the processor is deleted in the same turn (a host
    closing a track). Returns whether the menu was seen open. */
bool editorRound (std::unique_ptr<juce::AudioPluginInstance>& plugin, Desktop& desktop, bool andProcessor)
{
    using QN::Test::pumpMessages;
    using QN::Test::pumpUntil;
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    if (editor == nullptr)
        return false;
    juce::Component window;
    window.setOpaque (true);
    window.setBounds (40, 40, juce::jmax (100, editor->getWidth()), juce::jmax (100, editor->getHeight()));
    window.addAndMakeVisible (*editor);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);

    bool menuOpen = false;
    ::Window pluginWindow = 0;
    if (! opensPresetMenu())
        pumpMessages (200);
    else if (pumpUntil ([&] { return (pluginWindow = desktop.deepestBelow ((::Window) window.getWindowHandle())) != 0; }, 5000))
    {
        pumpMessages (100); // let the plug-in lay its editor out
        const auto before = desktop.topLevels();
        desktop.sync();
        // The preset box sits in the middle of the top bar (40 pixels high, not scaled).
        desktop.click (pluginWindow, editor->getWidth() / 2, 20);
        menuOpen = pumpUntil ([&] {
            const auto now = desktop.topLevels();
            return std::any_of (now.begin(), now.end(), [&] (::Window w) { return before.count (w) == 0; });
        }, 3000);
        pumpMessages (120); // the menu's toolbar polls the mouse every 50 ms
    }

    window.removeChildComponent (editor.get());
    editor.reset();
    if (andProcessor)
        plugin.reset();
    return menuOpen;
}

//============================================================================== the test
class HostSequenceStress : public ::testing::TestWithParam<Hosted>
{
protected:
    const Hosted& h() const { return GetParam(); }

    std::unique_ptr<juce::AudioPluginInstance> load() { return QN::Test::loadHostedPlugin (h()); }

    /** The board with every pedal in its chain, through the format's state entry point as a
        DAW restores a stored session. */
    void giveTheBoardEveryPedal (juce::AudioPluginInstance& p)
    {
        juce::MemoryBlock chunk;
        {
            QzrvAudioProcessor board;
            for (int type = 1; type <= 8; ++type)
                ASSERT_TRUE (board.pedalChain.addPedal (PedalChain::createPedal (type)));
            board.getStateInformation (chunk);
        }
        if (! h().isVst3())
        {
            juce::VSTPluginFormat::setChunkData (&p, chunk.getData(), (int) chunk.getSize(), false);
            return;
        }
        // VST3: the component state the host stores; the wrapper passes a state without its
        // VST2-compatible framing to the processor as it is.
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());
        juce::MemoryBlock hostState;
        juce::AudioProcessor::copyXmlToBinary (state, hostState);
        p.setStateInformation (hostState.getData(), (int) hostState.getSize());
    }
};
} // namespace

TEST_P (HostSequenceStress, Rounds)
{
    const int rounds = roundsPerProduct();
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    if (h().isBoard())
    {
        giveTheBoardEveryPedal (*plugin);
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        const auto text = chunkTextOf (state, h().isVst3());
        int pedals = 0;
        for (int at = text.indexOf ("<pedal id="); at >= 0; at = text.indexOf (at + 1, "<pedal id="))
            ++pedals;
        ASSERT_EQ (pedals, 8) << text;
    }

    Desktop desktop;
    if (! desktop.isAvailable())
        std::cout << "No X display with XTEST: the editor and its preset menu are left out\n";

    const auto started = std::chrono::steady_clock::now();
    HostThread host (*plugin, h(), rounds);
    host.start();
    int editorRounds = 0, menusSeen = 0;
    while (! host.isDone())
    {
        if (desktop.isAvailable())
        {
            menusSeen += editorRound (plugin, desktop, false) ? 1 : 0;
            ++editorRounds;
        }
        QN::Test::pumpMessages (10);
    }
    host.join();

    // Last, the host closes the editor with its menu open and deletes the processor at once.
    if (desktop.isAvailable())
    {
        menusSeen += editorRound (plugin, desktop, true) ? 1 : 0;
        ++editorRounds;
    }
    plugin.reset();
    QN::Test::pumpMessages (300); // whatever the plug-in left queued or timed runs now

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::cout << h().target << " " << h().format << ": " << host.roundsRun << " rounds, " << host.blocksRun
              << " blocks, " << host.restores << " restores, " << host.layoutsRefused << " layouts refused, "
              << editorRounds << " editor rounds (" << menusSeen << " with the preset menu seen open) in "
              << juce::String (seconds, 1) << " s\n";

    EXPECT_EQ (host.roundsRun, rounds);
    for (const auto& failure : host.failures)
        ADD_FAILURE() << failure;
    if (desktop.isAvailable() && opensPresetMenu())
    {
        EXPECT_GT (menusSeen, 0) << "the preset menu never opened";
    }
}

INSTANTIATE_TEST_SUITE_P (Products, HostSequenceStress, ::testing::ValuesIn (readTable()),
                          [] (const ::testing::TestParamInfo<Hosted>& info) {
                              return info.param.target + "_" + info.param.format;
                          });
