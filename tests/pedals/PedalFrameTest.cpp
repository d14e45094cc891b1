// Checks of the pedal frame, run over every pedal registered by the pedals' own
// test files: parameters, Power crossfade, channel layouts, sample rates and block
// sizes, silence, extreme settings, allocation, rate changes and state.
#include "tests/support/AllocationCounter.h"
#include "support/PedalTestSupport.h"

#include "dsp/MsToSamples.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace PedalTest;

namespace
{
// Runs one set of checks on each row of the registry, with the row supplying the factory, the
// expected parameter table and the stereo flag. Few expected values are stored here: many tests
// build two or more pedals, treat them differently in one respect and compare their outputs. The
// usual order is to set parameters, prepare, then run; tests that swap the first two steps do so
// to exercise a change on a live pedal. Most audio goes through the run helper, while a few tests
// call process or processBlock directly to control the buffer themselves. Two tests move
// parameters from a second thread.
const double sampleRates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
// 1 puts a block boundary at every sample, 7 never lines up with powers of two, and 4096 is longer
// than the whole 2400-sample input at 48 kHz, which then arrives as one short block.
const int blockSizes[] = { 1, 7, 64, 512, 1024, 4096 };

class PedalFrameTest : public ::testing::TestWithParam<PedalRow>
{
protected:
    // A new pedal on each call, not yet prepared, so pedals compared within a test share no state.
    std::unique_ptr<PedalProcessor> make() const { return GetParam().create(); }

    /** Every knob of the pedal set to `value` (on/off and choices left alone). */
    void setAllKnobs (PedalProcessor& pedal, float value) const
    {
        // Values are on the plain 0 to 10 scale that ParametersMatchTheirTable checks for every
        // knob.
        for (const auto& p : GetParam().parameters)
            if (p.kind == ExpectedParameter::Kind::knob)
                setParameter (pedal, p.name, value);
    }
};

// GoogleTest needs these names to be unique within the suite and made of letters, digits and
// underscores only, so the same holds for the pedal codes.
std::string rowName (const ::testing::TestParamInfo<PedalRow>& info) { return info.param.code; }
} // namespace

TEST_P (PedalFrameTest, ParametersMatchTheirTable)
{
    auto pedal = make();
    const auto& expected = GetParam().parameters;
    // Both size checks are fatal, because the loop below indexes the two lists by the table's
    // length.
    ASSERT_EQ (pedal->parameterList.size(), (int) expected.size());
    ASSERT_EQ (pedal->getParameters().size(), (int) expected.size());

    for (int i = 0; i < (int) expected.size(); ++i)
    {
        const auto& e = expected[(size_t) i];
        auto* p = pedal->parameterList.getParameter (i);
        SCOPED_TRACE (e.name);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), juce::String (e.id));
        EXPECT_EQ (p->getName (100), juce::String (e.name));
        EXPECT_EQ (p->helpText, juce::String (e.helpText));
        EXPECT_EQ (p->global, e.global);
        EXPECT_FLOAT_EQ (p->getDefaultPlainValue(), e.defaultValue);
        EXPECT_FLOAT_EQ (p->getPlainValue(), e.defaultValue);
        EXPECT_EQ (pedal->getParameters()[i], p);   // host index = table order
        if (e.kind == ExpectedParameter::Kind::knob)
        {
            EXPECT_FLOAT_EQ (p->getRange().start, 0.0f);
            EXPECT_FLOAT_EQ (p->getRange().end, 10.0f);
            EXPECT_FLOAT_EQ (p->getRange().interval, 0.1f);
            EXPECT_FLOAT_EQ (p->getRange().skew, 1.0f);
            EXPECT_TRUE (p->unitLabel.isEmpty());
            // getText takes the normalised value, so 7.3 on the range 0 to 10 goes in as 0.73 and
            // must come back with one decimal.
            EXPECT_EQ (p->getText (p->getRange().convertTo0to1 (7.3f), 100), "7.3");
        }
        if (e.kind == ExpectedParameter::Kind::onOff)
        {
            EXPECT_EQ (p->getText (0.0f, 100), "Off");
            EXPECT_EQ (p->getText (1.0f, 100), "On");
        }
    }
    // Power stands first in every pedal's table.
    EXPECT_EQ (pedal->parameterList.getParameter (0)->getName (100), "Power");
}

