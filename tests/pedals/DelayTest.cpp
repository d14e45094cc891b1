// The delay pedal on the frame: its table, Mix 0 exactly dry, echo arrival through the
// processor (free and synchronised), the Mono mode routing and the bounded feedback.
#include "TempoPedalSupport.h"
#include "support/PedalTestSupport.h"

#include "pedals/QZ08/Qz08AudioProcessor.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>

#include <cmath>

using namespace PedalTest;
using Kind = ExpectedParameter::Kind;

namespace
{
std::unique_ptr<PedalProcessor> createDelay() { return std::make_unique<Qz08AudioProcessor> (false); }

const Registration registration { { "QZ08", createDelay, {
    { "ctl0", "Power", Kind::onOff, 1.0f, "Effect bypass", true },
    { "ctl1", "Mode", Kind::choice, 1.0f, "Toggle between mono or stereo delay" },
    { "ctl6", "Sync", Kind::onOff, 0.0f, "Sync time 1 and 2 to the host tempo" },
    { "ctl2", "Time 1", Kind::knob, 4.5f, "Delay time (left channel only in Stereo mode)" },
    { "ctl3", "Time 2", Kind::knob, 6.5f, "Right channel delay time in Stereo mode" },
    { "ctl4", "Repeat", Kind::knob, 5.0f, "Feedback amount" },
    { "ctl5", "Mix", Kind::knob, 5.0f, "Mix between dry input and delay" },
} } };

/** Index of the first sample above a tenth of the channel's peak after `from`. */
size_t onset (const std::vector<float>& x, size_t from)
{
    float peak = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        peak = std::max (peak, std::abs (x[i]));
    for (size_t i = from; i < x.size(); ++i)
        if (std::abs (x[i]) > 0.1f * peak)
            return i;
    return x.size();
}

Channels impulse (double fs, double seconds)
{
    Channels in (2, std::vector<float> ((size_t) (fs * seconds), 0.0f));
    in[0][0] = in[1][0] = 1.0f;
    return in;
}
} // namespace

TEST (Delay, MixZeroIsExactlyDry)
{
    Qz08AudioProcessor pedal (false);
    setParameter (pedal, "Mix", 0.0f);
    setParameter (pedal, "Repeat", 10.0f);
    prepare (pedal, 48000.0, 512);
    const auto input = noise (2, 48000, 0.5f, 4);
    const auto out = run (pedal, input, 512);
    EXPECT_EQ (maxDifference (out[0], input[0]), 0.0);
    EXPECT_EQ (maxDifference (out[1], input[1]), 0.0);
}

TEST (Delay, EchoArrivesAfterOnePointOneTwoFiveTimesTheFreeTime)
{
    // Time 1 at 4.5 is 699.75 ms (echo at 787 ms), Time 2 at 6.5 is 990.75 ms (1.115 s).
    for (const double fs : { 44100.0, 48000.0 })
    {
        Qz08AudioProcessor pedal (false);
        setParameter (pedal, "Repeat", 0.0f);
        setParameter (pedal, "Mix", 10.0f);
        prepare (pedal, fs, 512);
        // A fresh line starts at speed 1 and glides to its time over 10 ms: let it get there.
        run (pedal, Channels (2, std::vector<float> (1024, 0.0f)), 512);
        pedal.reset();
        const auto out = run (pedal, impulse (fs, 1.3), 512);
        EXPECT_NEAR ((double) onset (out[0], 10) / fs, 1.125 * 0.69975, 0.001) << fs;
        EXPECT_NEAR ((double) onset (out[1], 10) / fs, 1.125 * 0.99075, 0.001) << fs;
    }
}

TEST (Delay, SynchronisedTimesFollowTheHostTempo)
{
    // At 120 bpm "1/8D" (index 7) is 0.375 s and "1/4D" (index 10) 0.75 s: echoes at about
    // 0.42 s and 0.84 s. At 90 bpm the same notes take 4/3 as long.
    const double fs = 48000.0;
    for (const double bpm : { 120.0, 90.0 })
    {
        Qz08AudioProcessor pedal (false);
        FakePlayHead head;
        head.bpm = bpm;
        pedal.setPlayHead (&head);
        setParameter (pedal, "Sync", 1.0f);
        EXPECT_EQ (pedal.parameterList.findParameterByName ("Time 1")->getDefaultPlainValue(), 7.0f);
        EXPECT_EQ (pedal.parameterList.findParameterByName ("Time 2")->getDefaultPlainValue(), 10.0f);
        setParameter (pedal, "Time 1", 7.0f);
        setParameter (pedal, "Time 2", 10.0f);
        setParameter (pedal, "Repeat", 0.0f);
        setParameter (pedal, "Mix", 10.0f);
        prepare (pedal, fs, 512);
        // The first sub-block takes the tempo; let the speed ramps settle before the impulse.
        run (pedal, Channels (2, std::vector<float> (1024, 0.0f)), 512);
        pedal.reset();
        const auto out = run (pedal, impulse (fs, 1.3), 512);
        const double scale = 120.0 / bpm;
        EXPECT_NEAR ((double) onset (out[0], 10) / fs, 0.421875 * scale, 0.001) << bpm;
        EXPECT_NEAR ((double) onset (out[1], 10) / fs, 0.84375 * scale, 0.001) << bpm;
    }
}

