// The pedal chain: pedals by type number, preparation before joining, the lock that the
// audio thread only tries, settings that wait for a busy lock, the `pedalChain` element,
// edited marking and change messages.
#include "board/PedalChain.h"
#include "dsp/BpmDependentEffect.h"
#include "tests/board/processor/BoardTestSupport.h"

#include <gtest/gtest.h>

namespace QN::Test
{
namespace
{
// Counts the callbacks that were delivered, not the messages sent. JUCE's sendChangeMessage calls
// listeners later from the message loop and folds repeated calls into one callback, so tests pump
// messages before they read count.
struct ChangeCounter : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// Keeps chain order, so comparing the result with a literal list checks both which pedals are
// present and where they sit.
std::vector<int> typesOf (const PedalChain& chain)
{
    std::vector<int> types;
    for (auto& p : chain.pedals)
        types.push_back (PedalChain::getPedalType (p.get()));
    return types;
}

// Supplies the root that setChunk expects, with the pedalChain element as its child. The pedals
// text must be well-formed: parseXML returns null otherwise, and the callers dereference the
// result directly.
std::unique_ptr<juce::XmlElement> chainXml (const juce::String& pedals)
{
    return juce::parseXML ("<chunk><pedalChain>" + pedals + "</pedalChain></chunk>");
}

class PedalChainTest : public BoardTest
{
protected:
    // Declared before presetManager because members are built in declaration order and the
    // manager's constructor takes this list.
    ParameterList parameters;
    PresetManager presetManager { parameters, "preset" };
};
} // namespace

TEST_F (PedalChainTest, TypeNumbersCreateTheirPedalsAndAnythingElseNone)
{
    for (int type = 1; type <= PedalChain::numPedalTypes; ++type)
    {
        auto pedal = PedalChain::createPedal (type);
        ASSERT_NE (pedal, nullptr) << type;
        EXPECT_EQ (PedalChain::getPedalType (pedal.get()), type);
        // Types 3, 6, 7 and 8 must derive from BpmDependentEffect. Other tests here cast types 7
        // and 8 to it without a null check, so they rely on this result.
        const bool tempo = dynamic_cast<BpmDependentEffect*> (pedal.get()) != nullptr;
        EXPECT_EQ (tempo, type == 3 || type == 6 || type == 7 || type == 8) << type;
    }
    // 0 and 9 sit right outside the valid range of 1 to 8; the other two lie further out on each
    // side.
    for (int type : { -1, 0, 9, 1000 })
        EXPECT_EQ (PedalChain::createPedal (type), nullptr) << type;

    // An ordinary processor and a null pointer both report 0. Since createPedal makes nothing for
    // 0, that number cannot be confused with a real pedal type.
    QzrvAudioProcessor notAPedal;
    EXPECT_EQ (PedalChain::getPedalType (&notAPedal), 0);
    EXPECT_EQ (PedalChain::getPedalType (nullptr), 0);
}

TEST_F (PedalChainTest, AddedPedalGetsTheChainsRateLayoutAndTempoBeforeItJoins)
{
    PedalChain chain (&presetManager);
    // Everything is set while the chain is still empty, so the values checked below (4 * 96000 =
    // 384000 Hz, one channel, 90 bpm) can only have reached the delay through addPedal.
    chain.setSampleRate (96000.0 * 4);
    chain.setNumChannels (1);
    chain.setBpm (90.0);

    auto delay = PedalChain::createPedal (8);
    ASSERT_TRUE (chain.addPedal (delay));
    EXPECT_EQ (delay->getSampleRate(), 384000.0);
    EXPECT_EQ (delay->getTotalNumInputChannels(), 1);
    EXPECT_EQ (dynamic_cast<BpmDependentEffect*> (delay.get())->pushedBpm.load(), 90.0);
    EXPECT_EQ (chain.pedals.size(), 1);
    EXPECT_FALSE (chain.addPedal (delay)) << "the same pedal twice";
    EXPECT_FALSE (chain.addPedal (nullptr));

    // Later settings reach pedals already in the chain.
    chain.setSampleRate (48000.0);
    chain.setNumChannels (2);
    chain.setBpm (140.0);
    EXPECT_EQ (delay->getSampleRate(), 48000.0);
    EXPECT_EQ (delay->getTotalNumInputChannels(), 2);
    EXPECT_EQ (dynamic_cast<BpmDependentEffect*> (delay.get())->pushedBpm.load(), 140.0);
}

// Rate, layout, reset and tempo that meet the lock held by the audio thread: the audio
// path goes on running the pedals, and whoever lets go of the lock next hands the settings
// on: the message thread within one message cycle, the editor's snapshot, a list edit.
enum class Release { messageCycle, editorSnapshot, listEdit };
const char* nameOf (Release r)
{
    // There is no default case; the return after the switch covers a value outside the
    // enumerators.
    switch (r)
    {
        case Release::messageCycle: return "MessageCycle";
        case Release::editorSnapshot: return "EditorSnapshot";
        case Release::listEdit: return "ListEdit";
    }
    return "?";
}
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Release. Failures then show the name instead of a raw value.
void PrintTo (Release r, std::ostream* os) { *os << nameOf (r); }

class PedalChainReleaseTest : public PedalChainTest, public ::testing::WithParamInterface<Release> {};

TEST_P (PedalChainReleaseTest, SettingsThatFindTheLockTakenReachEveryPedalWhenItIsLetGo)
{
    PedalChain chain (&presetManager);
    auto fuzz = PedalChain::createPedal (1);
    auto tremolo = PedalChain::createPedal (7);
    chain.addPedal (fuzz);
    chain.addPedal (tremolo);
    pumpMessages (20);

    // The lock is taken on the same thread that calls the setters next. This works only because
    // the lock refuses its own holder: with a re-entrant lock the setters would get through and
    // the 44100 check below would fail.
    ASSERT_TRUE (chain.tryLockForAudio()); // a block is running the pedals
    chain.setSampleRate (88200.0);
    chain.setNumChannels (1);
    chain.setBpm (75.0);
    chain.reset();
    // No rate had been set on this chain, so 44100 is what the fuzz already ran at. The new 88200
    // has to wait, because a setter that finds the lock taken must not block.
    EXPECT_EQ (fuzz->getSampleRate(), 44100.0) << "only tried";
    chain.unlockFromAudio();

    // The next block still runs the pedals (the fuzz audibly changes a sine).
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (c, i, 0.5f * std::sin (0.05f * (float) i));
    const juce::AudioBuffer<float> original (buffer);
    // The pending rate and layout must not make this block skip the pedals. The block itself
    // delivers only the tempo, which is why 75 bpm is checked before any of the release actions
    // below.
    chain.process (buffer, midi);
    float difference = 0.0f;
    for (int i = 0; i < 256; ++i)
        difference = std::max (difference, std::abs (buffer.getSample (0, i) - original.getSample (0, i)));
    EXPECT_GT (difference, 1.0e-3f) << "pedals skipped because a setting was pending";
    EXPECT_EQ (dynamic_cast<BpmDependentEffect*> (tremolo.get())->pushedBpm.load(), 75.0) << "the block applies a tempo";

    // Each parameter tries one way of handing over the waiting settings. In the listEdit case the
    // chain grows to three pedals, and the loop below expects the newcomer to have the new rate
    // and layout too.
    switch (GetParam())
    {
        case Release::messageCycle: pumpMessages (30); break;
        case Release::editorSnapshot: EXPECT_EQ (chain.getPedalsSnapshot().size(), 2); break;
        case Release::listEdit: chain.addPedal (PedalChain::createPedal (2)); break;
    }
    for (auto& p : chain.pedals)
    {
        EXPECT_EQ (p->getSampleRate(), 88200.0);
        EXPECT_EQ (p->getTotalNumInputChannels(), 1);
    }
}

// The generator's strings become part of the test names, so nameOf must return distinct names made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (Releases, PedalChainReleaseTest,
    ::testing::Values (Release::messageCycle, Release::editorSnapshot, Release::listEdit),
    [] (const auto& info) { return std::string (nameOf (info.param)); });

