// What a VST3 host learns of the values a plug-in holds before the host has touched it:
// the board's start-up values ("Amp #1", Reverb 4.0, while the declared defaults stay "Off"
// and 0) and a state that the host gave the component before it created the controller.
// The host here is the raw one of RawVst3Host.h, driven in the order Ardour 7 uses: it
// reads the controller right after connecting it, before (or without) handing it the
// component's state, and it restores a session only after it has activated the plug-in.
#include "HostedModules.h"
#include "RawVst3Host.h"
#include "tests/support/TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
using QN::Test::Hosted;
using QN::Test::RawVst3Module;
using QN::Test::RawVst3Plugin;

juce::String ourChunkText (const juce::MemoryBlock& componentState)
{
    return QN::Test::chunkText (QN::Test::findOurChunk (componentState.getData(), componentState.getSize()));
}

/** The normalised values that the plug-in itself wrote into a component state, in host
    index order (our chunk lists the parameters in that order). */
std::vector<double> valuesInState (const juce::MemoryBlock& componentState)
{
    std::vector<double> values;
    const auto xml = juce::parseXML (ourChunkText (componentState));
    if (xml == nullptr)
        return values;
    if (const auto* list = xml->getChildByName ("parameters"))
        for (const auto* param : list->getChildWithTagNameIterator ("param"))
        {
            const auto* slot = param->getChildByAttribute ("id", "0"); // a workspace; globals are flat
            const auto* normval = (slot != nullptr ? slot : param)->getChildByName ("normval");
            values.push_back (normval != nullptr ? normval->getAllSubText().getDoubleValue() : -1.0);
        }
    return values;
}

/** Where the host's values come from before it connects the controller. */
enum class Before { nothing, stateGivenToTheComponent };

std::string describe (Before b)
{
    return b == Before::nothing ? "a new instance" : "a state given to the component before the controller existed";
}

class ControllerValues : public ::testing::TestWithParam<Hosted>
{
protected:
    const Hosted& h() const { return GetParam(); }

    /** A component state in which every parameter holds another value than a new instance
        has (made through JUCE's host: the values are set as a host sets them). */
    juce::MemoryBlock editedComponentState()
    {
        auto p = QN::Test::loadHostedPlugin (h());
        if (p == nullptr)
            return {};
        for (auto* param : p->getParameters())
            if (param->getName (100) != "Bypass")
                param->setValueNotifyingHost (param->getValueForText (param->getText (param->getValue() < 0.5f ? 0.8f : 0.1f, 100)));
        juce::MemoryBlock hostState;
        p->getStateInformation (hostState);
        return QN::Test::vst3ComponentState (hostState);
    }

    /** A plug-in made and connected as Ardour 7 does it, before anything else: component
        (given `state` first when there is one), controller with the host's handler, the
        connection. */
    std::unique_ptr<RawVst3Plugin> createConnected (RawVst3Module& module, const juce::MemoryBlock& state)
    {
        auto plugin = std::make_unique<RawVst3Plugin> (module);
        EXPECT_TRUE (plugin->createComponent());
        if (! state.isEmpty())
        {
            EXPECT_TRUE (plugin->setComponentState (state));
        }
        EXPECT_TRUE (plugin->createController());
        EXPECT_TRUE (plugin->connect());
        return plugin;
    }

    /** The plug-in's own parameters among the controller's (the wrapper adds Bypass). */
    static std::vector<RawVst3Plugin::Parameter> ownParameters (const RawVst3Plugin& plugin)
    {
        auto all = plugin.readParameters();
        std::vector<RawVst3Plugin::Parameter> own;
        for (auto& p : all)
            if (! p.isBypass)
                own.push_back (p);
        return own;
    }
};
} // namespace

