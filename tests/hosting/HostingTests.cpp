// The test host: every built product, as VST3 bundle and VST2 .so, loaded through JUCE's
// hosting classes the way a DAW loads it (headless): identity and host categories,
// parameters, audio at many sample rates and block sizes, the output guard, channel
// layouts, the state round trip, and unreadable state chunks fed through the real VST3
// and VST2 entry points.
#include "HostedModules.h"
#include "QNModules/core/ProductIdentity.h"
#include "tests/support/HostileDocuments.h"
#include "tests/support/TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
using QN::Test::chunkText;
using QN::Test::Hosted;
using QN::Test::layoutOf;

std::vector<Hosted> readTable() { return QN::Test::readHostedTable (QN_HOSTED_PLUGINS_FILE); }

juce::MemoryBlock chunkFromText (const juce::String& xml)
{
    juce::MemoryBlock m;
    juce::MemoryOutputStream out (m, false);
    out.write ("VC2!", 4);
    const auto* utf8 = xml.toRawUTF8();
    const auto n = (juce::uint32) std::strlen (utf8);
    out.writeInt ((int) n);
    out.write (utf8, n);
    out.writeByte (0);
    return m;
}

class HostedPlugin : public ::testing::TestWithParam<Hosted>
{
protected:
    const Hosted& h() const { return GetParam(); }

    std::unique_ptr<juce::AudioPluginInstance> load (double rate = 48000.0, int block = 512)
    {
        return QN::Test::loadHostedPlugin (h(), rate, block);
    }

    /** Gives every parameter a legal, non-default value. VST3: read back through the plug-in's
        texts, because the host keeps the value it set rather than the plug-in's snapped one;
        VST2: the host reads the plug-in's value back. */
    void setSomeValues (juce::AudioPluginInstance& p, float where)
    {
        for (auto* param : p.getParameters())
        {
            if (param->getName (100) == "Bypass")
                continue; // the VST3 wrapper's own bypass parameter
            if (h().isVst3())
                param->setValueNotifyingHost (param->getValueForText (param->getText (where, 100)));
            else
                param->setValueNotifyingHost (where);
        }
    }

    /** Our own chunk, as the plug-in wrote it for this format's host. */
    juce::MemoryBlock ourChunkOf (juce::AudioPluginInstance& p) { return QN::Test::ourChunkOf (h(), p); }

    /** Waits for the edits made so far to mark the preset edited (see waitUntilMarkedEdited):
        a state taken before would not be the one the plug-in settles in. */
    void waitForEditedMark (juce::AudioPluginInstance& p)
    {
        ASSERT_TRUE (QN::Test::waitUntilMarkedEdited (h(), p)) << chunkText (ourChunkOf (p));
    }

    static juce::MemoryBlock stateOf (juce::AudioPluginInstance& p)
    {
        juce::MemoryBlock m;
        p.getStateInformation (m);
        return m;
    }

    /** Feeds a raw state chunk through the format's real entry point. */
    void inject (juce::AudioPluginInstance& p, const juce::MemoryBlock& chunk)
    {
        if (! h().isVst3())
        {
            // VST2: effSetChunk with the raw data (what a host does with a stored bank chunk)
            juce::VSTPluginFormat::setChunkData (&p, chunk.getData(), (int) chunk.getSize(), false);
            return;
        }
        // VST3: IComponent::setState with the VST2-compatible framing that the wrapper writes
        // (VstW header, fxBank header) followed by the chunk, as stored by a DAW.
        const auto valid = stateOf (p);
        auto xml = juce::AudioProcessor::getXmlFromBinary (valid.getData(), (int) valid.getSize());
        ASSERT_NE (xml, nullptr);
        auto* component = xml->getChildByName ("IComponent");
        ASSERT_NE (component, nullptr);
        juce::MemoryBlock componentState;
        ASSERT_TRUE (componentState.fromBase64Encoding (component->getAllSubText()));
        juce::ignoreUnused (xml);
        ASSERT_GE (componentState.getSize(), 176u);
        ASSERT_EQ (std::memcmp (componentState.getData(), "VstW", 4), 0);

        juce::MemoryBlock framed (componentState.getData(), 176);
        auto* header = static_cast<char*> (framed.getData());
        auto putBigEndian = [] (char* where, juce::uint32 v) {
            for (int i = 0; i < 4; ++i)
                where[i] = (char) (v >> (24 - 8 * i));
        };
        putBigEndian (header + 16 + 4, (juce::uint32) (160 - 8 + chunk.getSize())); // fxBank byteSize
        putBigEndian (header + 16 + 156, (juce::uint32) chunk.getSize());        // content size
        framed.append (chunk.getData(), chunk.getSize());

        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (framed.toBase64Encoding());
        juce::MemoryBlock hostState;
        juce::AudioProcessor::copyXmlToBinary (state, hostState);
        p.setStateInformation (hostState.getData(), (int) hostState.getSize());
    }

