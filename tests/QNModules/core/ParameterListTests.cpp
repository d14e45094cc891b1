// The parameter list (lookup, forwarding, chunk and preset forms).
#include "QNModules/core/ParameterList.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using QN::Parameter;
using QN::ParameterList;

namespace
{
// Checks a ParameterList through four parameters that the fixture creates and registers in a fixed
// order, so tests can compare results with params[0] to params[3]. The tests look parameters up,
// watch change notices being passed on, and carry values out to XML and back. The last parameter
// is global, which separates the two XML forms: chunks include it, presets leave it out and don't
// restore it. Change notices come through the message queue, so a test must pump messages before
// it counts them.
struct Fixture : ::testing::Test
{
    Fixture()
    {
        params.add (new Parameter ("bypa", "Power", true));
        params.add (new Parameter ("igai", "Input", "dB", juce::NormalisableRange<float> (-24, 24, 0.1f), 0.0f));
        params.add (new Parameter ("igaiX", "Input copy", "", {}, 0.0f)); // shares the first four characters
        params.add (new Parameter ("glob", "Global thing", "", juce::NormalisableRange<float> (0, 1, 0), 0.25f));
        params[3]->setGlobal();
        for (auto* p : params)
            list.addParameter (p);
    }

    ~Fixture() override
    {
        // the list unregisters itself from the parameters before they go
    }

    juce::OwnedArray<Parameter> params; // destroyed after the list (declared first)
    ParameterList list;
};

// Keeps the parameter and kind of each forwarded call, so a test can check both the number of
// calls and their content.
struct Forward : Parameter::Listener
{
    std::vector<std::pair<Parameter*, int>> calls;
    void parameterValueChanged (Parameter* p, int kind) override { calls.push_back ({ p, kind }); }
};

// Drops the XML header and line breaks so that an element can be compared with one exact string.
juce::String oneLine (const juce::XmlElement& e)
{
    return e.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
}
} // namespace

// Codes are built from the first four characters, so "igai" and "igaiX" have the same key. The
// lookup must give params[1], which was registered first.
TEST_F (Fixture, FindByCodeKeepsFirstRegistered)
{
    EXPECT_EQ (list.findParameterByCode ("igai"), params[1]);
    EXPECT_EQ (list.findParameterByCode ("bypa"), params[0]);
    EXPECT_EQ (list.findParameterByCode ("none"), nullptr);
    EXPECT_EQ (list.findParameterByCode ((int) QN::fourCharCode ("glob")), params[3]);
    EXPECT_EQ (ParameterList::codeKey ("bypa"), (int) QN::fourCharCode ("bypa"));
}

TEST_F (Fixture, FindByNameIsCaseSensitive)
{
    EXPECT_EQ (list.findParameterByName ("Power"), params[0]);
    EXPECT_EQ (list.findParameterByName ("power"), nullptr);
    EXPECT_EQ (list.findParameterByName ("Input copy"), params[2]);
}

TEST_F (Fixture, IndexAccess)
{
    EXPECT_EQ (list.size(), 4);
    EXPECT_EQ (list.getParameter (0), params[0]);
    EXPECT_EQ (list.getParameter (-1), nullptr);
    EXPECT_EQ (list.getParameter (4), nullptr);
    list.addParameter (params[0]); // once only
    EXPECT_EQ (list.size(), 4);
}

TEST_F (Fixture, ForwardsChangesToItsListeners)
{
    Forward a, b;
    list.addListener (&a);
    list.addListener (&b);
    // Adding a second time must have no effect; otherwise a would record two calls for one change
    // below.
    list.addListener (&a);
    params[1]->setPlainValue (6.0f, Parameter::userEdit);
    QN::Test::pumpMessages (30);
    ASSERT_EQ (a.calls.size(), 1u);
    ASSERT_EQ (b.calls.size(), 1u);
    EXPECT_EQ (a.calls[0].first, params[1]);
    EXPECT_EQ (a.calls[0].second, Parameter::userEdit);
    // Both listeners are locals that die before the fixture's list, so they have to be taken off
    // it first.
    list.removeListener (&a);
    list.removeListener (&b);
}

TEST_F (Fixture, ChunkHoldsEveryParameter)
{
    auto chunk = list.getChunk();
    ASSERT_NE (chunk, nullptr);
    EXPECT_EQ (chunk->getTagName(), "parameters");
    EXPECT_EQ (chunk->getNumChildElements(), 4);
    // A global parameter has its values directly under param, while the others wrap them in a
    // workspace element. The range is 0 to 1, so val and normval are equal here.
    EXPECT_EQ (oneLine (*chunk->getChildElement (3)),
               "<param id=\"glob\"><val>0.2500000000</val><normval>0.2500000000</normval></param>");
    EXPECT_NE (chunk->getChildElement (0)->getChildByName ("workspace"), nullptr);
}

TEST_F (Fixture, PresetLeavesGlobalsOut)
{
    auto preset = list.getPreset();
    EXPECT_EQ (preset->getNumChildElements(), 3);
    EXPECT_EQ (preset->getChildByAttribute ("id", "glob"), nullptr);
    EXPECT_EQ (preset->getChildElement (0)->getChildByName ("workspace"), nullptr);
}

TEST_F (Fixture, ChunkRoundTrip)
{
    params[1]->setPlainValue (-6.5f, Parameter::userEdit);
    params[3]->setPlainValue (0.75f, Parameter::userEdit);
    juce::XmlElement root ("chunk");
    root.addChildElement (list.getChunk().release());

    // Both values are moved away from what was saved, so only a working restore can bring them
    // back.
    params[1]->setPlainValue (0.0f, Parameter::userEdit);
    params[3]->setPlainValue (0.0f, Parameter::userEdit);
    list.setChunk (root);
    // The value is held normalised: -6.5 in -24 to 24 is 17.5 / 48, about 0.3646, so converting
    // back may be off by a rounding error.
    EXPECT_NEAR (params[1]->getPlainValue(), -6.5f, 1e-4f);
    EXPECT_NEAR (params[3]->getPlainValue(), 0.75f, 1e-6f);
}

TEST_F (Fixture, PresetsNeverTouchGlobals)
{
    juce::XmlElement root ("preset");
    auto* p = root.createNewChildElement ("parameters");
    p->addChildElement (params[3]->createState (false).release());
    // Only val is changed; normval still says 0.25. Reading 0.9 after setChunk therefore also
    // shows that val is the one used.
    p->getChildElement (0)->getChildByName ("val")->getFirstChildElement()->setText ("0.9");
    list.setPreset (root);
    EXPECT_FLOAT_EQ (params[3]->getPlainValue(), 0.25f);
    // The element p belongs to root, so the chunk gets its own copy.
    list.setChunk ([&] { juce::XmlElement r ("chunk"); r.addChildElement (new juce::XmlElement (*p)); return r; }());
    EXPECT_NEAR (params[3]->getPlainValue(), 0.9f, 1e-6f);
}

TEST_F (Fixture, MissingElementsChangeNothing)
{
    params[1]->setPlainValue (3.0f, Parameter::userEdit);
    list.setChunk (juce::XmlElement ("chunk"));
    EXPECT_NEAR (params[1]->getPlainValue(), 3.0f, 1e-4f);
    // An unknown id and an unexpected tag are skipped, and parameters without an entry keep their
    // values.
    auto root = juce::parseXML ("<chunk><parameters><param id=\"unknown\"><val>1</val></param><extra/></parameters></chunk>");
    list.setChunk (*root);
    EXPECT_NEAR (params[1]->getPlainValue(), 3.0f, 1e-4f);
}