TEST_P (PedalFrameTest, PowerOffGivesTheDryInputAfterTenMilliseconds)
{
    for (double fs : { 22050.0, 48000.0, 192000.0 })
    {
        for (int block : { 1, 64, 1024, 4096 })
        {
            SCOPED_TRACE (testing::Message() << fs << " Hz, blocks of " << block);
            // The fade is 480 samples at 48 kHz. The 3000 samples after it leave a long stretch in
            // which the output must equal the input exactly.
            const int fade = (int) msToSamples (10.0, fs);
            const auto input = noise (2, fade + 3000, 0.5f, 8);

            // A twin that stays on shows what the processed signal is, sample by sample.
            auto pedal = make(), twin = make();
            // Both pedals get the same knobs and the same warm-up noise, so their internal states
            // agree when Power goes off. Without that, the twin's output would not be the wet
            // signal the other one is fading from.
            for (auto* p : { pedal.get(), twin.get() })
            {
                setAllKnobs (*p, 7.0f);
                prepare (*p, fs, block);
                run (*p, noise (2, 2000, 0.5f, 7), block);
            }
            // Set between two runs, so the fade starts with the first sample of the input.
            setParameter (*pedal, "Power", 0.0f);
            const auto output = run (*pedal, input, block);
            const auto processed = run (*twin, input, block);

            for (int c = 0; c < 2; ++c)
            {
                const auto& in = input[(size_t) c];
                const auto& out = output[(size_t) c];
                const auto& wet = processed[(size_t) c];
                // From sample fade - 1 on (the ramp's last step lands exactly on 0): the dry input.
                for (int i = fade - 1; i < (int) in.size(); ++i)
                    ASSERT_EQ (out[(size_t) i], in[(size_t) i]) << "sample " << i;
                // Before it, a crossfade: strictly between dry and processed wherever they differ.
                for (int i = 0; i < fade - 2; ++i)
                {
                    // The output is in + g * (wet - in), so dividing by the wet-dry difference
                    // recovers the fade gain g. Where that difference is under 1e-3 the sample is
                    // skipped, as the division would blow up rounding errors.
                    const double d = (double) wet[(size_t) i] - in[(size_t) i];
                    if (std::abs (d) < 1e-3)
                        continue;
                    const double g = ((double) out[(size_t) i] - in[(size_t) i]) / d;
                    ASSERT_GT (g, 0.0) << "sample " << i;
                    ASSERT_LT (g, 1.0 + 1e-6) << "sample " << i;
                    // The ramp is linear and takes its first step on sample 0. With a fade of 480,
                    // sample 0 has gain 479 / 480 and sample 239 has 0.5.
                    EXPECT_NEAR (g, 1.0 - (i + 1.0) / fade, 0.02) << "sample " << i;
                }
            }
        }
    }
}

TEST_P (PedalFrameTest, BlockSizeDoesNotChangeTheResult)
{
    for (double fs : sampleRates)
    {
        // 50 ms of signal: 1102 samples at 22.05 kHz, 9600 at 192 kHz.
        const auto input = noise (2, (int) (0.05 * fs), 0.4f, 3);
        auto reference = make();
        setAllKnobs (*reference, 6.0f);
        prepare (*reference, fs, 1024);
        const auto expected = run (*reference, input, 1024);

        for (int block : blockSizes)
        {
            SCOPED_TRACE (testing::Message() << fs << " Hz, blocks of " << block);
            // A new pedal for each block size, so every run starts from the same state as the
            // reference.
            auto pedal = make();
            setAllKnobs (*pedal, 6.0f);
            prepare (*pedal, fs, block);
            const auto output = run (*pedal, input, block);
            for (int c = 0; c < 2; ++c)
                EXPECT_LT (maxDifference (output[(size_t) c], expected[(size_t) c]), 1e-6);
        }
    }
}

TEST_P (PedalFrameTest, StereoWithEqualChannelsMatchesMono)
{
    // The flag comes from the pedal's registration, for pedals whose two sides differ by design.
    if (! GetParam().stereoMatchesMono)
        GTEST_SKIP() << "this pedal spreads a mono signal over both sides";

    for (double fs : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (fs);
        const auto signal = referenceSignal (fs);
        auto pedal = make();
        setAllKnobs (*pedal, 8.0f);
        prepare (*pedal, fs, 512);
        const auto mono = run (*pedal, { signal[0] }, 512);
        // The same pedal plays both runs. The reset clears what the mono run left behind;
        // otherwise the stereo run would start from a different state and could not match.
        pedal->reset();
        const auto stereo = run (*pedal, { signal[0], signal[0] }, 512);
        EXPECT_LT (maxDifference (stereo[0], mono[0]), 1e-6);
        EXPECT_LT (maxDifference (stereo[1], mono[0]), 1e-6);
    }
}