//==============================================================================
TEST_P (ControllerValues, HostReadsThePluginsValuesRightAfterConnecting)
{
    RawVst3Module module (h().binary);
    ASSERT_TRUE (module.getError().isEmpty()) << module.getError();
    const auto edited = editedComponentState();
    ASSERT_FALSE (edited.isEmpty());

    for (const auto before : { Before::nothing, Before::stateGivenToTheComponent })
    {
        SCOPED_TRACE (describe (before));
        auto plugin = createConnected (module, before == Before::nothing ? juce::MemoryBlock() : edited);
        const auto read = ownParameters (*plugin);
        const auto held = valuesInState (plugin->getComponentState());
        ASSERT_EQ (read.size(), held.size());
        if (before == Before::stateGivenToTheComponent)
        {
            EXPECT_EQ (held, valuesInState (edited)) << "the component did not take the state";
        }

        for (size_t i = 0; i < read.size(); ++i)
            EXPECT_NEAR (read[i].value, held[i], 1.0e-6) << read[i].title;

        if (h().isBoard() && before == Before::nothing)
        {
            // Start-up values against their defaults: "Amp #1" of "Off" and four amps, and 4
            // on the 0 to 10 knob; the defaults are "Off" and 0.
            std::map<juce::String, RawVst3Plugin::Parameter> byTitle;
            for (auto& p : read)
                byTitle[p.title] = p;
            ASSERT_EQ (byTitle.count ("Amp Select"), 1u);
            ASSERT_EQ (byTitle.count ("Reverb"), 1u);
            EXPECT_NEAR (byTitle["Amp Select"].value, 0.25, 1.0e-6);
            EXPECT_NEAR (byTitle["Reverb"].value, 0.4, 1.0e-6);
            EXPECT_EQ (byTitle["Amp Select"].defaultValue, 0.0);
            EXPECT_EQ (byTitle["Reverb"].defaultValue, 0.0);
        }
    }
}

TEST_P (ControllerValues, HostThatRestoresASessionAfterActivatingKeepsTheRestoredValues)
{
    // Ardour 7 loads a session in this order: component and controller made and connected,
    // the controller given the component's state, the plug-in activated, and only then the
    // session's state restored (component state, then controller). An edit that the plug-in
    // reports before the restore reaches the processor after it (the host sends every edit
    // it hears on to the processor with the next block), so every edit the host hears on
    // the way must carry the value that the restored state holds, or the session reloads
    // with another sound than it was saved with.
    RawVst3Module module (h().binary);
    ASSERT_TRUE (module.getError().isEmpty()) << module.getError();
    const auto session = editedComponentState();
    ASSERT_FALSE (session.isEmpty());

    auto plugin = createConnected (module, {});
    ASSERT_TRUE (plugin->giveControllerTheComponentState());
    ASSERT_TRUE (plugin->activate (48000.0, 512));
    ASSERT_TRUE (plugin->setComponentState (session));
    ASSERT_TRUE (plugin->giveControllerTheComponentState());

    const auto params = ownParameters (*plugin);
    const auto held = valuesInState (plugin->getComponentState());
    ASSERT_EQ (held, valuesInState (session)) << "the component did not take the state";
    ASSERT_EQ (params.size(), held.size());
    std::map<juce::uint32, double> restored;
    for (size_t i = 0; i < params.size(); ++i)
    {
        restored[params[i].id] = held[i];
        EXPECT_NEAR (params[i].value, held[i], 1.0e-6) << params[i].title;
    }
    for (const auto& call : plugin->takeHandlerCalls())
    {
        if (call.kind == RawVst3Plugin::HandlerCall::performEdit && restored.count (call.id) == 1)
        {
            EXPECT_NEAR (call.value, restored[call.id], 1.0e-6) << "an edit of " << call.id << " that the restore would lose";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Products, ControllerValues, ::testing::ValuesIn (QN::Test::readHostedTable (QN_HOSTED_PLUGINS_FILE, "VST3")),
                          [] (const ::testing::TestParamInfo<Hosted>& info) { return info.param.target; });
