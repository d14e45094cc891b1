// The start-up check of the plug-in processor base, end to end: processors constructed
// as a host does, against the local update service, with verified and cached answers.
#include "QNModules/core/BasePluginProcessor.h"
#include "QNModules/QNWebServices/UpdateCache.h"
#include "QNModules/QNWebServices/UpdateManager.h"
#include "WebTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace QN;
using namespace QN::WebTest;

namespace
{
class MinimalPluginProcessor : public BasePluginProcessor
{
public:
    MinimalPluginProcessor()
        : BasePluginProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                .withOutput ("Out", juce::AudioChannelSet::stereo()))
    {
    }
    void reset() override {}
    void sampleRateChanged() override {}
    void process (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
};

struct Listener : juce::ChangeListener
{
    std::atomic<int> calls { 0 };
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
};
} // namespace

TEST (StartupCheck, InstancesCheckOnceAgainstTheServiceAndShareTheVerifiedCache)
{
    QN::Test::ScopedFolderRoots roots;
    TestServer server;
    const auto root = freshFolder ("startup");
    UpdateManager::setDefaultConfigForTesting (makeConfig (server.getEndpoint(), root));
    server.answerWith (makeDocument (1, true));
    {
        juce::SharedResourcePointer<UpdateManager> menu; // the settings menu's holder
        Listener listener;
        menu->addChangeListener (&listener);
        {
            MinimalPluginProcessor first, second;
            // Jobs run in the order they were posted: when this one is done, so are the
            // two start-up checks.
            std::atomic<bool> done { false };
            menu->checkForUpdates (UpdateChannel::release, false, [&] (const UpdateManager::CheckResult&) { done = true; });
            ASSERT_TRUE (QN::Test::pumpUntil ([&] { return done && listener.calls >= 1; }));
        }
        menu->removeChangeListener (&listener);

        EXPECT_TRUE (menu->isUpdateAvailable());
        const auto requests = server.requests();
        ASSERT_EQ (requests.size(), 1u) << "the later checks end at the cache";
        EXPECT_EQ (requests[0]["values"]["chan"], "1") << "no settings file: Release";
        EXPECT_TRUE (requests[0]["hash_ok"].get<bool>());
        const auto cached = readSignedDataFile (menu->getCacheFile(), 1000, 1 << 20);
        ASSERT_TRUE (cached.has_value());
        EXPECT_TRUE (menu->readUpdateInfo (*cached).has_value());
    }
    UpdateManager::setDefaultConfigForTesting (std::nullopt);
}