TEST_P (PedalFrameTest, MonoInputNeverPassesTheRightChannelOn)
{
    // With a mono input bus the right channel of the buffer holds whatever the host
    // left there: the output must not depend on it, processed or dry.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());

    auto input = referenceSignal (48000.0);
    for (float power : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (power);
        Channels outputs[2];
        // Two runs with the same left channel and different noise on the right, from seeds 11 and
        // 12. Any difference between the outputs can then only come from the right channel.
        for (unsigned garbage : { 0u, 1u })
        {
            auto pedal = make();
            // The layout is set before prepare, so the pedal is prepared with the mono input
            // already in place.
            ASSERT_TRUE (pedal->setBusesLayout (layout));
            setParameter (*pedal, "Power", power);
            prepare (*pedal, 48000.0, 256);
            input[1] = noise (1, (int) input[0].size(), 0.9f, 11 + garbage)[0];
            outputs[garbage] = run (*pedal, input, 256);
        }
        EXPECT_EQ (maxDifference (outputs[0][0], outputs[1][0]), 0.0);
        EXPECT_EQ (maxDifference (outputs[0][1], outputs[1][1]), 0.0);
        if (power == 0.0f)
        {
            // Off: the left input on both sides.
            EXPECT_EQ (maxDifference (outputs[0][0], input[0]), 0.0);
            EXPECT_EQ (maxDifference (outputs[0][1], input[0]), 0.0);
        }
    }
}

TEST_P (PedalFrameTest, SilenceStaysSilentAndNothingDecaysIntoDenormals)
{
    for (double fs : { 22050.0, 48000.0, 192000.0 })
    {
        SCOPED_TRACE (fs);
        auto pedal = make();
        setAllKnobs (*pedal, 10.0f);
        prepare (*pedal, fs, 512);

        // A quarter of a second of zeros on a pedal that has not heard anything yet: the output
        // must be exactly zero, not merely small.
        const Channels silence (2, std::vector<float> ((size_t) fs / 4, 0.0f));
        for (const auto& ch : run (*pedal, silence, 512))
            for (float s : ch)
                ASSERT_EQ (s, 0.0f);

        // A loud burst, then a long silence: the tails decay without subnormals.
        run (*pedal, noise (2, (int) fs / 10, 0.9f, 5), 512);
        // Two seconds of silence after the burst. Zero and normal values both pass; only subnormal
        // floats fail, since they can make arithmetic much slower on many processors.
        for (const auto& ch : run (*pedal, Channels (2, std::vector<float> ((size_t) fs * 2, 0.0f)), 512))
            for (float s : ch)
                ASSERT_NE (std::fpclassify (s), FP_SUBNORMAL);
    }
}

TEST_P (PedalFrameTest, ExtremeSettingsAndRatesStayFinite)
{
    // From 8 kHz to 16 times 48 kHz (the board's oversampled chain).
    for (double fs : { 8000.0, 11025.0, 13000.0, 22050.0, 384000.0, 705600.0, 768000.0 })
    {
        for (float knob : { 0.0f, 10.0f })
        {
            SCOPED_TRACE (testing::Message() << fs << " Hz, knobs at " << knob);
            auto pedal = make();
            setAllKnobs (*pedal, knob);
            prepare (*pedal, fs, 1024);
            // Full-scale noise and a hard square far beyond full scale, through process()
            // directly so that the output guard cannot hide anything.
            auto input = noise (2, (int) (fs / 5), 1.0f, 9);
            // The second half of the noise is overwritten with a square wave of +/-100 that flips
            // every 37 samples, so a period is 74 samples whatever the rate.
            for (size_t i = input[0].size() / 2; i < input[0].size(); ++i)
                input[0][i] = input[1][i] = ((i / 37) % 2 ? 100.0f : -100.0f);
            juce::AudioBuffer<float> buffer (2, 1024);
            juce::MidiBuffer midi;
            // Whole blocks only; a remainder is dropped. At 8 kHz the 1600 samples give a single
            // block, holding 800 samples of noise and 224 of the square wave.
            for (size_t start = 0; start + 1024 <= input[0].size(); start += 1024)
            {
                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom (c, 0, input[(size_t) c].data() + start, 1024);
                pedal->process (buffer, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 1024; ++i)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
            }
            // Every filter is stable: after the input stops the output dies away.
            float last = 0.0f;
            // At least one second of silence: 8 blocks at 8 kHz, 750 at 768 kHz. Each pass
            // overwrites the magnitude, so only the final block is judged and a slow but steady
            // decay passes.
            for (int b = 0; b * 1024 < (int) fs; ++b)
            {
                buffer.clear();
                pedal->process (buffer, midi);
                last = buffer.getMagnitude (0, 1024);
            }
            EXPECT_LT (last, 1e-3f);
        }
    }
}

