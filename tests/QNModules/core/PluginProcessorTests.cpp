// The plug-in processor base: the shared preferences it holds, the start-up update
// check's channel, and a host chunk that carries the preset manager's `preset` element.
#include "QNModules/core/BasePluginProcessor.h"
#include "QNModules/core/PresetManager.h"
#include "tests/QNModules/core/RecordingMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace QN::Test {}
namespace QT = QN::Test;

namespace QN
{
namespace
{
// Checks the plug-in processor base through a minimal processor with one global and one ordinary
// parameter and a preset manager. The manager is registered with the base, so that host state
// carries its preset element. Constructing a processor also starts an update check, so the fixture
// redirects that check and records the channel it asks for. Preset scans, value notices and posted
// warnings finish later, so tests pump messages before they look at the results.
class TestPluginProcessor : public BasePluginProcessor
{
public:
    TestPluginProcessor()
        : BasePluginProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                .withOutput ("Out", juce::AudioChannelSet::stereo()))
    {
        addParameter (power = new Parameter ("bypa", "Power", true));
        power->setGlobal();
        addParameter (gain = new Parameter ("gain", "Gain", "dB", juce::NormalisableRange<float> (-12.0f, 12.0f), 0.0f));
        // Created after the parameters, so that it starts with both in place.
        presetManager = std::make_unique<PresetManager> (parameterList, "preset");
        presetManager->start();
        addChunkSerializable (presetManager.get());
        addWorkspaceListener (presetManager.get());
    }

    // The base class keeps plain pointers to the preset manager and outlives this class's members.
    // They must be taken out of its lists before the manager is destroyed, or the base would be
    // left with dangling pointers.
    ~TestPluginProcessor() override
    {
        removeWorkspaceListener (presetManager.get());
        chunkSerializables.removeAllInstancesOf (presetManager.get());
        presetManager.reset();
    }

    void reset() override {}
    void sampleRateChanged() override {}
    void process (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    Parameter* power = nullptr;
    Parameter* gain = nullptr;
    std::unique_ptr<PresetManager> presetManager;
};

class PluginProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The observer holds this fixture's address, so TearDown has to clear it before the
        // fixture goes.
        BasePluginProcessor::setStartupCheckObserverForTesting ([this] (int channel) { channels.push_back (channel); });

        // The start-up checks really are queued: point them at a local port where nothing
        // listens, and keep their cache files in the scratch folders.
        auto config = makeProductWebServiceConfig();
        juce::StreamingSocket probe;
        // Port 0 lets the system pick a free port. The number must be read while the socket is
        // bound; closing it afterwards leaves nothing listening, so a connection is refused.
        probe.createListener (0, "127.0.0.1");
        config.endpoint = juce::URL ("http://127.0.0.1:" + juce::String (probe.getBoundPort()) + "/licenses/");
        probe.close();
        config.publisherFolder = roots.getRoot().getChildFile ("publisher");
        config.cacheFolder = config.publisherFolder.getChildFile ("Cache");
        config.connectionTimeoutMs = 500;
        // Has to be in place before a test builds its first processor, because building one queues
        // a check.
        UpdateManager::setDefaultConfigForTesting (config);
    }

    void TearDown() override
    {
        BasePluginProcessor::setStartupCheckObserverForTesting (nullptr);
        UpdateManager::setDefaultConfigForTesting (std::nullopt);
    }

    QT::ScopedFolderRoots roots;
    QT::RecordingMessageBoxes boxes;
    std::vector<int> channels;
};
} // namespace

TEST_F (PluginProcessorTest, StartupCheckAsksForTheStoredChannel)
{
    {
        TestPluginProcessor p; // no settings file: Release
    }
    {
        // No processor is alive in this block, so the stored channel has to reach the next one
        // through the saved settings.
        juce::SharedResourcePointer<UserPreferences> prefs;
        prefs->setValue ("updateChannel", 3);
    }
    {
        TestPluginProcessor p;
    }
    // One entry per processor, in order of construction: 1 is the default without a stored value,
    // 3 the value saved in between.
    EXPECT_EQ (channels, (std::vector<int> { 1, 3 }));
}

