// The own oversampling of the fuzz, overdrive and optical compressor plug-ins: the latency
// the host is told per factor, against the delay the output really has; factor changes
// from other threads; layout changes; and the host chunk of every plug-in.
#include "single/SingleShellFixture.h"

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

using namespace SingleTest;

namespace
{
/** Latency in samples of JUCE 7.0.5's polyphase IIR half-band stages at standard quality,
    rounded up, for "1x" .. "16x". */
constexpr int expectedLatency[] = { 0, 3, 4, 4, 5 };

using OversamplingTest = ShellTestWithParam<Product>;

struct LatencyCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++changes;
    }
    int changes = 0;
};

void setFactorExponent (PedalProcessor& p, int exponent)
{
    setPlain (p, "ovsp", (float) exponent);
}

/** Phase of x at frequency f over [start, end) (one DFT bin). */
double phaseAt (const std::vector<float>& x, double f, double rate, size_t start)
{
    double re = 0.0, im = 0.0;
    for (size_t i = start; i < x.size(); ++i)
    {
        const double w = juce::MathConstants<double>::twoPi * f * (double) i / rate;
        re += x[i] * std::cos (w);
        im -= x[i] * std::sin (w);
    }
    return std::atan2 (im, re);
}

TEST_P (OversamplingTest, HostIsToldTheLatencyOfEveryFactor)
{
    auto p = GetParam().create();
    EXPECT_EQ (p->getLatencySamples(), expectedLatency[GetParam().ovspDefault]) << "a new instance";

    LatencyCounter counter;
    p->addListener (&counter);
    for (int exponent : { 0, 1, 2, 3, 4, 2 })
    {
        const int before = counter.changes;
        const int previousLatency = p->getLatencySamples();
        setFactorExponent (*p, exponent);
        EXPECT_EQ (p->getOwnOversampling()->getFactor(), 1 << exponent);
        EXPECT_EQ (p->getLatencySamples(), expectedLatency[exponent]) << (1 << exponent) << "x";
        EXPECT_EQ (counter.changes - before, previousLatency != expectedLatency[exponent] ? 1 : 0);
        prepare (*p, 48000.0, 512);
        EXPECT_EQ (p->getLatencySamples(), expectedLatency[exponent]) << (1 << exponent) << "x, prepared";
    }

    // Choosing the factor in use changes nothing.
    const int before = counter.changes;
    setFactorExponent (*p, 2);
    EXPECT_EQ (counter.changes, before);
    p->removeListener (&counter);
}

// An impulse comes out with Power off exactly `latency` samples later, and the processed
// signal's delay (its phase against the same pedal at 1x) rounds up to the same number.
TEST_P (OversamplingTest, OutputIsDelayedByTheReportedLatency)
{
    const auto& product = GetParam();
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int blockSize : { 32, 1024, 3000 })
            for (int exponent = 0; exponent <= 4; ++exponent)
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, blocks of " << blockSize << ", " << (1 << exponent) << "x");
                auto p = product.create();
                setFactorExponent (*p, exponent);
                setPlain (*p, "ctl0", 0.0f);
                prepare (*p, rate, blockSize);
                const int latency = p->getLatencySamples();

                Channels impulse (2, std::vector<float> (64, 0.0f));
                impulse[0][0] = impulse[1][0] = 1.0f;
                const auto out = run (*p, impulse, blockSize);
                for (int c = 0; c < 2; ++c)
                {
                    const auto peak = std::max_element (out[(size_t) c].begin(), out[(size_t) c].end());
                    EXPECT_EQ (peak - out[(size_t) c].begin(), latency);
                    EXPECT_EQ (*peak, 1.0f);
                }
            }
}