    /** Runs blocks of the given size through the plug-in; returns false on a non-finite or runaway sample. */
    static void processBlocks (juce::AudioPluginInstance& p, double rate, int blockSize, int numBlocks,
                               int numIn, int numOut)
    {
        const int channels = juce::jmax (numIn, numOut);
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;
        for (int b = 0; b < numBlocks; ++b)
        {
            buffer.clear();
            for (int ch = 0; ch < numIn; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, 0.5f * (float) std::sin (phase + 0.013 * i + ch));
            phase += 0.013 * blockSize;

            p.processBlock (buffer, midi);

            for (int ch = 0; ch < numOut; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    const float y = buffer.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (y) && std::abs (y) <= 1000.0f)
                        << "rate " << rate << " block " << blockSize << " ch " << ch << " i " << i;
                }
        }
    }
};

juce::StringArray parameterNames (juce::AudioPluginInstance& p)
{
    juce::StringArray names;
    for (auto* param : p.getParameters())
        names.add (param->getName (100));
    return names;
}
} // namespace

//==============================================================================
TEST_P (HostedPlugin, LoadsWithItsIdentity)
{
    auto format = QN::Test::makePluginFormat (h());
    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile (types, h().path());
    ASSERT_EQ (types.size(), 1);
    const auto& d = *types[0];
    EXPECT_EQ (d.name, juce::String (h().name));
    EXPECT_EQ (d.descriptiveName, juce::String (h().name));
    EXPECT_EQ (d.manufacturerName, "Vorn Sound");
    EXPECT_TRUE (d.version == "1.5.0" || d.version == "1.5.0.0") << d.version; // VST2 hosts show four parts
    EXPECT_FALSE (d.isInstrument);
    if (! h().isVst3())
    {
        EXPECT_EQ ((juce::uint32) d.uniqueId, QN::fourCharCode (h().code.c_str())); // VST2 id = product code
    }

    // The categories a host lists the product under: what a musician looks under (VST3),
    // an effect (VST2, whose categories are coarser).
    static const std::map<std::string, juce::String> vst3Categories {
        { "Gorvane", "Fx|Distortion|Reverb" }, { "Grizzet", "Fx|Distortion" }, { "Verdoon", "Fx|Distortion" },
        { "Warbelle", "Fx|Modulation" },       { "Clampra", "Fx|Dynamics" },   { "Brillix", "Fx|EQ" },
        { "Swirlo", "Fx|Modulation" },         { "Pulsane", "Fx|Modulation" }, { "Echolan", "Fx|Delay" },
    };
    ASSERT_EQ (vst3Categories.count (h().name), 1u) << h().name;
    EXPECT_EQ (d.category, h().isVst3() ? vst3Categories.at (h().name) : juce::String ("Effect"));

    auto p = load();
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getName(), juce::String (h().name));
    EXPECT_LE (p->getNumPrograms(), 1); // the VST3 host hides a single program
    EXPECT_FALSE (p->acceptsMidi());

    // parameters: named, unique identifiers, texts for every value
    const auto names = parameterNames (*p);
    EXPECT_GT (names.size(), 0);
    juce::StringArray ids;
    for (auto* param : p->getParameters())
    {
        EXPECT_TRUE (param->getName (100).isNotEmpty());
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
            ids.addIfNotAlreadyThere (withId->getParameterID());
        EXPECT_TRUE (param->getCurrentValueAsText().isNotEmpty()) << param->getName (100);
    }
    EXPECT_EQ (ids.size(), names.size());

    // the decimal 64-bit identifier of the product in the chunk
    const auto text = chunkText (ourChunkOf (*p));
    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr) << text;
    EXPECT_EQ (xml->getTagName(), "chunk");
    EXPECT_EQ (xml->getStringAttribute ("plugid"),
               juce::String ((juce::uint64) QN::makeIdentifier ("Vrnq", h().code.c_str())));
    EXPECT_EQ (xml->getStringAttribute ("plugver"), "66816");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1.0");
}