TEST_F (PedalChainTest, AudioSkipsThePedalsWhileAnEditHoldsTheLock)
{
    PedalChain chain (&presetManager);
    chain.setSampleRate (48000.0);
    chain.addPedal (PedalChain::createPedal (2)); // overdrive: audibly changes a sine

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    auto fill = [&] {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, 0.5f * std::sin (0.05f * (float) i));
    };
    fill();
    juce::AudioBuffer<float> original (buffer);

    // Plays the part of a list edit in progress. process must neither wait nor run the pedals, so
    // the input has to come out bit for bit unchanged, hence the exact comparison.
    chain.lock.enter();
    chain.process (buffer, midi);
    chain.lock.exit();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (buffer.getSample (0, i), original.getSample (0, i));

    // No refill is needed, as the skipped call left the sine in the buffer. With the lock free the
    // same input must now come out altered.
    chain.process (buffer, midi);
    float difference = 0.0f;
    for (int i = 0; i < 256; ++i)
        difference = std::max (difference, std::abs (buffer.getSample (0, i) - original.getSample (0, i)));
    EXPECT_GT (difference, 1.0e-3f);
}

TEST_F (PedalChainTest, StateElementRoundTripsOrderTypesAndSettings)
{
    PedalChain chain (&presetManager);
    // Type 3 appears twice so that the test can switch one of the pair off and see that the other
    // keeps its own setting.
    for (int type : { 8, 1, 3, 3, 5 })
        chain.addPedal (PedalChain::createPedal (type));
    auto* knob = chain.pedals[1]->parameterList.getParameter (1);
    ASSERT_NE (knob, nullptr);
    knob->setNormalisedValue (0.8125f, Parameter::userEdit);
    chain.pedals[2]->parameterList.getParameter (0)->setNormalisedValue (0.0f, Parameter::userEdit); // Power

    auto root = std::make_unique<juce::XmlElement> ("chunk");
    // addChildElement takes ownership of the raw pointer, so the chunk is released from its
    // unique_ptr and root deletes it.
    root->addChildElement (chain.getChunk().release());
    EXPECT_EQ (root->getChildByName ("pedalChain")->getNumChildElements(), 5);

    PedalChain restored (&presetManager);
    restored.setChunk (*root);
    EXPECT_EQ (typesOf (restored), (std::vector<int> { 8, 1, 3, 3, 5 }));
    EXPECT_FLOAT_EQ (restored.pedals[1]->parameterList.getParameter (1)->getValue(), 0.8125f);
    EXPECT_EQ (restored.pedals[2]->parameterList.getParameter (0)->getValue(), 0.0f);
    EXPECT_EQ (restored.pedals[3]->parameterList.getParameter (0)->getValue(), 1.0f) << "two pedals of a type are independent";

    // Restoring an empty element empties the chain; no element at all as well.
    restored.setChunk (*chainXml (""));
    EXPECT_TRUE (restored.pedals.isEmpty());
    chain.setChunk (*juce::parseXML ("<chunk/>"));
    EXPECT_TRUE (chain.pedals.isEmpty());
}

