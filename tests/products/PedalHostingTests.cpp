// The eight single-pedal plug-ins loaded from their built VST3 bundles and VST2 libraries:
// the latency of each oversampling factor as the host is told it and as the output shows
// it, mono input on both outputs with Power on and off, the host's tempo measured from the
// output, and the delay's tail.
#include "tests/hosting/HostedModules.h"
#include "tests/support/FixedTempoPlayHead.h"
#include "tests/support/TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using HostedPedal = QN::Test::Hosted;

/** The single-pedal plug-ins of the table of built plug-ins. */
std::vector<HostedPedal> readTable()
{
    std::vector<HostedPedal> pedals;
    for (auto& row : QN::Test::readHostedTable (QN_HOSTED_PLUGINS_FILE))
        if (row.kind == "pedal")
            pedals.push_back (std::move (row));
    return pedals;
}

std::vector<HostedPedal> rowsFor (std::initializer_list<const char*> codes)
{
    std::vector<HostedPedal> result;
    for (const auto& row : readTable())
        for (auto* code : codes)
            if (row.code == code)
                result.push_back (row);
    return result;
}

using FakePlayHead = QN::Test::FixedTempoPlayHead;

class HostedPedalTest : public ::testing::TestWithParam<HostedPedal>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load (double rate = 48000.0, int block = 512)
    {
        return QN::Test::loadHostedPlugin (GetParam(), rate, block);
    }

    static juce::AudioProcessorParameter* find (juce::AudioPluginInstance& p, const juce::String& name)
    {
        for (auto* param : p.getParameters())
            if (param->getName (100) == name)
                return param;
        return nullptr;
    }

    /** Sets a parameter by its normalised value as a host's editor does, and lets the
        plug-in's messages arrive. */
    static void set (juce::AudioPluginInstance& p, const juce::String& name, float normalised)
    {
        auto* param = find (p, name);
        ASSERT_NE (param, nullptr) << name;
        param->setValueNotifyingHost (normalised);
        QN::Test::pumpMessages (60);
    }

    static std::vector<std::vector<float>> process (juce::AudioPluginInstance& p, std::vector<std::vector<float>> io,
                                                    int blockSize)
    {
        const int total = (int) io[0].size();
        juce::MidiBuffer midi;
        for (int start = 0; start < total; start += blockSize)
        {
            const int n = juce::jmin (blockSize, total - start);
            float* pointers[2] = { io[0].data() + start, io.size() > 1 ? io[1].data() + start : nullptr };
            juce::AudioBuffer<float> buffer (pointers, (int) io.size(), n);
            p.processBlock (buffer, midi);
        }
        return io;
    }
};

//============================================================================== oversampling
using HostedOversampling = HostedPedalTest;

constexpr int expectedLatency[] = { 0, 3, 4, 4, 5 };