TEST_P (HostedPlugin, ProcessesAtEveryRateAndBlockSize)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    ASSERT_TRUE (p->setBusesLayout (layoutOf (2, 2)));
    for (double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
        for (int block : { 1, 17, 64, 441, 1024, 1025, 2500, 4096 })
        {
            p->prepareToPlay (rate, block);
            processBlocks (*p, rate, block, 3, 2, 2);
            if (HasFatalFailure())
                return;
            p->releaseResources();
        }
}

TEST_P (HostedPlugin, OutputGuardSilencesRunawayBlocks)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    ASSERT_TRUE (p->setBusesLayout (layoutOf (2, 2)));
    const int block = 3000; // split into sub-blocks inside
    p->prepareToPlay (48000.0, block);
    juce::MidiBuffer midi;

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 5000.0f, -1.0e6f })
    {
        juce::AudioBuffer<float> buffer (2, block);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, 0.25f);
        buffer.setSample (1, 2100, bad);
        p->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)) && std::abs (buffer.getSample (ch, i)) <= 1000.0f)
                    << "bad " << bad << " ch " << ch << " i " << i;

        // audio after it is clean
        processBlocks (*p, 48000.0, block, 2, 2, 2);
        if (HasFatalFailure())
            return;
    }
}

TEST_P (HostedPlugin, ChannelLayouts)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    const bool board = h().kind == "board";
    struct Case { int in, out; bool supported; };
    const std::vector<Case> cases = board
        ? std::vector<Case> { { 2, 2, true }, { 1, 2, true }, { 1, 1, false }, { 2, 1, false } }
        : std::vector<Case> { { 2, 2, true }, { 1, 1, true }, { 1, 2, true }, { 2, 1, false } };

    for (const auto& c : cases)
    {
        const bool accepted = p->setBusesLayout (layoutOf (c.in, c.out));
        if (h().isVst3())
            EXPECT_EQ (accepted, c.supported) << c.in << " in, " << c.out << " out";
        else if (! accepted)
            continue; // VST2 (fst) layout negotiation is the host's business
        if (! accepted)
            continue;
        EXPECT_EQ (p->getTotalNumInputChannels(), c.in);
        EXPECT_EQ (p->getTotalNumOutputChannels(), c.out);
        p->prepareToPlay (44100.0, 1500);
        processBlocks (*p, 44100.0, 1500, 2, c.in, c.out);
        if (HasFatalFailure())
            return;
        p->releaseResources();
    }
}

