// The chorus/vibrato pedal on the frame: its table, the vibrato sweep as heard through
// the processor, the equal-power chorus, the tone shelves and the mono-input path.
#include "TempoPedalSupport.h"
#include "support/PedalTestSupport.h"

#include "dsp/FilterDesign.h"
#include "pedals/QZ03/Qz03AudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PedalTest;
using Kind = ExpectedParameter::Kind;

namespace
{
std::unique_ptr<PedalProcessor> createChorus() { return std::make_unique<Qz03AudioProcessor> (false); }

const Registration registration { { "QZ03", createChorus, {
    { "ctl0", "Power", Kind::onOff, 1.0f, "Effect bypass", true },
    { "ctl1", "Mode", Kind::choice, 1.0f, "Toggle between vibrato or chorus effect" },
    { "ctl4", "Sync", Kind::onOff, 0.0f, "Sync speed knob to host tempo" },
    { "ctl2", "Speed", Kind::knob, 3.5f, "Modulation speed" },
    { "ctl3", "Depth", Kind::knob, 2.5f, "Modulation depth" },
} } };

constexpr double pi = 3.14159265358979323846;
} // namespace

TEST (ChorusVibrato, SyncIsAMetaParameter)
{
    Qz03AudioProcessor pedal (false);
    EXPECT_TRUE (pedal.parameterList.findParameterByCode ("ctl4")->isMetaParameter());
}

TEST (ChorusVibrato, DepthZeroVibratoIsAPlainDelayThroughTheShelves)
{
    // Depth 0 holds the delay at base + sweep / 2 (197 samples at 48 kHz); Vibrato hears
    // only the delayed signal, then the two shelves: at 100 Hz the gain is about +3 dB,
    // at 10 kHz about +6 dB.
    const double fs = 48000.0;
    for (const auto& [f, expectedDb] : { std::pair { 100.0, 3.0 }, std::pair { 10000.0, 6.0 } })
    {
        Qz03AudioProcessor pedal (false);
        setParameter (pedal, "Mode", 0.0f);
        setParameter (pedal, "Depth", 0.0f);
        prepare (pedal, fs, 256);
        std::vector<float> sine ((size_t) fs / 2);
        for (size_t i = 0; i < sine.size(); ++i)
            sine[i] = (float) (0.25 * std::sin (2 * pi * f * (double) i / fs));
        const auto out = run (pedal, { sine }, 256)[0];

        const double designed = std::abs (designHighShelfSection (660.0, 6.0, 2.0, fs).magnitudeAt (f, fs)
                                          * designLowShelfSection (660.0, 3.0, 2.0, fs).magnitudeAt (f, fs));
        const double measured = toneMagnitude (out, f, fs, (size_t) fs / 10) / toneMagnitude (sine, f, fs, (size_t) fs / 10);
        EXPECT_NEAR (measured, designed, 1e-3 * designed) << f;
        EXPECT_NEAR (20 * std::log10 (measured), expectedDb, 0.5) << f;

        // The delay: the output follows the input 197 samples later (compare zero crossings
        // of the low tone, where the shelves add almost no phase).
        if (f == 100.0)
        {
            size_t inCross = 0, outCross = 0;
            for (size_t i = (size_t) fs / 10; i < sine.size() && ! inCross; ++i)
                if (sine[i - 1] < 0 && sine[i] >= 0)
                    inCross = i;
            for (size_t i = inCross; i < out.size() && ! outCross; ++i)
                if (out[i - 1] < 0 && out[i] >= 0)
                    outCross = i;
            EXPECT_NEAR ((double) (outCross - inCross), 197.0, 12.0);
        }
    }
}

TEST (ChorusVibrato, ChorusAddsDryAndDelayedAtEqualPower)
{
    // A constant input through the comb: dry and delayed each at 0.7071, so a steady DC
    // level of 1 comes out as sqrt 2 times the shelves' low gain (+3 dB).
    const double fs = 44100.0;
    Qz03AudioProcessor pedal (false);
    prepare (pedal, fs, 512);
    const auto out = run (pedal, { std::vector<float> ((size_t) fs, 0.2f) }, 512)[0];
    const double low = std::pow (10.0, 3.0 / 20.0);
    EXPECT_NEAR (out.back(), 0.2 * std::sqrt (2.0) * low, 2e-3);
}

TEST (ChorusVibrato, FullDepthSweepsTheWholeRangeOncePerCycle)
{
    // An impulse train through Vibrato at Depth 10: every impulse comes out between 5 and
    // 389 samples later (0.1 .. 8.1 ms at 48 kHz), and both ends of the range are reached.
    const double fs = 48000.0;
    Qz03AudioProcessor pedal (false);
    setParameter (pedal, "Mode", 0.0f);
    setParameter (pedal, "Depth", 10.0f);
    setParameter (pedal, "Speed", 10.0f); // 15 Hz
    prepare (pedal, fs, 64);
    const int period = 1000;
    std::vector<float> pulses ((size_t) fs / 4, 0.0f);
    for (size_t i = 0; i < pulses.size(); i += period)
        pulses[i] = 1.0f;
    // The shelves smear each pulse; the delay is where the output's largest sample lies.
    const auto out = run (pedal, { pulses }, 64)[0];
    int shortest = period, longest = 0;
    for (size_t start = (size_t) fs / 50 / period * period + period; start + period < out.size(); start += period)
    {
        size_t peak = start;
        for (size_t i = start; i < start + 450; ++i)
            if (std::abs (out[i]) > std::abs (out[peak]))
                peak = i;
        shortest = std::min (shortest, (int) (peak - start));
        longest = std::max (longest, (int) (peak - start));
    }
    EXPECT_GE (shortest, 5);
    EXPECT_LE (shortest, 20);
    EXPECT_LE (longest, 392);
    EXPECT_GE (longest, 370);
}

TEST (ChorusVibrato, RateLightIsPowerTimesTheOscillator)
{
    Qz03AudioProcessor pedal (false);
    EXPECT_EQ (pedal.getRateLight(), 1.0f); // no oscillator yet
    setParameter (pedal, "Power", 0.0f);
    EXPECT_EQ (pedal.getRateLight(), 0.0f);
    setParameter (pedal, "Power", 1.0f);
    setParameter (pedal, "Speed", 10.0f);
    prepare (pedal, 48000.0, 64);
    EXPECT_NEAR (measureLightRate (pedal, 48000.0, 1.0), 15.0, 0.2);
}