// The up- and down-sampling alone (the pedal's stages replaced by nothing): the delay of a
// low tone, against the plug-in at 1x, rounds up to the reported latency.
TEST_P (OversamplingTest, RaisedRatePathIsDelayedByTheReportedLatency)
{
    const double rate = 48000.0, f = 187.5;
    const size_t length = 12000, settle = 4800;
    std::vector<double> sine (length);
    for (size_t i = 0; i < length; ++i)
        sine[i] = 0.5 * std::sin (juce::MathConstants<double>::twoPi * f * (double) i / rate);

    for (int exponent = 0; exponent <= 4; ++exponent)
    {
        auto p = GetParam().create();
        setFactorExponent (*p, exponent);
        prepare (*p, rate, 1024);
        auto* os = p->getOwnOversampling();
        std::vector<float> out (length);
        for (size_t start = 0; start < length; start += 1000)
        {
            const size_t n = std::min<size_t> (1000, length - start);
            std::vector<double> block (sine.begin() + (long) start, sine.begin() + (long) (start + n));
            double* channels[1] = { block.data() };
            os->process (channels, 1, n, [] (double* const*, std::size_t) {});
            for (size_t i = 0; i < n; ++i)
                out[start + i] = (float) block[i];
        }
        std::vector<float> in (sine.begin(), sine.end());
        double lag = phaseAt (in, f, rate, settle) - phaseAt (out, f, rate, settle);
        lag = std::remainder (lag, juce::MathConstants<double>::twoPi);
        const double delay = lag * rate / (juce::MathConstants<double>::twoPi * f);
        const int latency = p->getLatencySamples();
        EXPECT_GT (delay, latency - 1.0) << (1 << exponent) << "x";
        EXPECT_LE (delay, latency + 0.01) << (1 << exponent) << "x";
    }
}

// A factor set off the message thread (host automation on the audio thread) is rebuilt by
// the message thread, never by the thread that set it.
TEST_P (OversamplingTest, FactorChangesOffTheMessageThreadAreRebuiltOnIt)
{
    auto p = GetParam().create();
    prepare (*p, 48000.0, 512);
    const int exponent = GetParam().ovspDefault == 4 ? 0 : 4;
    auto* ovsp = p->parameterList.findParameterByCode ("ovsp");
    std::thread other ([&] { ovsp->setValue ((float) exponent / 4.0f); });
    other.join();
    EXPECT_EQ (p->getOwnOversampling()->getFactor(), 1 << GetParam().ovspDefault) << "rebuilt on the setting thread";

    EXPECT_TRUE (QN::Test::pumpUntil ([&] { return p->getOwnOversampling()->getFactor() == 1 << exponent; }));
    EXPECT_EQ (p->getLatencySamples(), expectedLatency[exponent]);
    EXPECT_FALSE (p->isSuspended());
}

// The host's one thread processes, automates the factor inside its blocks (handed to the
// message thread), resets, releases, changes the layout and prepares again, while the
// message thread runs the rebuilds handed to it: one exclusion keeps them apart, so neither
// meets an oversampler or DSP object the other is replacing (AddressSanitizer: freed by the
// rebuild, used by the reset; ThreadSanitizer: the same pair), and the host never finds the
// processor left suspended or telling a latency of another factor after its own calls.
TEST_P (OversamplingTest, FactorRebuildsOnTheMessageThreadNeverOverlapTheHostsCalls)
{
    auto p = GetParam().create();
    prepare (*p, 48000.0, 256);
    std::atomic<bool> done { false };
    std::atomic<int> wrong { 0 };

    std::thread host ([&] {
        std::mt19937 random (11);
        auto* ovsp = p->parameterList.findParameterByCode ("ovsp");
        juce::MidiBuffer midi;
        const double rates[] = { 44100.0, 48000.0, 96000.0 };
        const int layouts[][2] = { { 2, 2 }, { 1, 1 }, { 1, 2 } };
        for (int round = 0; round < 120; ++round)
        {
            for (int b = 0; b < 3; ++b)
            {
                auto block = noise (2, 256, 0.5f, (unsigned) round);
                float* pointers[2] = { block[0].data(), block[1].data() };
                juce::AudioBuffer<float> buffer (pointers, p->getTotalNumOutputChannels(), 256);
                {
                    // As a format wrapper calls it: under the callback lock, silent while suspended.
                    const juce::ScopedLock sl (p->getCallbackLock());
                    if (! p->isSuspended())
                        p->processBlock (buffer, midi);
                }
                ovsp->setValue ((float) (random() % 5) / 4.0f); // automation inside the block
            }
            if (random() % 2 == 0)
                std::this_thread::yield();
            p->reset();
            p->releaseResources();
            if (p->getLatencySamples() != expectedLatency[juce::roundToInt (std::log2 ((double) p->getOwnOversampling()->getFactor()))])
                ++wrong;
            const auto& l = layouts[random() % 3];
            setLayout (*p, l[0], l[1]);
            prepare (*p, rates[random() % 3], 256);
            if (p->isSuspended())
                ++wrong;
        }
        done = true;
    });
    while (! done.load())
        QN::Test::pumpMessages (1);
    host.join();
    QN::Test::pumpMessages (20);
    EXPECT_EQ (wrong.load(), 0);
    EXPECT_FALSE (p->isSuspended());
    const int exponent = juce::roundToInt (p->parameterList.findParameterByCode ("ovsp")->getPlainValue());
    EXPECT_EQ (p->getOwnOversampling()->getFactor(), 1 << exponent);
    EXPECT_EQ (p->getLatencySamples(), expectedLatency[exponent]);
}