TEST_P (HostedPlugin, StateRoundTripsByteForByte)
{
    auto a = load();
    ASSERT_NE (a, nullptr);
    setSomeValues (*a, 0.3f);
    // Taken at once, before the plug-in's message thread has told its preset manager of the
    // edits (a host saving straight after automating): the mark is there already.
    EXPECT_EQ (QN::Test::editedMarkOf (ourChunkOf (*a)), "1") << "a state taken just after the host's edits lost them";
    waitForEditedMark (*a);
    const auto first = stateOf (*a);
    const auto ourFirst = ourChunkOf (*a);
    ASSERT_GT (ourFirst.getSize(), 9u);

    auto b = load();
    ASSERT_NE (b, nullptr);
    b->setStateInformation (first.getData(), (int) first.getSize());
    QN::Test::pumpMessages (50);

    const auto pa = a->getParameters();
    const auto pb = b->getParameters();
    ASSERT_EQ (pa.size(), pb.size());
    for (int i = 0; i < pa.size(); ++i)
        EXPECT_NEAR (pa[i]->getValue(), pb[i]->getValue(), 1.0e-4f) << pa[i]->getName (100);

    const auto second = stateOf (*b);
    const auto ourSecond = ourChunkOf (*b);
    EXPECT_EQ (ourFirst, ourSecond) << chunkText (ourFirst) << "\n" << chunkText (ourSecond);
    EXPECT_EQ (first, second) << "the host's whole state";

    // and a state saved at the defaults restores the defaults, unedited, even right after
    // edits whose notices the plug-in's message thread delivers only after the restore
    auto c = load();
    ASSERT_NE (c, nullptr);
    const auto defaults = stateOf (*c);
    ASSERT_EQ (QN::Test::editedMarkOf (ourChunkOf (*c)), "0");
    setSomeValues (*b, 0.6f);
    b->setStateInformation (defaults.getData(), (int) defaults.getSize());
    QN::Test::pumpMessages (50);
    EXPECT_EQ (stateOf (*b), defaults) << chunkText (ourChunkOf (*b));
}