// Power off: an impulse comes out exactly as late as the host was told (VST2 hosts on this
// platform hear of a changed latency only when they load the plug-in, so only the default
// factor is compared there).
TEST_P (HostedOversampling, PowerOffOutputIsDelayedByTheReportedLatency)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (48000.0, 512); // a VST3 host asks for the latency when it activates
    const int defaultLatency = p->getLatencySamples();
    EXPECT_EQ (defaultLatency, GetParam().code == "QZ04" ? 3 : 4);

    for (int exponent = 0; exponent <= 4; ++exponent)
    {
        set (*p, "Oversampling", (float) exponent / 4.0f);
        set (*p, "Power", 0.0f);
        // A VST3 host hears of the new latency from the plug-in, which rebuilds on its own
        // message thread: waited for, however long that thread takes to get to it.
        if (GetParam().isVst3())
        {
            EXPECT_TRUE (QN::Test::pumpUntil ([&] { return p->getLatencySamples() == expectedLatency[exponent]; }))
                << (1 << exponent) << "x: the host was not told";
        }
        // Then it stops and prepares the plug-in again, as hosts do on a latency change; a
        // rebuild still handed over (VST2 tells the host nothing) is finished inside these calls.
        p->releaseResources();
        p->prepareToPlay (48000.0, 512);
        const int told = p->getLatencySamples();
        if (GetParam().isVst3())
        {
            EXPECT_EQ (told, expectedLatency[exponent]) << (1 << exponent) << "x";
        }

        // The host hands the plug-in its parameter changes with the next block: silence
        // first, so that the 10 ms Power fade is over when the impulse comes.
        const int impulseAt = 1024;
        std::vector<std::vector<float>> impulse (2, std::vector<float> (2048, 0.0f));
        impulse[0][impulseAt] = impulse[1][impulseAt] = 1.0f;
        const auto out = process (*p, impulse, 512);
        for (int c = 0; c < 2; ++c)
        {
            const auto peak = std::max_element (out[(size_t) c].begin(), out[(size_t) c].end());
            EXPECT_EQ (peak - out[(size_t) c].begin(), impulseAt + expectedLatency[exponent]) << (1 << exponent) << "x";
            EXPECT_EQ (*peak, 1.0f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Pedals, HostedOversampling, ::testing::ValuesIn (rowsFor ({ "QZ01", "QZ02", "QZ04" })));

//============================================================================== mono in, stereo out
using HostedMonoToStereo = HostedPedalTest;

TEST_P (HostedMonoToStereo, BothOutputsCarryTheMonoInput)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (p->setBusesLayout (layout));
    p->prepareToPlay (48000.0, 512);

    for (float power : { 1.0f, 0.0f })
    {
        set (*p, "Power", power);
        std::vector<std::vector<float>> io (2, std::vector<float> (9600, 0.0f));
        for (size_t i = 0; i < io[0].size(); ++i)
            io[0][i] = 0.4f * (float) std::sin (0.05 * (double) i);
        const auto out = process (*p, io, 512);
        double right = 0.0;
        for (size_t i = 4800; i < out[1].size(); ++i)
            right += std::abs (out[1][i]);
        EXPECT_GT (right / 4800.0, 0.01) << "Power " << power << ": the right output is silent";
    }
}

INSTANTIATE_TEST_SUITE_P (Pedals, HostedMonoToStereo, ::testing::ValuesIn (readTable()));

//============================================================================== tempo
using HostedTempo = HostedPedalTest;

// Tremolo at full depth, Speed synchronised to "1/4": one swing per beat of the host's tempo.
TEST_P (HostedTempo, SynchronisedSpeedFollowsThePlayHead)
{
    if (GetParam().code != "QZ07")
        GTEST_SKIP() << "the tremolo's swing";
    for (double bpm : { 120.0, 90.0 })
    {
        auto p = load();
        ASSERT_NE (p, nullptr);
        FakePlayHead head;
        head.bpm = bpm;
        p->setPlayHead (&head);
        set (*p, "Mode", 0.0f);
        set (*p, "Depth", 1.0f);
        set (*p, "Sync", 1.0f);
        set (*p, "Speed", 8.0f / 15.0f); // "1/4"
        p->prepareToPlay (48000.0, 512);
        std::vector<std::vector<float>> io (2, std::vector<float> (48000 * 4, 0.5f));
        const auto out = process (*p, io, 512);
        std::vector<double> crossings;
        for (size_t i = 1; i < out[0].size(); ++i)
            if (out[0][i - 1] < 0.5f && out[0][i] >= 0.5f)
                crossings.push_back ((double) i);
        ASSERT_GE (crossings.size(), 3u);
        const double hz = (double) (crossings.size() - 1) * 48000.0 / (crossings.back() - crossings.front());
        EXPECT_NEAR (hz, bpm / 60.0, 0.01) << bpm << " bpm";
        p->setPlayHead (nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P (Pedals, HostedTempo, ::testing::ValuesIn (rowsFor ({ "QZ07", "QZ08" })));

// Delay synchronised to "1/4": the echo of an impulse moves with the host's tempo (the line
// itself sets how far behind the note value the echo sounds; both tempos share that).
TEST_P (HostedTempo, SynchronisedDelayTimeFollowsThePlayHead)
{
    std::vector<double> echoSeconds;
    if (GetParam().code != "QZ08")
        GTEST_SKIP() << "the delay's echo";
    for (double bpm : { 120.0, 90.0 })
    {
        auto p = load();
        ASSERT_NE (p, nullptr);
        FakePlayHead head;
        head.bpm = bpm;
        p->setPlayHead (&head);
        set (*p, "Mode", 0.0f);
        set (*p, "Repeat", 0.0f);
        set (*p, "Mix", 1.0f);
        set (*p, "Sync", 1.0f);
        set (*p, "Time 1", 9.0f / 14.0f); // "1/4"
        p->prepareToPlay (48000.0, 512);
        const int impulseAt = 4800; // the parameter changes reach the plug-in with the first blocks
        std::vector<std::vector<float>> io (2, std::vector<float> (48000 * 2, 0.0f));
        io[0][(size_t) impulseAt] = io[1][(size_t) impulseAt] = 1.0f;
        const auto out = process (*p, io, 512);
        const auto echo = std::max_element (out[0].begin() + impulseAt + 100, out[0].end());
        echoSeconds.push_back ((double) (echo - out[0].begin() - impulseAt) / 48000.0);
        p->setPlayHead (nullptr);
    }
    ASSERT_EQ (echoSeconds.size(), 2u);
    EXPECT_GT (echoSeconds[0], 0.4);
    EXPECT_NEAR (echoSeconds[0] / echoSeconds[1], 90.0 / 120.0, 0.005);
}

//============================================================================== tail
using HostedTail = HostedPedalTest;

TEST_P (HostedTail, DelayTellsTheHostItsEchoesRingOn)
{
    if (! GetParam().isVst3())
        GTEST_SKIP() << "the VST2 headers of this platform carry no tail request";
    auto p = load();
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (48000.0, 512);
    EXPECT_GT (p->getTailLengthSeconds(), 1.0);
}

INSTANTIATE_TEST_SUITE_P (Pedals, HostedTail, ::testing::ValuesIn (rowsFor ({ "QZ08" })));
} // namespace
