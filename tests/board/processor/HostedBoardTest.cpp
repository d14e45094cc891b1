// Gorvane as a host sees it: the real VST3 and VST2 binaries, loaded through JUCE's
// hosting classes, given a chain of all eight pedals in a state chunk, saved by the host,
// restored into a fresh instance and processing the same output; latency and tail as the
// host reads them while amp, oversampling and reverb change through host parameters.
#include "tests/board/StepMeasure.h"
#include "tests/board/processor/BoardTestSupport.h"
#include "tests/board/processor/HostedBoard.h"
#include "tests/support/FixedTempoPlayHead.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace QN::Test
{
namespace
{
class HostedBoardTest : public BoardTest, public ::testing::WithParamInterface<Format>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load() { return loadHostedBoard (GetParam()); }

    /** Our own state chunk through the format's entry point, as a DAW restores a stored one. */
    void inject (juce::AudioPluginInstance& p, const juce::MemoryBlock& chunk)
    {
        if (! GetParam().vst3)
        {
            juce::VSTPluginFormat::setChunkData (&p, chunk.getData(), (int) chunk.getSize(), false);
            return;
        }
        // VST3: the wrapper's VST2-compatible framing (VstW and fxBank headers) around the chunk.
        juce::MemoryBlock valid;
        p.getStateInformation (valid);
        auto xml = juce::AudioProcessor::getXmlFromBinary (valid.getData(), (int) valid.getSize());
        ASSERT_NE (xml, nullptr);
        auto* component = xml->getChildByName ("IComponent");
        ASSERT_NE (component, nullptr);
        juce::MemoryBlock componentState;
        ASSERT_TRUE (componentState.fromBase64Encoding (component->getAllSubText()));
        ASSERT_GE (componentState.getSize(), 176u);
        ASSERT_EQ (std::memcmp (componentState.getData(), "VstW", 4), 0);
        juce::MemoryBlock framed (componentState.getData(), 176);
        auto* header = static_cast<char*> (framed.getData());
        auto putBigEndian = [] (char* where, juce::uint32 v) {
            for (int i = 0; i < 4; ++i)
                where[i] = (char) (v >> (24 - 8 * i));
        };
        putBigEndian (header + 16 + 4, (juce::uint32) (160 - 8 + chunk.getSize()));
        putBigEndian (header + 16 + 156, (juce::uint32) chunk.getSize());
        framed.append (chunk.getData(), chunk.getSize());
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (framed.toBase64Encoding());
        juce::MemoryBlock hostState;
        juce::AudioProcessor::copyXmlToBinary (state, hostState);
        p.setStateInformation (hostState.getData(), (int) hostState.getSize());
    }

    /** The plug-in's own chunk text inside whatever the host stored. */
    static juce::String chunkText (juce::AudioPluginInstance& p, bool vst3)
    {
        juce::MemoryBlock raw;
        if (vst3)
        {
            juce::MemoryBlock host;
            p.getStateInformation (host);
            auto xml = juce::AudioProcessor::getXmlFromBinary (host.getData(), (int) host.getSize());
            if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
                return {};
            raw.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
        }
        else
        {
            juce::VSTPluginFormat::getChunkData (&p, raw, false);
        }
        // The XML starts after the binary framing (which holds zero bytes).
        const auto* bytes = static_cast<const char*> (raw.getData());
        for (size_t i = 0; i + 6 < raw.getSize(); ++i)
            if (std::memcmp (bytes + i, "<chunk", 6) == 0)
                return juce::String::fromUTF8 (bytes + i, (int) std::strlen (bytes + i)); // zero-terminated
        return {};
    }

    static juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& p, const juce::String& name)
    {
        return hostedParameter (p, name);
    }

    static juce::AudioBuffer<float> run (juce::AudioPluginInstance& p, int blocks)
    {
        juce::AudioBuffer<float> out (2, blocks * 512), buffer (2, 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, 0.2f * std::sin (0.011f * (float) (b * 512 + i) + (float) c));
            p.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, b * 512, buffer, c, 0, 512);
        }
        return out;
    }
};
} // namespace

TEST_P (HostedBoardTest, ChainOfAllEightPedalsSurvivesTheHostAndSoundsTheSame)
{
    juce::MemoryBlock chunk;
    {
        QzrvAudioProcessor board;
        for (int type = 1; type <= 8; ++type)
            ASSERT_TRUE (board.pedalChain.addPedal (PedalChain::createPedal (type)));
        board.pedalChain.pedals[0]->parameterList.getParameter (1)->setNormalisedValue (0.7f, Parameter::userEdit);
        setPlain (board, "amps", 3.0f);
        setPlain (board, "ovsp", 1.0f);
        board.getStateInformation (chunk);
    }

    auto first = load();
    ASSERT_NE (first, nullptr);
    inject (*first, chunk);
    const auto text = chunkText (*first, GetParam().vst3);
    EXPECT_TRUE (text.contains ("<pedalChain>"));
    int pedals = 0;
    for (int at = text.indexOf ("<pedal id="); at >= 0; at = text.indexOf (at + 1, "<pedal id="))
        ++pedals;
    EXPECT_EQ (pedals, 8);

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (chunkText (*second, GetParam().vst3), text);

    first->reset();
    second->reset();
    auto a = run (*first, 24);
    auto b = run (*second, 24);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_NEAR (a.getSample (c, i), b.getSample (c, i), 1.0e-6f) << c << " " << i;
}

