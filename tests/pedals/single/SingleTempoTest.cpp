// The tempo of the synchronised pedals as plug-ins: the host's play head, or in the
// standalone application the pushed tempo; and the delay's tail for the host.
#include "single/SingleShellFixture.h"

#include <cmath>

using namespace SingleTest;

namespace
{
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm > 0.0)
            info.setBpm (bpm);
        return info;
    }
    double bpm = 120.0;
};

/** Tremolo at full depth on a constant input, Speed synchronised to "1/4" (one cycle per
    beat): the rate of the output's swing, measured from its upward crossings of the input. */
double measuredRateHz (Qz07AudioProcessor& p, FakePlayHead& head, double rate, int blockSize)
{
    p.setPlayHead (&head);
    EXPECT_TRUE (setLayout (p, 1, 1));
    setPlain (p, "Mode", 0.0f);
    setPlain (p, "Depth", 10.0f);
    setPlain (p, "Sync", 1.0f);
    setPlain (p, "Speed", 8.0f); // "1/4"
    prepare (p, rate, blockSize);
    const auto out = run (p, Channels { std::vector<float> ((size_t) (rate * 4.0), 0.5f) }, blockSize)[0];

    std::vector<double> crossings;
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i - 1] < 0.5f && out[i] >= 0.5f)
            crossings.push_back ((double) i);
    if (crossings.size() < 3)
        return 0.0;
    return (double) (crossings.size() - 1) * rate / (crossings.back() - crossings.front());
}

using TempoTest = ShellTest;

TEST_F (TempoTest, SynchronisedRateFollowsTheHostPlayHead)
{
    struct Case { double bpm; double hz; };
    for (double rate : { 44100.0, 48000.0 })
        for (int blockSize : { 64, 4096 })
            for (auto c : { Case { 120.0, 2.0 }, Case { 90.0, 1.5 } })
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, blocks of " << blockSize << ", " << c.bpm << " bpm");
                Qz07AudioProcessor p (false);
                FakePlayHead head;
                head.bpm = c.bpm;
                EXPECT_NEAR (measuredRateHz (p, head, rate, blockSize), c.hz, 0.01);
                EXPECT_EQ (p.currentBpm.load(), c.bpm);
            }
}

TEST_F (TempoTest, StandaloneRunsAtThePushedTempoWhateverThePlayHeadSays)
{
    FakePlayHead head;
    head.bpm = 90.0;
    {
        Qz07AudioProcessor p (true);
        EXPECT_NEAR (measuredRateHz (p, head, 48000.0, 512), 2.0, 0.01) << "120 bpm until a tempo is pushed";
    }
    {
        Qz07AudioProcessor p (true);
        p.setPushedBpm (150.0);
        EXPECT_NEAR (measuredRateHz (p, head, 48000.0, 512), 2.5, 0.01);
    }
    {
        // A play head without a tempo leaves the stored tempo alone.
        Qz07AudioProcessor p (false);
        head.bpm = 0.0;
        EXPECT_NEAR (measuredRateHz (p, head, 48000.0, 512), 2.0, 0.01);
    }
}

// The delay's echoes ring on after the input stops: the host is told for how long.
TEST_F (TempoTest, DelayReportsATailLongEnoughForItsEchoes)
{
    Qz08AudioProcessor p (false);
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0) << "no rate yet";
    prepare (p, 48000.0, 512);

    // Defaults: Time 2 (6.5) is the longer time, (0.65 x 1455 + 45) ms; Repeat 5 feeds back
    // 0.25, so the echoes need ln(0.001) / ln(0.25) repeats to fall by 60 dB.
    const double longest = (0.65 * 1455.0 + 45.0) * 0.001;
    const double expected = longest * (1.0 + std::log (0.001) / std::log (0.25));
    EXPECT_NEAR (p.getTailLengthSeconds(), expected, 0.01);

    // Measured: an impulse's echoes are more than 60 dB down after the reported tail.
    setPlain (p, "Mode", 0.0f);
    ASSERT_TRUE (setLayout (p, 1, 1));
    prepare (p, 48000.0, 512);
    const int tail = p.getTailLengthSamples();
    Channels impulse { std::vector<float> ((size_t) tail + 48000, 0.0f) };
    impulse[0][0] = 1.0f;
    const auto out = run (p, impulse, 512)[0];
    float firstEcho = 0.0f, afterTail = 0.0f;
    for (size_t i = 1; i < out.size(); ++i)
    {
        auto& peak = i < (size_t) tail ? firstEcho : afterTail;
        peak = std::max (peak, std::abs (out[i]));
    }
    EXPECT_LT (afterTail, firstEcho * 0.001f);

    setPlain (p, "Repeat", 10.0f); // feedback 1: the echoes never end
    EXPECT_NEAR (p.getTailLengthSeconds(), 60.0, 0.001);
    setPlain (p, "Mix", 0.0f);
    EXPECT_EQ (p.getTailLengthSamples(), 0);
}
} // namespace