TEST_P (HostedPlugin, StateRestoredOnAHostThreadComesBackExactly)
{
    // A host restores two states in turn on a thread of its own, processing between them,
    // while the message thread runs. Every value of the last state must come back exactly
    // (Power included), and the host must hear of restored values only inside its own
    // calls: a report from the plug-in's message thread afterwards arrives as if the user
    // had moved the controls, and the host sends that value back into the plug-in at the
    // next block, over the state it has restored since.
    auto p = load (48000.0, 256);
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (48000.0, 256);
    const int numIn = p->getTotalNumInputChannels(), numOut = p->getTotalNumOutputChannels();
    auto settle = [&] {
        QN::Test::pumpMessages (30);
        processBlocks (*p, 48000.0, 256, 2, numIn, numOut);
        QN::Test::pumpMessages (30);
    };
    // Power and every switch off in one state, on in the other; every knob differs. The
    // states are taken once the plug-in's message thread has told its preset manager of the
    // first edits: both are edited, as a state taken later would be.
    setSomeValues (*p, 0.2f);
    settle();
    waitForEditedMark (*p);
    const auto first = stateOf (*p);
    const auto ourFirst = ourChunkOf (*p);
    setSomeValues (*p, 0.9f);
    settle();
    const auto second = stateOf (*p);
    // What the second state gives when restored with nothing else going on (a restore
    // keeps the plain values, so the normalised ones of the host's edits may round).
    p->setStateInformation (second.getData(), (int) second.getSize());
    settle();
    const auto ourSecond = ourChunkOf (*p);
    ASSERT_NE (ourFirst, ourSecond);

    struct Reports : public juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
        {
            const std::lock_guard<std::mutex> lock (mutex);
            threads.insert (juce::Thread::getCurrentThreadId());
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::mutex mutex;
        std::set<juce::Thread::ThreadID> threads;
    } reports;
    p->addListener (&reports);

    std::atomic<bool> done { false };
    juce::Thread::ThreadID hostThread = nullptr;
    // The blocks run on an audio thread of their own, taking turns with the restores.
    auto process = [&] (int numBlocks) {
        std::thread audio ([&] { processBlocks (*p, 48000.0, 256, numBlocks, numIn, numOut); });
        audio.join();
    };
    std::thread host ([&] {
        hostThread = juce::Thread::getCurrentThreadId();
        for (int round = 0; round < 12; ++round)
        {
            for (const auto* state : { &first, &second })
            {
                p->setStateInformation (state->getData(), (int) state->getSize());
                // Give the message thread time to deliver what the restore queued.
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
                process (2);
            }
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
        process (4);
        done.store (true);
    });
    while (! done.load())
        QN::Test::pumpMessages (2);
    host.join();
    p->removeListener (&reports);

    EXPECT_EQ (ourChunkOf (*p), ourSecond) << chunkText (ourChunkOf (*p)) << "\n" << chunkText (ourSecond);
    // VST2 hands every report of the plug-in straight to the host's callback, on the
    // plug-in's calling thread (the audio thread reports nothing: no automation here).
    // (A VST3 host also refreshes its own copies of the values on its message thread when
    // the plug-in says they changed, so the threads tell nothing there.)
    if (! h().isVst3())
    {
        for (auto t : reports.threads)
            EXPECT_EQ (t, hostThread) << "a parameter report arrived from another thread than the restoring one";
    }
    p->releaseResources();
}

TEST_P (HostedPlugin, UnreadableChunksChangeNothing)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    setSomeValues (*p, 0.7f);
    waitForEditedMark (*p);
    const auto good = ourChunkOf (*p);
    const auto text = chunkText (good);
    ASSERT_TRUE (text.contains ("<chunk ")) << text;

    const auto otherId = juce::String ((juce::uint64) QN::makeIdentifier ("Vrnq", h().code == "QZ01" ? "QZ02" : "QZ01"));
    const auto ownId = juce::String ((juce::uint64) QN::makeIdentifier ("Vrnq", h().code.c_str()));

    std::vector<std::pair<std::string, juce::MemoryBlock>> bad;
    for (size_t cut : { (size_t) 9, (size_t) 20, good.getSize() / 3, good.getSize() / 2, good.getSize() - 12, good.getSize() - 2 })
        bad.push_back ({ "truncated to " + std::to_string (cut), juce::MemoryBlock (good.getData(), cut) });
    {
        auto m = good;
        std::memcpy (m.getData(), "VC3!", 4);
        bad.push_back ({ "magic", m });
    }
    {
        auto m = good;
        static_cast<char*> (m.getData())[7] = (char) 0x80; // length with its top bit set
        bad.push_back ({ "length", m });
    }
    bad.push_back ({ "foreign plugid", chunkFromText (text.replace (ownId, otherId)) });
    bad.push_back ({ "malformed xml", chunkFromText (text.replace ("</parameters>", "</paramete")) });
    bad.push_back ({ "not xml", chunkFromText ("garbage <<< >>>") });
    bad.push_back ({ "workspace out of range", chunkFromText (text.replace ("<workspace id=\"0\"/>", "<workspace id=\"7\"/>")) });
    {
        // a NaN value in the first parameter's slot
        const auto from = text.indexOf ("<val>");
        const auto to = text.indexOf (from, "</val>");
        ASSERT_GT (from, 0);
        bad.push_back ({ "NaN value", chunkFromText (text.replaceSection (from + 5, to - from - 5, "nan")) });
    }
    {
        // The documents that ended the host inside JUCE's XML parser: an entity that expands
        // without end (in an attribute and in text), and 200,000 nested elements.
        const auto docs = QN::Test::hostileDocuments ("chunk", "plugid=\"" + ownId.toStdString() + "\"");
        for (size_t i = 0; i < 3; ++i)
            bad.push_back ({ docs[i].name, QN::Test::frameChunk (docs[i].bytes) });
    }
    {
        juce::MemoryBlock random (64);
        juce::Random r (7);
        r.fillBitsRandomly (random.getData(), random.getSize());
        bad.push_back ({ "random bytes", random });
    }

    for (const auto& [what, data] : bad)
    {
        inject (*p, data);
        QN::Test::pumpMessages (20);
        EXPECT_EQ (ourChunkOf (*p), good) << what;
    }

    // the same path does apply a readable chunk: prove the injection reaches the reader
    auto q = load();
    ASSERT_NE (q, nullptr);
    inject (*q, good);
    QN::Test::pumpMessages (20);
    EXPECT_EQ (ourChunkOf (*q), good);
}

INSTANTIATE_TEST_SUITE_P (Products, HostedPlugin, ::testing::ValuesIn (readTable()),
                          [] (const ::testing::TestParamInfo<Hosted>& info) {
                              return info.param.target + "_" + info.param.format;
                          });