TEST_P (HostedBoardTest, LatencyFollowsAmpAndOversamplingAndTheTailFollowsTheReverb)
{
    if (! GetParam().vst3)
        GTEST_SKIP() << "the VST2 headers in use carry no latency-change or tail opcode";
    auto board = load();
    ASSERT_NE (board, nullptr);
    auto setAndSettle = [&] (const char* name, float normalised) {
        parameter (*board, name)->setValueNotifyingHost (normalised);
        run (*board, 2); // the VST3 wrapper hands the change over inside a block
        pumpMessages (50);
    };

    // A new instance: Amp #1 and reverb 4.0. The host hears of latency changes on its
    // message thread: the plug-in's own, so the wait is bounded generously (it ends as soon
    // as the change is there; a loaded machine may take a while to get to it).
    EXPECT_TRUE (pumpUntil ([&] { return board->getLatencySamples() == 16; })) << board->getLatencySamples();
    EXPECT_NEAR (board->getTailLengthSeconds(), 140360.0 / 48000.0, 1.0e-3);

    setAndSettle ("Amp Select", 0.0f);
    EXPECT_TRUE (pumpUntil ([&] { return board->getLatencySamples() == 0; }));
    setAndSettle ("Oversampling", 1.0f); // 16x
    EXPECT_TRUE (pumpUntil ([&] { return board->getLatencySamples() > 0; }));
    const int oversampler = board->getLatencySamples();
    setAndSettle ("Amp Select", 0.25f); // Amp #2
    EXPECT_TRUE (pumpUntil ([&] { return board->getLatencySamples() == oversampler + 16; }));

    setAndSettle ("Reverb", 0.0f);
    EXPECT_EQ (board->getTailLengthSeconds(), 0.0);
}

// Amp Select to and from "Off" through the host's parameter while a tone plays: the output
// crossfades as between two amps, never stepping beyond the tone's own steps or falling
// silent, and the host reads the latency of the new selection. What is heard before and
// after each change is told from the two selections by comparison with boards that stay
// at each of them and play the same input in step: every selection comes out at about the
// input's level, so the amp shows by what it does to the tone (its drive, cabinet and
// latency), not by how loud it is.
TEST_P (HostedBoardTest, AmpSelectToAndFromOffNeverClicks)
{
    auto board = load();
    ASSERT_NE (board, nullptr);
    auto* amps = parameter (*board, "Amp Select");
    ASSERT_NE (amps, nullptr);
    const int selections[] = { 0, 1, 4 };
    std::unique_ptr<juce::AudioPluginInstance> settled[5];
    for (const int model : selections)
    {
        settled[model] = load();
        ASSERT_NE (settled[model], nullptr);
    }

    constexpr int block = 512;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    std::int64_t at = 0;
    Recording out, heard[5];
    auto play = [&] (int blocks, bool record) {
        for (int b = 0; b < blocks; ++b)
        {
            auto processWithTheTone = [&] (juce::AudioPluginInstance& p, Recording& into) {
                for (int i = 0; i < block; ++i)
                {
                    const float x = 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * (float) (at + i) / 48000.0f);
                    buffer.setSample (0, i, x);
                    buffer.setSample (1, i, x);
                }
                p.processBlock (buffer, midi);
                if (record)
                    into.append (buffer.getReadPointer (0), buffer.getReadPointer (1), block);
            };
            processWithTheTone (*board, out);
            for (const int model : selections)
                processWithTheTone (*settled[model], heard[model]);
            at += block;
        }
    };
    auto playUntil = [&] (const std::function<bool()>& done) {
        for (int blocks = 0; blocks < 4000 && ! done(); ++blocks)
        {
            play (1, false);
            pumpMessages (1);
        }
        return done();
    };

    // New instances: Amp #1, whose latency the host hears of on its message thread. The
    // boards that stay at "Off" and at Amp #4 go there (Amp #4 by way of "Off", so that its
    // preparation shows in the latency).
    for (auto* p : { board.get(), settled[0].get(), settled[1].get(), settled[4].get() })
        EXPECT_TRUE (pumpUntil ([&] { return p->getLatencySamples() == 16; })) << p->getLatencySamples();
    parameter (*settled[0], "Amp Select")->setValueNotifyingHost (0.0f);
    parameter (*settled[4], "Amp Select")->setValueNotifyingHost (0.0f);
    EXPECT_TRUE (playUntil ([&] { return settled[0]->getLatencySamples() == 0 && settled[4]->getLatencySamples() == 0; }));
    parameter (*settled[4], "Amp Select")->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (playUntil ([&] { return settled[4]->getLatencySamples() == 16; }));

    struct Change
    {
        int from, to;
    };
    for (const auto change : { Change { 1, 0 }, Change { 0, 4 }, Change { 4, 0 }, Change { 0, 1 } })
    {
        SCOPED_TRACE (testing::Message() << "Amp Select " << change.from << " -> " << change.to);
        play (20, false); // settles
        out = {};
        for (auto& h : heard)
            h = {};
        play (10, true);
        const int switchFrom = out.size();
        amps->setValueNotifyingHost ((float) change.to / 4.0f);
        // The board prepares the amp on the plug-in's message thread, while the blocks go
        // on, and then reports the latency of the new selection, which ends the wait.
        const int latency = change.to == 0 ? 0 : 16;
        for (int blocks = 0; blocks < 4000 && board->getLatencySamples() != latency; ++blocks)
        {
            play (1, true);
            pumpMessages (1);
        }
        EXPECT_EQ (board->getLatencySamples(), latency);
        play (6, true); // the fade and the delay's glide
        const int switchTo = out.size();
        play (10, true);
        const auto m = measureSwitch (out, 0, switchFrom, switchTo, out.size());
        EXPECT_LE (m.stepRatio, 1.25f);
        EXPECT_LE (m.quietRun, std::max (m.steadyQuietRun, 1)) << "the output fell silent";
        // Each window nearer, by its residual energy, to the board that stayed at the
        // selection it should hold than to the one at the other selection, by a factor of
        // 2 (measured: 10 or more).
        const double before[] = { relativeResidual (out, heard[change.from], 0, switchFrom), relativeResidual (out, heard[change.to], 0, switchFrom) };
        const double after[] = { relativeResidual (out, heard[change.from], switchTo, out.size()), relativeResidual (out, heard[change.to], switchTo, out.size()) };
        EXPECT_LT (before[0], 0.5 * before[1]) << "the old selection was heard";
        EXPECT_LT (after[1], 0.5 * after[0]) << "the new selection is heard";
        RecordProperty ("stepRatio_" + std::to_string (change.from) + "_" + std::to_string (change.to), std::to_string (m.stepRatio));
    }
}