TEST_P (PedalFrameTest, ProcessingDoesNotAllocate)
{
    auto pedal = make();
    // Prepared once for the largest block; the smaller ones below must then fit without any new
    // memory.
    prepare (*pedal, 48000.0, 4096);
    for (int channels : { 1, 2 })
    {
        for (int block : { 1, 64, 1024, 4096 })
        {
            SCOPED_TRACE (testing::Message() << channels << " channels, blocks of " << block);
            juce::AudioBuffer<float> buffer (channels, block);
            juce::MidiBuffer midi;
            buffer.clear();
            pedal->processBlock (buffer, midi);   // the thread's scratch arena exists from here on
            // Switched off before the counter starts, so only the processing is counted. The fade
            // lasts 480 samples: eight blocks of 64 run through its end, eight single samples stay
            // inside it.
            setParameter (*pedal, "Power", 0.0f);  // a fade in progress too
            // Counting starts here, so anything that may allocate, such as the buffers, the trace
            // and the parameter change, belongs above this line.
            QN::Test::AllocationCounter::Scope scope;
            for (int i = 0; i < 8; ++i)
                pedal->processBlock (buffer, midi);
            EXPECT_EQ (scope.allocations(), 0u);
            // Back on, so that the next combination again has a switch-off to fade.
            setParameter (*pedal, "Power", 1.0f);
        }
    }
}

TEST_P (PedalFrameTest, RateChangeHandsTheCurrentSettingsToTheNewDsp)
{
    // Settings made before any rate (no DSP yet) and at another rate must be in
    // force after a rate change, exactly as in a pedal prepared once.
    auto changed = make();
    setAllKnobs (*changed, 3.0f);
    prepare (*changed, 44100.0, 512);
    setAllKnobs (*changed, 7.7f);
    // Gives the DSP at the old rate some history, which must not show up after the change of rate.
    run (*changed, noise (2, 4000, 0.5f, 2), 512);
    prepare (*changed, 96000.0, 512);

    auto fresh = make();
    setAllKnobs (*fresh, 7.7f);
    prepare (*fresh, 96000.0, 512);

    const auto input = referenceSignal (96000.0);
    const auto a = run (*changed, input, 512);
    const auto b = run (*fresh, input, 512);
    // Exact equality: both pedals should hold the same settings and start from the same cleared
    // state, so even a small leftover from 44.1 kHz would show.
    EXPECT_EQ (maxDifference (a[0], b[0]), 0.0);
    EXPECT_EQ (maxDifference (a[1], b[1]), 0.0);
}

TEST_P (PedalFrameTest, ProcessBeforePreparationLeavesTheAudioAlone)
{
    auto pedal = make();
    const auto input = noise (2, 300, 0.5f, 4);
    // No prepare call comes before this, so there is no rate to work with; the input must come
    // back bit for bit.
    const auto output = run (*pedal, input, 100);
    EXPECT_EQ (maxDifference (output[0], input[0]), 0.0);
    EXPECT_EQ (maxDifference (output[1], input[1]), 0.0);
    pedal->reset();   // nothing to reset yet: no failure
}

TEST_P (PedalFrameTest, OtherChannelCountsPassThroughUnchanged)
{
    auto pedal = make();
    prepare (*pedal, 48000.0, 256);
    const auto input = noise (3, 256, 0.5f, 6);
    juce::AudioBuffer<float> buffer (3, 256);
    for (int c = 0; c < 3; ++c)
        buffer.copyFrom (c, 0, input[(size_t) c].data(), 256);
    juce::MidiBuffer midi;
    // Goes straight to process with three channels, more than the mono and stereo buffers the
    // other tests use. Each channel is filled with its own noise, so a swapped or copied channel
    // would be noticed too.
    pedal->process (buffer, midi);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (c, i), input[(size_t) c][(size_t) i]);
}