TEST (Delay, SwitchingSyncRetimesTheEchoesWhateverTheTimePosition)
{
    // Time 1 at position 0 and Time 2 at 0.5 keep their stored values across the switch
    // (0 is 0 in both ranges; 0.5 is 5.0 free and note 7 synchronised), and the echoes must
    // still move. Free time (v * 1455 + 45) ms; synchronised "1/64" is 1/16 beat and
    // "1/8D" 3/4 beat, at 120 bpm 31.25 ms and 375 ms; echoes at 1.125 times the time.
    const double fs = 48000.0;
    const double freeOne = 0.045, freeTwo = 0.5 * 1.455 + 0.045;
    const double syncedOne = 0.0625 * 0.5, syncedTwo = 0.75 * 0.5;

    Qz08AudioProcessor pedal (false);
    FakePlayHead head;
    head.bpm = 120.0;
    pedal.setPlayHead (&head);
    setParameter (pedal, "Time 1", 0.0f);
    setParameter (pedal, "Time 2", 5.0f);
    setParameter (pedal, "Repeat", 0.0f);
    setParameter (pedal, "Mix", 10.0f);
    prepare (pedal, fs, 512);

    auto echoes = [&] {
        // Let the line glide to its new time, then send one impulse.
        run (pedal, Channels (2, std::vector<float> (24000, 0.0f)), 512);
        pedal.reset();
        const auto out = run (pedal, impulse (fs, 1.0), 512);
        return std::pair<double, double> { (double) onset (out[0], 10) / fs, (double) onset (out[1], 10) / fs };
    };

    auto [left, right] = echoes();
    EXPECT_NEAR (left, 1.125 * freeOne, 0.001);
    EXPECT_NEAR (right, 1.125 * freeTwo, 0.001);

    setParameter (pedal, "Sync", 1.0f);
    std::tie (left, right) = echoes();
    EXPECT_NEAR (left, 1.125 * syncedOne, 0.001) << "Sync on";
    EXPECT_NEAR (right, 1.125 * syncedTwo, 0.001) << "Sync on";

    setParameter (pedal, "Sync", 0.0f);
    std::tie (left, right) = echoes();
    EXPECT_NEAR (left, 1.125 * freeOne, 0.001) << "Sync off";
    EXPECT_NEAR (right, 1.125 * freeTwo, 0.001) << "Sync off";
}

TEST (Delay, SynchronisedTimesReadNoteNames)
{
    Qz08AudioProcessor pedal (false);
    setParameter (pedal, "Sync", 1.0f);
    auto* time = pedal.parameterList.findParameterByName ("Time 1");
    EXPECT_TRUE (time->isDiscrete());
    EXPECT_EQ (time->getRange().end, 14.0f);
    EXPECT_EQ (time->getRange().convertFrom0to1 (time->getValueForText ("1/4")), 9.0f);
    EXPECT_EQ (time->getRange().convertFrom0to1 (time->getValueForText ("1/4t")), 0.0f);
    EXPECT_EQ (time->getText (time->getRange().convertTo0to1 (4.0f), 100), "1/16D");
    EXPECT_EQ (time->getText (time->getRange().convertTo0to1 (14.0f), 100), "1/1");

    setParameter (pedal, "Sync", 0.0f);
    EXPECT_FALSE (time->isDiscrete());
    EXPECT_EQ (time->getRange().end, 10.0f);
    EXPECT_EQ (time->getDefaultPlainValue(), 4.5f);
}

TEST (Delay, MonoModeAddsTheLeftEchoToBothSides)
{
    const double fs = 48000.0;
    Qz08AudioProcessor pedal (false);
    setParameter (pedal, "Mode", 0.0f);
    setParameter (pedal, "Repeat", 0.0f);
    setParameter (pedal, "Mix", 10.0f);
    prepare (pedal, fs, 512);
    EXPECT_TRUE (pedal.parameterList.findParameterByName ("Time 2")->disabled);
    run (pedal, Channels (2, std::vector<float> (1024, 0.0f)), 512);
    pedal.reset();

    Channels in (2, std::vector<float> ((size_t) fs, 0.0f));
    in[0][0] = 1.0f;  // only the left has an impulse
    in[1][100] = 1.0f; // the right one is never delayed
    const auto out = run (pedal, in, 512);
    const size_t echo = onset (out[0], 10);
    EXPECT_NEAR ((double) echo / fs, 1.125 * 0.69975, 0.001);
    EXPECT_EQ (out[1][100], 1.0f);
    for (size_t i = 0; i < out[0].size(); ++i)
    {
        if (i == 0 || i == 100)
            continue;
        ASSERT_EQ (out[0][i], out[1][i]) << i;
    }
}

TEST (Delay, FullRepeatStaysBoundedAndRecovers)
{
    const double fs = 48000.0;
    Qz08AudioProcessor pedal (false);
    setParameter (pedal, "Time 1", 0.0f);
    setParameter (pedal, "Time 2", 0.0f);
    setParameter (pedal, "Repeat", 10.0f);
    setParameter (pedal, "Mix", 10.0f);
    prepare (pedal, fs, 1024);
    auto loud = noise (2, (int) fs, 1.0f, 2);
    loud[0].resize ((size_t) fs * 15, 0.0f);
    loud[1].resize ((size_t) fs * 15, 0.0f);
    const auto out = run (pedal, loud, 1024);
    float peak = 0.0f;
    for (const auto& ch : out)
        for (float s : ch)
            peak = std::max (peak, std::abs (s));
    EXPECT_LT (peak, 5.0f) << "the output guard (1000) is never reached";

    setParameter (pedal, "Repeat", 5.0f);
    const auto after = run (pedal, Channels (2, std::vector<float> ((size_t) fs * 2, 0.0f)), 1024);
    EXPECT_LT (std::abs (after[0].back()), 1e-5f);
}

TEST (Delay, PreparedAtRateZeroStillWorks)
{
    Qz08AudioProcessor pedal (false);
    pedal.setRateAndBufferSizeDetails (0.0, 512);
    pedal.sampleRateChanged();
    pedal.reset();
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    pedal.process (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
}