// A delay synchronised to "1/4" in the board's chain follows the host's tempo: its echo at
// 90 bpm comes 120/90 times as late as at 120 bpm (the line itself sets how far behind the
// note value the echo sounds; both tempos share that).
TEST_P (HostedBoardTest, SynchronisedDelayInTheChainFollowsTheHostsTempo)
{
    juce::MemoryBlock chunk;
    {
        QzrvAudioProcessor board;
        setPlain (board, "amps", 0.0f);
        setPlain (board, "rvrb", 0.0f);
        auto delay = PedalChain::createPedal (8);
        ASSERT_TRUE (board.pedalChain.addPedal (delay));
        auto setPedal = [&] (const char* name, float plain) {
            auto* parameter = delay->parameterList.findParameterByName (name);
            ASSERT_NE (parameter, nullptr) << name;
            parameter->setPlainValue (plain, Parameter::userEdit);
        };
        setPedal ("Mode", 0.0f);
        setPedal ("Repeat", 0.0f);
        setPedal ("Mix", 10.0f);
        setPedal ("Sync", 1.0f);
        setPedal ("Time 1", 9.0f); // "1/4"
        ASSERT_EQ (delay->parameterList.findParameterByName ("Time 1")->getCurrentValueAsText(), "1/4");
        board.getStateInformation (chunk);
    }

    std::vector<double> echoSeconds;
    for (double bpm : { 120.0, 90.0 })
    {
        auto board = load();
        ASSERT_NE (board, nullptr);
        inject (*board, chunk);
        FixedTempoPlayHead head;
        head.bpm = bpm;
        board->setPlayHead (&head);
        board->prepareToPlay (48000.0, 512);

        const int impulseAt = 4800;
        juce::AudioBuffer<float> out (2, 512 * 188), buffer (2, 512); // two seconds
        juce::MidiBuffer midi;
        for (int start = 0; start < out.getNumSamples(); start += 512)
        {
            buffer.clear();
            if (impulseAt >= start && impulseAt < start + 512)
                buffer.setSample (0, impulseAt - start, 1.0f), buffer.setSample (1, impulseAt - start, 1.0f);
            board->processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, start, buffer, c, 0, 512);
        }
        board->setPlayHead (nullptr);
        int echo = impulseAt + 100;
        for (int i = echo; i < out.getNumSamples(); ++i)
            if (std::abs (out.getSample (0, i)) > std::abs (out.getSample (0, echo)))
                echo = i;
        EXPECT_GT (std::abs (out.getSample (0, echo)), 0.1f) << bpm << " bpm: an echo";
        echoSeconds.push_back ((double) (echo - impulseAt) / 48000.0);
    }
    ASSERT_EQ (echoSeconds.size(), 2u);
    EXPECT_GT (echoSeconds[0], 0.4);
    EXPECT_NEAR (echoSeconds[0] / echoSeconds[1], 90.0 / 120.0, 0.005)
        << echoSeconds[0] << " s at 120 bpm, " << echoSeconds[1] << " s at 90 bpm";
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedBoardTest,
    ::testing::Values (Format { true, "VST3" }, Format { false, "VST2" }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace QN::Test