TEST_P (PedalFrameTest, ParameterChangesRacingRateChangesAreSafe)
{
    auto pedal = make();
    prepare (*pedal, 48000.0, 512);
    std::atomic<bool> stop { false };
    // Moves every knob without pause from 0 to about 10 in steps of 0.1 while the main thread
    // changes the rate. The thread captures by reference, so the pedal and the stop flag must
    // outlive it.
    std::thread setter ([&] {
        float v = 0.0f;
        while (! stop.load())
        {
            for (const auto& p : GetParam().parameters)
                if (p.kind == ExpectedParameter::Kind::knob)
                    pedal->parameterList.findParameterByName (p.name)->setPlainValue (v, QN::Parameter::hostEdit);
            v = v >= 10.0f ? 0.0f : v + 0.1f;
        }
    });
    // Even passes use 96 kHz and odd ones 44.1 kHz, so each pass is a real change of rate. The
    // last pass is number 59, which leaves the pedal at 44.1 kHz for the run below.
    for (int i = 0; i < 60; ++i)
    {
        const double fs = (i % 2) ? 44100.0 : 96000.0;
        // prepareToPlay does not itself store the rate that JUCE's getSampleRate returns, so it is
        // set first, as a host wrapper does.
        pedal->setRateAndBufferSizeDetails (fs, 512);
        pedal->prepareToPlay (fs, 512);
    }
    stop = true;
    // Joined before the final run, so that one is free of races, and before any fatal check: an
    // ASSERT returns from the test, and destroying a thread that is still joinable ends the
    // program.
    setter.join();
    const auto out = run (*pedal, noise (2, 2048, 0.5f, 1), 512);
    for (float s : out[0])
        ASSERT_TRUE (std::isfinite (s));
}

TEST_P (PedalFrameTest, AutomationDuringPlaybackReachesTheAudioWhole)
{
    // The host's automation thread moves every control while the audio thread plays.
    auto pedal = make();
    prepare (*pedal, 48000.0, 128);
    std::atomic<bool> stop { false };
    // Unlike the race test above, this one also moves the switches and choices, and it plays audio
    // the whole time while the rate stays fixed.
    std::thread automation ([&] {
        float v = 0.0f;
        while (! stop.load())
        {
            // Knobs follow v while every other parameter jumps between 0 and 1 around the middle
            // of the sweep. The steps run 0, 0.7, up to 9.8 and 10.5, then back to 0, so in each
            // sweep a switch is off for eight values and on for eight.
            for (const auto& p : GetParam().parameters)
                pedal->parameterList.findParameterByName (p.name)->setPlainValue (
                    p.kind == ExpectedParameter::Kind::knob ? v : (v > 5.0f ? 1.0f : 0.0f), QN::Parameter::hostEdit);
            v = v >= 10.0f ? 0.0f : v + 0.7f;
            std::this_thread::yield();
        }
    });
    const auto input = noise (2, 128, 0.5f, 8);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    // 2000 blocks of 128 samples are about 5.3 seconds of audio at 48 kHz.
    for (int block = 0; block < 2000; ++block)
    {
        // Refilled on each pass, because processBlock writes its output over the input.
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input[(size_t) c].data(), 128);
        pedal->processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 128; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
    }
    stop = true;
    // The thread uses the pedal by reference, so it has to finish before the pedal goes out of
    // scope.
    automation.join();
}

TEST_P (PedalFrameTest, StateRoundTripRestoresEveryValue)
{
    auto pedal = make();
    int k = 0;
    // Gives each knob its own value, 1.3, 3.3, 5.3 and so on, so that two values restored in the
    // wrong places would show. Up to five knobs stay within the range, the fifth being at 9.3.
    for (const auto& p : GetParam().parameters)
        if (p.kind == ExpectedParameter::Kind::knob)
            setParameter (*pedal, p.name, 1.3f + 2.0f * (float) k++);
    // Power is on by default, so an off value in the restored pedal can only have come from the
    // state.
    setParameter (*pedal, "Power", 0.0f);
    juce::MemoryBlock state;
    pedal->getStateInformation (state);

    auto restored = make();
    restored->setStateInformation (state.getData(), (int) state.getSize());
    // Compares plain values by index. The tolerance of 1e-4 allows for conversion to and from text
    // or normalised form, yet is far below the knob step of 0.1.
    for (int i = 0; i < pedal->parameterList.size(); ++i)
        EXPECT_NEAR (restored->parameterList.getParameter (i)->getPlainValue(),
                     pedal->parameterList.getParameter (i)->getPlainValue(), 1e-4)
            << pedal->parameterList.getParameter (i)->getName (100);
}

// GoogleTest evaluates registry() when it is initialised in main, not during static
// initialisation. The registrations in the other test files are namespace-scope objects, so the
// order in which the files are initialised does not matter.
INSTANTIATE_TEST_SUITE_P (Pedals, PedalFrameTest, ::testing::ValuesIn (registry()), rowName);