TEST_F (PedalChainTest, RestoreSkipsUnknownIdsCapsTheLengthAndKeepsDefaultsForBadValues)
{
    PedalChain chain (&presetManager);
    // Only three entries survive: 4, 2abc, which counts as 2 by its leading digit, and 6. Ids out
    // of range, not numeric or absent create nothing, and the element named other is ignored in
    // spite of its valid id.
    chain.setChunk (*chainXml ("<pedal id=\"0\"/><pedal id=\"9\"/><pedal id=\"x\"/><pedal/>"
                               "<pedal id=\"4\"/><pedal id=\"-3\"/><pedal id=\"2abc\"/><other id=\"1\"/>"
                               "<pedal id=\"6\"><parameters><param id=\"ctl1\"><val>nan</val></param></parameters></pedal>"));
    EXPECT_EQ (typesOf (chain), (std::vector<int> { 4, 2, 6 }));
    for (auto* p : chain.pedals[2]->parameterList.parameters)
        EXPECT_TRUE (std::isfinite (p->getValue()));

    juce::String many;
    for (int i = 0; i < 5000; ++i)
        many << "<pedal id=\"" << (1 + i % 8) << "\"/>";
    chain.setChunk (*chainXml (many));
    EXPECT_EQ (chain.pedals.size(), PedalChain::maxPedals);
    // Entry 9 was written as 1 + 9 % 8 = 2, so the cap keeps the first entries in their order and
    // drops the rest.
    EXPECT_EQ (typesOf (chain)[9], 2);

    // The editor cannot go beyond the cap either.
    EXPECT_FALSE (chain.addPedal (PedalChain::createPedal (1)));
}