TEST_P (OversamplingTest, LayoutChangeRebuildsForTheOutputChannels)
{
    auto p = GetParam().create();
    prepare (*p, 44100.0, 256);
    ASSERT_TRUE (setLayout (*p, 1, 1));
    EXPECT_FALSE (p->isSuspended());
    auto mono = run (*p, noise (1, 3000, 0.5f), 256);
    for (float v : mono[0])
        ASSERT_TRUE (std::isfinite (v));
    ASSERT_TRUE (setLayout (*p, 2, 2));
    auto stereo = run (*p, noise (2, 3000, 0.5f), 256);
    EXPECT_NE (stereo[0], stereo[1]);
    EXPECT_EQ (p->getLatencySamples(), expectedLatency[GetParam().ovspDefault]);
}

INSTANTIATE_TEST_SUITE_P (Products, OversamplingTest, ::testing::ValuesIn (oversamplingProducts()),
                          [] (const auto& info) { return info.param.code; });

//============================================================================== host chunk
using StateTest = ShellTestWithParam<Product>;

// Every parameter (the global Power and "ovsp" too) comes back in a fresh instance; a new
// factor is built there and reported.
TEST_P (StateTest, ChunkRoundTripsIntoAFreshInstance)
{
    const auto& product = GetParam();
    auto p = product.create();
    for (int i = 0; i < p->parameterList.size(); ++i)
    {
        auto* parameter = p->parameterList.getParameter (i);
        const auto steps = parameter->getNumSteps();
        parameter->setValue (steps <= 16 ? (float) ((i * 7 + 3) % steps) / (float) (steps - 1)
                                         : std::fmod (0.13f + 0.29f * (float) i, 1.0f));
    }
    juce::MemoryBlock chunk;
    p->getStateInformation (chunk);

    auto fresh = product.create();
    fresh->setStateInformation (chunk.getData(), (int) chunk.getSize());
    for (int i = 0; i < p->parameterList.size(); ++i)
        EXPECT_NEAR (fresh->parameterList.getParameter (i)->getValue(), p->parameterList.getParameter (i)->getValue(), 1.0e-6f)
            << p->parameterList.getParameter (i)->getName (32);
    if (product.ovspDefault >= 0)
    {
        EXPECT_EQ (fresh->getOwnOversampling()->getFactor(), p->getOwnOversampling()->getFactor());
        EXPECT_EQ (fresh->getLatencySamples(), p->getLatencySamples());
    }

    juce::MemoryBlock again;
    fresh->getStateInformation (again);
    EXPECT_EQ (again, chunk);
}

INSTANTIATE_TEST_SUITE_P (Products, StateTest, ::testing::ValuesIn (products()),
                          [] (const auto& info) { return info.param.code; });
} // namespace
