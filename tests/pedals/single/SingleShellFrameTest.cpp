// The processor frame of the eight single-pedal plug-ins: channel configurations and
// buses, parameters as the host sees them, the host chunk, the audio frame (mono spread,
// Power crossfade, bypass) and its allocation-free audio thread.
#include "single/SingleShellFixture.h"
#include "tests/support/AllocationCounter.h"

#include <cmath>

using namespace SingleTest;

namespace
{
using FrameTest = ShellTestWithParam<Product>;

TEST_P (FrameTest, OffersStereoMonoAndMonoToStereoOnly)
{
    auto p = GetParam().create();
    ASSERT_EQ (p->getBusCount (true), 1);
    ASSERT_EQ (p->getBusCount (false), 1);
    EXPECT_EQ (p->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p->getMainBusNumOutputChannels(), 2);

    struct Case { int in, out; bool accepted; };
    for (auto c : { Case { 1, 1, true }, Case { 1, 2, true }, Case { 2, 2, true }, Case { 2, 1, false } })
        EXPECT_EQ (p->checkBusesLayoutSupported (layout (c.in, c.out)), c.accepted) << c.in << " in / " << c.out << " out";

    // A refused request leaves the layout as it was.
    ASSERT_TRUE (setLayout (*p, 1, 2));
    EXPECT_FALSE (setLayout (*p, 2, 1));
    EXPECT_EQ (p->getMainBusNumInputChannels(), 1);
    EXPECT_EQ (p->getMainBusNumOutputChannels(), 2);
}

TEST_P (FrameTest, PowerFirstOversamplingLastAndChunkParts)
{
    const auto& product = GetParam();
    auto p = product.create();
    auto& params = p->getParameters();
    ASSERT_GE (params.size(), 2);
    auto* power = p->parameterList.getParameter (0);
    EXPECT_EQ (power->getParameterID(), "ctl0");
    EXPECT_EQ (power->getName (32), "Power");
    EXPECT_FLOAT_EQ (power->getValue(), 1.0f);

    auto* last = p->parameterList.getParameter (p->parameterList.size() - 1);
    if (product.ovspDefault >= 0)
    {
        EXPECT_EQ (last->getParameterID(), "ovsp");
        EXPECT_EQ (last->getName (32), "Oversampling");
        EXPECT_EQ (juce::roundToInt (last->getPlainValue()), product.ovspDefault);
        EXPECT_EQ (last->isAutomatable(), product.ovspAutomatable);
        EXPECT_EQ (last->getText (last->getValue(), 8), product.ovspDefault == 2 ? "4x" : "2x");
        ASSERT_NE (p->getOwnOversampling(), nullptr);
        EXPECT_EQ (p->getOwnOversampling()->getFactor(), 1 << product.ovspDefault);
    }
    else
    {
        EXPECT_EQ (p->parameterList.findParameterByCode ("ovsp"), nullptr);
        EXPECT_EQ (p->getLatencySamples(), 0);
    }

    // The chunk: workspace, parameters, then the preset manager's part.
    auto xml = p->createStateXml();
    ASSERT_NE (xml, nullptr);
    juce::StringArray children;
    for (auto* child : xml->getChildIterator())
        children.add (child->getTagName());
    EXPECT_EQ (children.joinIntoString (","), "workspace,parameters,preset");
}

TEST_P (FrameTest, NoDspIsBuiltBeforeTheHostGivesARate)
{
    auto p = GetParam().create();
    EXPECT_FALSE (p->isDspReady());
    p->prepareToPlay (0.0, 512);
    EXPECT_FALSE (p->isDspReady());
    prepare (*p, 48000.0, 512);
    EXPECT_TRUE (p->isDspReady());
}

// Mono in, stereo out: the left input feeds both processed channels; the right buffer
// channel (undefined in a host) never reaches the output, with Power on, off or bypassed.
TEST_P (FrameTest, MonoInputReachesBothOutputs)
{
    const auto& product = GetParam();
    for (double rate : { 44100.0, 96000.0 })
        for (int blockSize : { 64, 1500 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, blocks of " << blockSize);
            const auto input = noise (1, 6000, 0.3f, 7);
            auto probe = product.create();
            prepare (*probe, rate, blockSize);
            const int latency = probe->getLatencySamples();

            auto runWithSpare = [&] (float spare, bool powerOn, bool bypassed) {
                auto p = product.create();
                EXPECT_TRUE (setLayout (*p, 1, 2));
                setPlain (*p, "ctl0", powerOn ? 1.0f : 0.0f);
                prepare (*p, rate, blockSize);
                return run (*p, hostBuffer (input, 2, spare), blockSize, bypassed);
            };

            const auto spread = runWithSpare (0.0f, true, false);
            EXPECT_EQ (runWithSpare (0.77f, true, false), spread) << "the right buffer channel leaked into the output";

            for (bool bypassed : { false, true })
            {
                const auto dry = runWithSpare (0.77f, bypassed, bypassed); // Power off, or bypassed with Power on
                for (int c = 0; c < 2; ++c)
                    for (size_t i = 0; i < input[0].size(); ++i)
                    {
                        const float expected = (int) i >= latency ? input[0][i - (size_t) latency] : 0.0f;
                        if (dry[(size_t) c][i] != expected)
                        {
                            ADD_FAILURE() << (bypassed ? "bypass" : "Power off") << ": channel " << c << " sample " << i
                                          << " is " << dry[(size_t) c][i] << ", expected the input " << expected;
                            break;
                        }
                    }
            }
        }
}

// Power fades over 10 ms at the current rate: after the fade the output is exactly the
// input (delayed by the reported latency), before it the processed signal.
TEST_P (FrameTest, PowerCrossfadeLastsTenMilliseconds)
{
    const auto& product = GetParam();
    for (double rate : { 44100.0, 48000.0, 192000.0 })
        for (auto io : { std::pair { 2, 2 }, std::pair { 1, 1 } })
            for (int blockSize : { 1, 100, 2500 })
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, " << io.first << "/" << io.second << ", blocks of " << blockSize);
                auto p = product.create();
                ASSERT_TRUE (setLayout (*p, io.first, io.second));
                // Settings that make every pedal's processed signal differ from its input soon.
                setPlainIfPresent (*p, "Mix", 10.0f);
                setPlainIfPresent (*p, "Time 1", 0.0f);
                setPlainIfPresent (*p, "Time 2", 0.0f);
                setPlainIfPresent (*p, "Process", 10.0f);
                prepare (*p, rate, blockSize);
                const int latency = p->getLatencySamples();
                const auto input = noise (io.second, (int) (rate * 0.1), 0.5f, 3);

                // Processed for a while, then Power off, then the fade.
                auto warm = run (*p, input, blockSize);
                setPlain (*p, "ctl0", 0.0f);
                const auto faded = run (*p, input, blockSize);
                const size_t fade = (size_t) (rate * 10.0 / 1000.0);

                bool differsDuringFade = false;
                for (size_t c = 0; c < input.size(); ++c)
                {
                    for (size_t i = fade; i < faded[c].size(); ++i)
                    {
                        const float dry = input[c][(i + input[c].size() - (size_t) latency) % input[c].size()];
                        ASSERT_EQ (faded[c][i], dry) << "channel " << c << " sample " << i;
                    }
                    for (size_t i = (size_t) latency; i < fade / 2; ++i)
                        differsDuringFade |= faded[c][i] != input[c][i - (size_t) latency];
                }
                EXPECT_TRUE (differsDuringFade) << "Power off was not a fade from the processed signal";
            }
}

TEST_P (FrameTest, AudioThreadNeverAllocates)
{
    const auto& product = GetParam();
    for (auto io : { std::pair { 2, 2 }, std::pair { 1, 1 }, std::pair { 1, 2 } })
    {
        auto p = product.create();
        ASSERT_TRUE (setLayout (*p, io.first, io.second));
        prepare (*p, 48000.0, 4096);
        auto input = noise (io.second, 4096, 0.5f);
        float* pointers[2] = { input[0].data(), io.second > 1 ? input[1].data() : nullptr };
        juce::AudioBuffer<float> buffer (pointers, io.second, 4096);
        juce::MidiBuffer midi;
        p->processBlock (buffer, midi); // first use of this thread's scratch arena

        auto countAllocations = [&] {
            QN::Test::AllocationCounter::Scope scope;
            p->processBlock (buffer, midi);
            p->processBlockBypassed (buffer, midi);
            return scope.allocations();
        };
        EXPECT_EQ (countAllocations(), 0u) << io.first << " in / " << io.second << " out";
        // A Power fade (the reaction publishes its record on the setting thread).
        p->parameterList.getParameter (0)->setValue (0.0f);
        EXPECT_EQ (countAllocations(), 0u) << io.first << " in / " << io.second << " out, fading";
    }
}

INSTANTIATE_TEST_SUITE_P (Products, FrameTest, ::testing::ValuesIn (products()),
                          [] (const auto& info) { return info.param.code; });
} // namespace