TEST_F (PedalChainTest, EditsMarkThePresetEditedAndSendOneChangeMessageEach)
{
    PedalChain chain (&presetManager);
    ChangeCounter changes;
    chain.addChangeListener (&changes);
    pumpUntil ([&] { return ! presetManager.isScanning(); });

    auto compressor = PedalChain::createPedal (4);
    chain.addPedal (compressor);
    // The edited mark is set within addPedal itself, before any message is pumped, whereas the
    // change message arrives only with the pump below.
    EXPECT_TRUE (presetManager.presetEdited[0].load());
    pumpMessages (30);
    EXPECT_EQ (changes.count, 1);

    // Reordering keeps every pedal's state.
    presetManager.presetEdited[0] = false;
    chain.addPedal (PedalChain::createPedal (1));
    compressor->parameterList.getParameter (1)->setNormalisedValue (0.25f, Parameter::restore);
    juce::Array<PedalChain::PedalPtr> reordered { chain.pedals[1], chain.pedals[0] };
    // setPedals swaps the lists: the chain takes the new order and the caller's array receives the
    // old one. The pedal objects stay the same, so their settings survive.
    chain.setPedals (reordered);
    EXPECT_EQ (typesOf (chain), (std::vector<int> { 1, 4 }));
    EXPECT_EQ (chain.pedals[1], compressor);
    EXPECT_FLOAT_EQ (compressor->parameterList.getParameter (1)->getValue(), 0.25f);
    EXPECT_EQ (reordered.size(), 2) << "the caller holds the previous list";

    // A list with the same pedal twice (it would run twice per block) is refused, and so
    // is a reorder of a chain that has changed since the order was taken.
    juce::Array<PedalChain::PedalPtr> twice { compressor, chain.pedals[0], compressor };
    EXPECT_FALSE (chain.setPedals (twice));
    EXPECT_EQ (typesOf (chain), (std::vector<int> { 1, 4 }));
    const juce::Array<PedalChain::PedalPtr> stale { compressor, chain.pedals[0] };
    juce::Array<PedalChain::PedalPtr> fromStale { chain.pedals[1], chain.pedals[0] };
    // The second argument is the order the caller started from. The chain now holds fuzz then
    // compressor, stale says the reverse, so the call is refused; with a matching copy the same
    // list is accepted.
    EXPECT_FALSE (chain.setPedals (fromStale, &stale));
    EXPECT_EQ (chain.pedals[1], compressor);
    const auto current = chain.pedals;
    EXPECT_TRUE (chain.setPedals (fromStale, &current));
    EXPECT_EQ (chain.pedals[0], compressor);

    // Knob turns mark the preset edited; a restore or the pedal's global Power does not.
    pumpMessages (30);
    // Cleared only after the pump, so that marks still queued from the earlier edits cannot set it
    // again.
    presetManager.presetEdited[0] = false;
    compressor->parameterList.getParameter (0)->setNormalisedValue (0.0f, Parameter::userEdit);
    // The same parameter is changed as a restore here and as a user edit below, so only the kind
    // of change decides whether the preset is marked.
    compressor->parameterList.getParameter (2)->setNormalisedValue (0.125f, Parameter::restore);
    pumpMessages (30);
    EXPECT_FALSE (presetManager.presetEdited[0].load());
    compressor->parameterList.getParameter (2)->setNormalisedValue (0.5f, Parameter::userEdit);
    pumpMessages (30);
    EXPECT_TRUE (presetManager.presetEdited[0].load());

    // A restored state broadcasts but is not an edit.
    presetManager.presetEdited[0] = false;
    changes.count = 0;
    chain.setChunk (*chainXml ("<pedal id=\"5\"/>"));
    pumpMessages (30);
    EXPECT_FALSE (presetManager.presetEdited[0].load());
    EXPECT_EQ (changes.count, 1);

    chain.removePedal (chain.pedals[0]);
    EXPECT_TRUE (chain.pedals.isEmpty());
    EXPECT_TRUE (presetManager.presetEdited[0].load());

    // A removed pedal that lives on no longer reports to the chain.
    presetManager.presetEdited[0] = false;
    // The compressor left the chain when setChunk replaced the list, not through removePedal. The
    // test's own pointer keeps it alive.
    compressor->parameterList.getParameter (2)->setNormalisedValue (0.75f, Parameter::userEdit);
    pumpMessages (30);
    EXPECT_FALSE (presetManager.presetEdited[0].load());
    // changes is declared after chain and so destroyed first; the listener has to be taken off
    // before that.
    chain.removeChangeListener (&changes);
}
} // namespace QN::Test