TEST_F (PluginProcessorTest, InstancesShareOnePreferencesObject)
{
    auto first = std::make_unique<TestPluginProcessor>();
    auto second = std::make_unique<TestPluginProcessor>();
    UserPreferences* shared = &first->userPreferences.get();
    UpdateManager* manager = &first->updateManager.get();
    EXPECT_EQ (shared, &second->userPreferences.get());
    EXPECT_EQ (manager, &second->updateManager.get());

    first->userPreferences->setValue ("scale", 150);
    // Dropping one instance must not take the shared objects with it while another still holds
    // them.
    first.reset();
    EXPECT_EQ (&second->userPreferences.get(), shared);
    EXPECT_EQ (&second->updateManager.get(), manager);
    EXPECT_EQ (second->userPreferences->getIntValue ("scale", 100), 150);
    second.reset();
    // The file is read only after the last instance has gone, when the shared preferences must
    // have been written.
    EXPECT_TRUE (getSettingsFile().loadFileAsString().contains ("<scale val=\"150\"/>"));
}

TEST_F (PluginProcessorTest, HostChunkCarriesThePresetElement)
{
    auto userFolder = getUserPresetsFolder();
    TestPluginProcessor source;
    // The preset scan runs in the background; the test waits for its end, at most five seconds,
    // before it saves or restores.
    ASSERT_TRUE (QT::pumpUntil ([&] { return ! source.presetManager->isScanning(); }, 5000));
    source.gain->setPlainValue (6.0f, Parameter::userEdit);
    ASSERT_TRUE (source.presetManager->savePresetAs (userFolder.getChildFile ("Mine.preset")));
    // Now the parameter differs from the saved file, which marks the preset as edited. The chunk
    // is therefore taken with -6 dB live and 6 dB in Mine.preset.
    source.gain->setPlainValue (-6.0f, Parameter::userEdit);
    QT::pumpMessages (20);
    ASSERT_TRUE (source.presetManager->presetEdited[0].load());

    juce::MemoryBlock state;
    source.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByName ("preset"), nullptr);

    TestPluginProcessor restored;
    ASSERT_TRUE (QT::pumpUntil ([&] { return ! restored.presetManager->isScanning(); }, 5000));
    restored.setStateInformation (state.getData(), (int) state.getSize());
    QT::pumpMessages (20);

    EXPECT_FLOAT_EQ (restored.gain->getPlainValue(), -6.0f);
    // Restoring selects Mine.preset again but doesn't load it: the gain stays at the chunk's -6 dB
    // instead of the file's 6 dB.
    EXPECT_EQ (restored.presetManager->currentPresetIndex[0].load(), 1);
    EXPECT_TRUE (restored.presetManager->presetEdited[0].load()); // a restore keeps the flag as saved
    EXPECT_EQ (restored.presetManager->getCurrentPresetFile(), userFolder.getChildFile ("Mine.preset"));
}
TEST_F (PluginProcessorTest, WarningsCarryTheProductNameAndTheDetailOnASecondLine)
{
    showWarningMessageWithDetail ("Preset can't be loaded", "x.preset");
    postWarningMessage ("Can't create preset directory");
    std::thread worker ([] { postWarningMessage ("from a worker"); });
    // Joining first makes sure the worker's warning is queued before messages are pumped, so it
    // comes last and the count of three is reliable.
    worker.join();
    QT::pumpMessages (20);

    const auto warnings = boxes.getWarnings();
    ASSERT_EQ (warnings.size(), 3u);
    EXPECT_EQ (warnings[0].title, "Gorvane");
    EXPECT_EQ (warnings[0].message, "Preset can't be loaded\nx.preset");
    EXPECT_EQ (warnings[1].message, "Can't create preset directory");
    EXPECT_EQ (warnings[2].message, "from a worker");
    for (const auto& w : warnings)
        EXPECT_TRUE (w.onMessageThread);
}
} // namespace QN
