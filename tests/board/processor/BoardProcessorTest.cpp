// The board processor end to end: parameters, the road of a block, latency against a
// measured impulse, the power crossfade, mono spread, meters, state and presets, chain
// edits while audio runs, and no allocation on the audio path.
#include "tests/support/AllocationCounter.h"
#include "tests/board/processor/BoardTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace QN::Test
{
namespace
{
constexpr int maxSamples = 1 << 15;

/** The output of `board` for an input made by `input(channel, index)`, in blocks of `block`. */
template <typename Input>
juce::AudioBuffer<float> render (QzrvAudioProcessor& board, int length, int block, Input&& input)
{
    // The index passed to `input` runs over the whole length, so a signal stays continuous across
    // blocks but starts again at 0 with each call to `render`. State inside the board carries over
    // from call to call unless the test resets it.
    juce::AudioBuffer<float> out (2, length);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, block);
    for (int start = 0; start < length; start += block)
    {
        const int n = std::min (block, length - start);
        // The last block may be shorter: 641 samples in blocks of 32 end with a block of one
        // sample. The final `true` lets the buffer shrink without giving up its storage.
        buffer.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, input (c, start + i));
        // The block is processed in place, so `buffer` holds input before this call and output
        // after it. That is why it is filled anew on each pass.
        board.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, buffer, c, 0, n);
    }
    return out;
}

// Compares magnitudes, so a negative peak counts too. Among equal peaks the earliest wins, and a
// silent channel gives 0, which a caller can't tell from a peak at the first sample.
int peakIndex (const juce::AudioBuffer<float>& b, int channel)
{
    int best = 0;
    for (int i = 1; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (channel, i)) > std::abs (b.getSample (channel, best)))
            best = i;
    return best;
}

/** The first sample above a thousandth of the peak: the onset of a response (an FFT
    convolution leaves round-off noise in front of it). */
int onset (const juce::AudioBuffer<float>& b, int channel)
{
    // The threshold follows the response's own peak, so the result doesn't depend on the level of
    // the impulse. A silent channel has a threshold of 0 that no sample exceeds, and the result is
    // -1.
    const float peak = std::abs (b.getSample (channel, peakIndex (b, channel)));
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (channel, i)) > 1.0e-3f * peak)
            return i;
    return -1;
}

/** The delay of a low-pass response at 0 Hz: its first moment sum(i h) / sum(h). */
double delayAtDc (const juce::AudioBuffer<float>& b, int channel)
{
    // Works like a centre of gravity: equal samples at 110 and 112 give 111, whatever their
    // height. The samples must not sum to zero, since the sum is the divisor.
    double moment = 0.0, sum = 0.0;
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        moment += i * (double) b.getSample (channel, i);
        sum += b.getSample (channel, i);
    }
    return moment / sum;
}

class BoardProcessorTest : public BoardTest {};
} // namespace

TEST_F (BoardProcessorTest, ParametersStartWithAnAmpAndReverbWhileTheirDefaultsArePlain)
{
    QzrvAudioProcessor board;
    const char* ids[] = { "bypa", "igai", "gate", "amps", "tone", "rvrb", "ogai", "ovsp" };
    const char* names[] = { "Power", "Input Gain", "Gate", "Amp Select", "Tone", "Reverb", "Output Gain", "Oversampling" };
    // Both value tables run in the order of `ids`. They differ at two places: "amps" starts at 1
    // and "rvrb" at 4, while the default of both is 0.
    const float startPlain[] = { 1, 0, 0, 1, 5, 4, 0, 0 };
    const float defaultPlain[] = { 1, 0, 0, 0, 5, 0, 0, 0 };
    // An assertion rather than an expectation, because the loop below indexes eight parameters.
    ASSERT_EQ (board.parameterList.size(), 8);
    for (int i = 0; i < 8; ++i)
    {
        auto* p = board.parameterList.getParameter (i);
        EXPECT_EQ (p->paramID, ids[i]);
        EXPECT_EQ (p->getName (100), names[i]);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_FLOAT_EQ (p->getPlainValue(), startPlain[i]) << ids[i];
        EXPECT_FLOAT_EQ (p->getDefaultPlainValue(), defaultPlain[i]) << ids[i];
        // The two global parameters, "bypa" and "ovsp", are the same two that keep their values
        // when the preset test resets the board to defaults.
        EXPECT_EQ (p->global, i == 0 || i == 7) << ids[i];
        EXPECT_FALSE (p->helpText.isEmpty());
    }
    // `getText` takes the normalised value, not the plain one: 0.25 reads "2.5" on a scale of ten,
    // and zero reads as a word instead of a number.
    auto* gate = board.parameterList.findParameterByCode ("gate");
    EXPECT_EQ (gate->getText (0.0f, 100), "Off");
    EXPECT_EQ (gate->getText (0.25f, 100), "2.5");
    EXPECT_EQ (board.parameterList.findParameterByCode ("rvrb")->getText (0.0f, 100), "Off");
    EXPECT_EQ (board.parameterList.findParameterByCode ("amps")->getText (0.5f, 100), "Amp #2");

    // The tail follows the reverb.
    board.setRateAndBufferSizeDetails (96000.0, 512);
    // The tail is given in samples, so it depends on the prepared rate. With the reverb still at
    // its starting value of 4, 280720 samples at 96 kHz are about 2.92 seconds.
    board.prepareToPlay (96000.0, 512);
    EXPECT_EQ (board.getTailLengthSamples(), 280720);
    setPlain (board, "rvrb", 0.0f);
    EXPECT_EQ (board.getTailLengthSamples(), 0);
}

// `factorExponent` is the power of two of the oversampling factor, the same number the "ovsp"
// parameter takes as its plain value: 0 is 1x and 4 is 16x.
struct LatencyCase
{
    double rate;
    int factorExponent;
    bool amp;
};
// How gtest and CTest name a case (their default is the case's raw bytes, padding included,
// which differ from build to build).
void PrintTo (const LatencyCase& c, std::ostream* os)
{
    *os << c.rate << " Hz, " << (1 << c.factorExponent) << "x" << (c.amp ? ", amp" : "");
}

class BoardLatencyTest : public BoardTest, public ::testing::WithParamInterface<LatencyCase> {};

// Checks the reported latency against three signal paths in turn: the processed one, the dry one
// with the power off, and the host's bypass. A host shifts tracks by the reported figure, so a
// path with another delay would come out of step.
TEST_P (BoardLatencyTest, ReportedLatencyIsTheDelayOfAnImpulseAndPowerOffKeepsIt)
{
    const auto c = GetParam();
    auto board = makeBoard (c.rate, 256);
    setPlain (*board, "rvrb", 0.0f);
    setPlain (*board, "amps", c.amp ? 1.0f : 0.0f);
    setPlain (*board, "ovsp", (float) c.factorExponent);
    board->reset();

    const int latency = board->getLatencySamples();
    EXPECT_EQ (latency, board->computeLatency());
    const int oversamplerLatency = (int) board->getOversampling()->getLatencyInSamples();
    // The latency is a plain sum of two parts: the oversampler's delay and 16 samples when an amp
    // is chosen. At 1x with an amp it is 16 in total, which is checked again further down.
    EXPECT_EQ (latency, oversamplerLatency + (c.amp ? 16 : 0));

    // The impulse sits at sample 100, so output that came too early would still be seen. Each
    // measurement below takes the 100 off again.
    auto impulse = [] (int, int i) { return i == 100 ? 0.25f : 0.0f; };
    auto out = render (*board, 4096, 256, impulse);
    // The two cases need different measures. The oversampling filters spread the impulse over many
    // samples, so its delay is read from the first moment. With an amp, the cabinet's own response
    // would move that moment, so the onset is used instead.
    if (! c.amp)
    {
        // In integer-latency mode the oversampler's delay at low frequencies is whole.
        EXPECT_NEAR (delayAtDc (out, 0) - 100.0, latency, 0.05) << "peak at " << peakIndex (out, 0) - 100;
    }
    else
    {
        // The cabinet adds its block of delay in front of its response: silence until then.
        setPlain (*board, "ovsp", 0.0f);
        board->reset();
        // At 1x the oversampler adds no delay, which leaves the cabinet's 16 samples to be
        // measured alone.
        auto plain = render (*board, 4096, 256, impulse);
        // Nothing comes out before the reported delay; the response starts right there
        // (the cabinet's own response takes a few samples to rise).
        const int start = onset (plain, 0) - 100;
        // With the impulse at 100, the response has to start between samples 116 and 119.
        EXPECT_GE (start, 16);
        EXPECT_LE (start, 16 + 3);
        EXPECT_EQ (board->getLatencySamples(), 16);
    }

    // Power off: the dry signal comes out with the same delay.
    setPlain (*board, "ovsp", (float) c.factorExponent);
    setPlain (*board, "bypa", 0.0f);
    board->reset();
    // The power fade lasts 10 ms, at most 960 samples at the rates used here, so 2048 samples of
    // silence take the board past it. An impulse sent during the fade would be a mix of wet and
    // dry.
    render (*board, 2048, 256, [] (int, int) { return 0.0f; }); // the fade runs out
    auto dry = render (*board, 1024, 256, impulse);
    EXPECT_EQ (peakIndex (dry, 0) - 100, board->getLatencySamples());
    // The dry path is a pure delay: the impulse keeps its height of 0.25, checked here on the
    // second channel while the peak was sought on the first.
    EXPECT_FLOAT_EQ (dry.getSample (1, 100 + board->getLatencySamples()), 0.25f);

    // Host bypass keeps it too.
    juce::AudioBuffer<float> buffer (2, 1024);
    juce::MidiBuffer midi;
    board->reset();
    for (int i = 0; i < 1024; ++i)
        buffer.setSample (0, i, impulse (0, i)), buffer.setSample (1, i, impulse (1, i));
    // Passes 1024 samples in one call to a board made with a block of 256, so the bypassed delay
    // has to hold over a block longer than the usual one.
    board->processBlockBypassed (buffer, midi);
    EXPECT_EQ (peakIndex (buffer, 1) - 100, board->getLatencySamples());
}

// The cases without an amp go through each exponent from 0 to 4; those with an amp take 0, 2 and
// 4.
INSTANTIATE_TEST_SUITE_P (RatesFactorsAmp, BoardLatencyTest,
    ::testing::Values (LatencyCase { 44100.0, 0, false }, LatencyCase { 48000.0, 1, false },
                       LatencyCase { 48000.0, 2, false }, LatencyCase { 96000.0, 3, false },
                       LatencyCase { 44100.0, 4, false }, LatencyCase { 48000.0, 0, true },
                       LatencyCase { 44100.0, 2, true }, LatencyCase { 96000.0, 4, true }));

struct FadeCase
{
    double rate;
    int block;
};
void PrintTo (const FadeCase& c, std::ostream* os) { *os << c.rate << " Hz, " << c.block << " samples"; }

class BoardPowerFadeTest : public BoardTest, public ::testing::WithParamInterface<FadeCase> {};

// With amp and reverb off, the board is a plain gain of 12 dB, so for a constant input each output
// sample can be worked out: dry plus the remaining share of the difference between wet and dry.
TEST_P (BoardPowerFadeTest, PowerFadesLinearlyToTheDryInputInTenMilliseconds)
{
    const auto c = GetParam();
    auto board = makeBoard (c.rate, c.block);
    setPlain (*board, "rvrb", 0.0f);
    setPlain (*board, "amps", 0.0f);
    setPlain (*board, "igai", 12.0f);
    board->reset();
    // The channels differ in level and sign, so a swap or a mix of the two would show.
    auto constant = [] (int ch, int) { return ch == 0 ? 0.1f : -0.05f; };
    render (*board, 4096, c.block, constant); // tone glide and gains settle

    setPlain (*board, "bypa", 0.0f);
    // The fade is counted in whole samples: 441 at 44.1 kHz, 1920 at 192 kHz. The extra 200
    // samples rendered below show what follows its end.
    const int fade = (int) std::floor (c.rate * 0.01);
    auto out = render (*board, fade + 200, c.block, constant);
    // About 3.98, so the first channel goes from roughly 0.398 down to 0.1.
    const double gain = std::pow (10.0, 12.0 / 20.0);
    for (int ch = 0; ch < 2; ++ch)
    {
        const double dry = ch == 0 ? 0.1 : -0.05;
        for (int i = 0; i < fade + 200; ++i)
        {
            // The ramp has already moved one step at its first sample and reaches zero at its
            // last. With a fade of 441, sample 0 has 440/441 of the difference, sample 439 has
            // 1/441, and sample 440 is dry.
            const double r = i + 1 < fade ? 1.0 - (i + 1.0) / fade : 0.0;
            const double expected = dry + (dry * gain - dry) * r;
            ASSERT_NEAR (out.getSample (ch, i), expected, 2.0e-4) << "channel " << ch << " sample " << i;
        }
        // Compared without tolerance: once the fade is over, the input must pass through bit for
        // bit, not through a gain that is merely close to one.
        EXPECT_EQ (out.getSample (ch, fade + 199), (float) dry) << "then exactly the input";
    }

    setPlain (*board, "bypa", 1.0f);
    out = render (*board, fade + 10, c.block, constant);
    // The way up mirrors the way down, with a share of (i + 1) / fade. For a fade of 480 this is
    // sample 239, where the share is exactly one half and the expected value about 0.249.
    const int half = fade / 2 - 1;
    EXPECT_NEAR (out.getSample (0, half), 0.1 + (0.1 * gain - 0.1) * (half + 1.0) / fade, 2.0e-4);
    EXPECT_NEAR (out.getSample (0, fade + 5), 0.1 * gain, 2.0e-4);
}

// The blocks place the end of the fade differently: after many small blocks (32), early in the
// second block (441 against 480 samples), inside the first (1024 and 3000), and exactly on a block
// border (64, since 1920 is 30 blocks).
INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, BoardPowerFadeTest,
    ::testing::Values (FadeCase { 44100.0, 32 }, FadeCase { 48000.0, 441 }, FadeCase { 48000.0, 1024 },
                       FadeCase { 96000.0, 3000 }, FadeCase { 192000.0, 64 }));

// The host's buffer has two channels although the board takes one input, so the second arrives
// with foreign content that must be overwritten. This is checked with the power on, with it off,
// and in the host's bypass, at 1x and at 4x.
TEST_F (BoardProcessorTest, MonoInputIsSpreadAndTheHostsSecondChannelNeverComesOut)
{
    for (int exponent : { 0, 2 })
    {
        auto board = makeBoard (48000.0, 512, true);
        ASSERT_EQ (board->getTotalNumInputChannels(), 1);
        setPlain (*board, "ovsp", (float) exponent);
        board->reset();
        // The second channel holds 7.0, far above the 0.3 sine on the first, so even a small leak
        // would break the exact equality below.
        auto input = [] (int ch, int i) { return ch == 0 ? 0.3f * std::sin (0.01f * (float) i) : 7.0f; };
        auto out = render (*board, 4096, 512, input);
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << i;

        setPlain (*board, "bypa", 0.0f);
        out = render (*board, 4096, 512, input);
        // Starts at sample 1000, well past the power fade, which takes 480 samples at 48 kHz.
        for (int i = 1000; i < 4096; ++i)
            ASSERT_EQ (out.getSample (1, i), out.getSample (0, i)) << i;

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < 512; ++i)
            buffer.setSample (0, i, input (0, i)), buffer.setSample (1, i, 7.0f);
        board->processBlockBypassed (buffer, midi);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i));
    }
}

TEST_F (BoardProcessorTest, MetersHoldInputAndOutputPeaksAndTheGateReduction)
{
    auto board = makeBoard (48000.0, 256);
    setPlain (*board, "rvrb", 0.0f);
    setPlain (*board, "amps", 0.0f);
    // The two gains cancel, which tells the meter positions apart: a peak of 0.25 reads about
    // 0.499 on the input meter, behind the input gain, and 0.25 again on the output meter.
    setPlain (*board, "igai", 6.0f);
    setPlain (*board, "ogai", -6.0f);
    board->reset();
    for (auto* m : { &board->inputMeters[0], &board->inputMeters[1], &board->outputMeters[0], &board->outputMeters[1] })
        EXPECT_EQ (m->getLevel(), 0.0f);
    // The gate meter shows a gain, not a level, so it rests at 1 and falls as the gate closes.
    EXPECT_EQ (board->gateMeter.getLevel(), 1.0f);

    // The peak lies in the third of eight blocks, so the meters have to hold it through five
    // blocks of silence. The negative sample on the first channel must read as a positive level.
    render (*board, 2048, 256, [] (int ch, int i) { return i == 700 ? (ch == 0 ? -0.25f : 0.125f) : 0.0f; });
    const float up = std::pow (10.0f, 6.0f / 20.0f);
    EXPECT_NEAR (board->inputMeters[0].getLevel(), 0.25f * up, 1.0e-5f);
    EXPECT_NEAR (board->inputMeters[1].getLevel(), 0.125f * up, 1.0e-5f);
    EXPECT_NEAR (board->outputMeters[0].getLevel(), 0.25f, 0.01f);
    EXPECT_EQ (board->gateMeter.getLevel(), 1.0f) << "gate off";

    // The held peak of about 0.499 would hide the quieter signal that follows. The request has to
    // take effect within the single block rendered next, or the reading would not drop to about
    // 0.02.
    for (auto* m : { &board->inputMeters[0], &board->inputMeters[1] })
        m->requestReset();
    render (*board, 256, 256, [] (int, int) { return 0.01f; });
    EXPECT_NEAR (board->inputMeters[0].getLevel(), 0.01f * up, 1.0e-6f);

    // A gate turned up closes on a quiet signal.
    setPlain (*board, "gate", 10.0f);
    // One second of signal gives the gate time to close. The limit of 0.01 is a reduction of 40
    // dB.
    render (*board, 48000, 256, [] (int, int i) { return 0.001f * std::sin (0.05f * (float) i); });
    EXPECT_LT (board->gateMeter.getLevel(), 0.01f);
}

TEST_F (BoardProcessorTest, HostStateCarriesParametersAndChainIntoAFreshInstance)
{
    auto original = makeBoard (48000.0, 512);
    // Adds the types in ascending order, so after the restore the pedal at index i must be of type
    // i + 1. This proves the order as well as the count.
    for (int type = 1; type <= 8; ++type)
        ASSERT_TRUE (original->pedalChain.addPedal (PedalChain::createPedal (type)));
    setPlain (*original, "igai", 3.0f);
    setPlain (*original, "amps", 2.0f);
    setPlain (*original, "rvrb", 2.0f);
    setPlain (*original, "ovsp", 1.0f);
    original->pedalChain.pedals[1]->parameterList.getParameter (1)->setNormalisedValue (0.9f, Parameter::userEdit);

    juce::MemoryBlock state;
    original->getStateInformation (state);

    auto restored = std::make_unique<QzrvAudioProcessor>();
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    restored->setBusesLayout (stereo);
    // The state arrives before the board is prepared, so the preparation below has to come up with
    // the restored oversampling factor and latency.
    restored->setStateInformation (state.getData(), (int) state.getSize());
    restored->setRateAndBufferSizeDetails (48000.0, 512);
    restored->prepareToPlay (48000.0, 512);
    original->reset();

    ASSERT_EQ (restored->pedalChain.pedals.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (PedalChain::getPedalType (restored->pedalChain.pedals[i].get()), i + 1);
    EXPECT_FLOAT_EQ (restored->pedalChain.pedals[1]->parameterList.getParameter (1)->getValue(), 0.9f);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ (restored->parameterList.getParameter (i)->getValue(),
                         original->parameterList.getParameter (i)->getValue()) << i;
    EXPECT_EQ (restored->getOversamplingExponent(), 1);
    EXPECT_EQ (restored->getLatencySamples(), original->getLatencySamples());

    // The channels are one radian apart in phase, so swapped channels would fail the comparison.
    auto input = [] (int ch, int i) { return 0.2f * std::sin (0.013f * (float) i + (float) ch); };
    // Comparing the sound catches what the parameter checks can't: a value that was restored but
    // did not reach the processing.
    auto a = render (*original, 8192, 512, input);
    auto b = render (*restored, 8192, 512, input);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8192; ++i)
            ASSERT_NEAR (a.getSample (ch, i), b.getSample (ch, i), 1.0e-6f) << ch << " " << i;
}

TEST_F (BoardProcessorTest, BoardPresetsCarryTheChainAndResetToDefaultsEmptiesIt)
{
    auto board = makeBoard (44100.0, 256);
    auto& presets = board->presetManager;
    pumpUntil ([&] { return ! presets.isScanning(); });
    // The types are out of numerical order, so a chain that came back sorted would be noticed.
    for (int type : { 5, 2, 7 })
        board->pedalChain.addPedal (PedalChain::createPedal (type));
    setPlain (*board, "tone", 7.5f);
    setPlain (*board, "ovsp", 2.0f);

    const auto file = roots.getRoot().getChildFile ("Board.preset");
    ASSERT_TRUE (presets.savePresetFile (file));
    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByName ("parameters"), nullptr);
    EXPECT_EQ (xml->getChildByName ("pedalChain")->getNumChildElements(), 3);
    // The chain's element has to follow the parameters' element directly, so the order in the file
    // is part of what is tested.
    EXPECT_EQ (xml->getChildByName ("parameters")->getNextElement(), xml->getChildByName ("pedalChain"));

    // Reset to defaults: plain knobs, no amp, no reverb, no pedals; Power and Oversampling stay.
    setPlain (*board, "bypa", 0.0f);
    // Cleared by hand, because the edits above may have set the flag already; the check below must
    // see it set by the reset itself.
    presets.presetEdited[0] = false;
    presets.resetToDefaults();
    EXPECT_TRUE (board->pedalChain.pedals.isEmpty());
    EXPECT_TRUE (presets.presetEdited[0].load());
    EXPECT_FLOAT_EQ (board->parameterList.findParameterByCode ("tone")->getPlainValue(), 5.0f);
    EXPECT_FLOAT_EQ (board->parameterList.findParameterByCode ("amps")->getPlainValue(), 0.0f);
    EXPECT_FLOAT_EQ (board->parameterList.findParameterByCode ("rvrb")->getPlainValue(), 0.0f);
    EXPECT_FLOAT_EQ (board->parameterList.findParameterByCode ("bypa")->getPlainValue(), 0.0f);
    EXPECT_FLOAT_EQ (board->parameterList.findParameterByCode ("ovsp")->getPlainValue(), 2.0f);
    EXPECT_EQ (board->getTailLengthSamples(), 0);

    ASSERT_TRUE (presets.loadPresetFile (file));
    std::vector<int> types;
    for (auto& p : board->pedalChain.pedals)
        types.push_back (PedalChain::getPedalType (p.get()));
    // The chain was empty after the reset, so these pedals can have come from the file alone.
    EXPECT_EQ (types, (std::vector<int> { 5, 2, 7 }));
    EXPECT_FLOAT_EQ (board->parameterList.findParameterByCode ("tone")->getPlainValue(), 7.5f);
    // "ovsp" is 2, so the chain runs at 4 x 44100 = 176400 Hz, and pedals that join while a preset
    // loads must be prepared for that rate, not the host's.
    for (auto& p : board->pedalChain.pedals)
        EXPECT_EQ (p->getSampleRate(), 4 * 44100.0) << "joined at the chain's oversampled rate";

    // A preset without a chain leaves none.
    xml->removeChildElement (xml->getChildByName ("pedalChain"), true);
    const auto noChain = roots.getRoot().getChildFile ("NoChain.preset");
    ASSERT_TRUE (xml->writeTo (noChain));
    ASSERT_TRUE (presets.loadPresetFile (noChain));
    // Three pedals were in the chain just before, so the load has to remove them, not merely add
    // nothing.
    EXPECT_TRUE (board->pedalChain.pedals.isEmpty());
}

// Rebuilding the oversampler or the amp is too heavy for the audio callback, so a change made
// there must be left for the message loop. The same change made on the message thread takes effect
// at once, as the second half shows.
TEST_F (BoardProcessorTest, FactorAndAmpChangesArrivingOnTheAudioThreadAreRebuiltOnTheMessageThread)
{
    auto board = makeBoard (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    std::thread audio ([&] {
        buffer.clear();
        hostCallback (*board, buffer, midi);
        // As a VST3 wrapper does: automation handed over inside the audio callback.
        board->parameterList.findParameterByCode ("ovsp")->setValue (1.0f);
        board->parameterList.findParameterByCode ("amps")->setValue (0.0f);
    });
    // While this thread waits here it pumps no messages, so a rebuild found right after the join
    // could only have happened on the audio thread.
    audio.join();
    EXPECT_EQ (board->getOversamplingExponent(), 0) << "no rebuild on the audio thread";
    EXPECT_EQ (board->getAmpModel()->getModelNumber(), 1);
    // The normalised 1.0 stands for the top of the range, exponent 4 or 16x. Once the pump has
    // carried out the rebuild, the amp is gone too, and the latency is the oversampler's alone.
    EXPECT_TRUE (pumpUntil ([&] { return board->getOversamplingExponent() == 4; }));
    EXPECT_EQ (board->getAmpModel()->getModelNumber(), 0);
    EXPECT_EQ (board->getLatencySamples(), (int) board->getOversampling()->getLatencyInSamples());
    EXPECT_FALSE (board->isSuspended());

    // A rebuild inside someone else's suspension (a preparation) leaves it in place.
    board->suspendProcessing (true);
    setPlain (*board, "ovsp", 2.0f);
    // No messages are pumped in between, so the rebuild must have finished inside `setPlain`.
    EXPECT_EQ (board->getOversamplingExponent(), 2);
    EXPECT_TRUE (board->isSuspended());
    board->suspendProcessing (false);
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (board->setBusesLayout (mono));
    EXPECT_FALSE (board->isSuspended());
}

struct ThreadCase
{
    int factorExponent;
    int block;
};
void PrintTo (const ThreadCase& c, std::ostream* os) { *os << (1 << c.factorExponent) << "x, " << c.block << " samples"; }

class BoardThreadTest : public BoardTest, public ::testing::WithParamInterface<ThreadCase> {};

// Three threads share one board: one plays audio, one saves state over and over, and this one
// edits the chain, restores state and changes factor and amp. The test asks for finite output and
// a board that isn't left suspended.
TEST_P (BoardThreadTest, ChainEditsStateAndRebuildsWhileAudioRuns)
{
    const auto c = GetParam();
    auto board = makeBoard (48000.0, c.block);
    setPlain (*board, "ovsp", (float) c.factorExponent);
    std::atomic<bool> running { true };
    // Goes from true to false at the first bad sample and is not set back, so a single failure in
    // the run is kept until the end.
    std::atomic<bool> finite { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, c.block);
        juce::MidiBuffer midi;
        int n = 0;
        while (running.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.block; ++i)
                    buffer.setSample (ch, i, 0.3f * std::sin (0.02f * (float) (n + i)));
            hostCallback (*board, buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.block; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        finite = false;
            // Moves the phase on by a block, so the sine has no jumps at block borders.
            n += c.block;
            ++blocks;
        }
    });
    std::thread stateWriter ([&] {
        while (running.load())
        {
            juce::MemoryBlock state;
            board->getStateInformation (state);
            std::this_thread::yield();
        }
    });

    juce::MemoryBlock saved;
    // The fixed seed makes the sequence of edits repeatable for each block size; how they
    // interleave with the other threads still varies from run to run.
    juce::Random random (1234 + c.block);
    for (int step = 0; step < 60; ++step)
    {
        // Adding a pedal has two of the seven cases and removing one has a single case, so the
        // chain tends to have something in it to remove or reverse.
        switch (random.nextInt (7))
        {
            case 0:
            case 1: board->pedalChain.addPedal (PedalChain::createPedal (1 + random.nextInt (8))); break;
            case 2:
                if (! board->pedalChain.pedals.isEmpty())
                    board->pedalChain.removePedal (board->pedalChain.pedals[random.nextInt (board->pedalChain.pedals.size())]);
                break;
            case 3:
            {
                // Works on a copy of the list, so the live chain changes in the one call to
                // `setPedals`: the same pedals in a new order.
                auto reversed = board->pedalChain.pedals;
                std::reverse (reversed.begin(), reversed.end());
                board->pedalChain.setPedals (reversed);
                break;
            }
            case 4: board->getStateInformation (saved); break;
            case 5:
                // Nothing has been saved until case 4 has come up once, and an empty block is no
                // state to restore.
                if (saved.getSize() > 0)
                    board->setStateInformation (saved.getData(), (int) saved.getSize());
                break;
            // Both parameters take the plain values 0 to 4, so one draw serves either.
            case 6: setPlain (*board, random.nextBool() ? "ovsp" : "amps", (float) random.nextInt (5)); break;
        }
        // Lets work that was put off to the message loop run between the edits, while audio goes
        // on.
        pumpMessages (2);
    }
    // The edits may be over before the audio thread has done much, so the test waits for at least
    // 20 blocks.
    while (blocks.load() < 20)
        std::this_thread::yield();
    // Must come before the joins, since both loops run until they see it.
    running = false;
    audio.join();
    stateWriter.join();
    EXPECT_TRUE (finite.load());
    EXPECT_FALSE (board->isSuspended());
}

INSTANTIATE_TEST_SUITE_P (FactorsAndBlocks, BoardThreadTest,
    ::testing::Values (ThreadCase { 0, 64 }, ThreadCase { 2, 1000 }, ThreadCase { 4, 128 }));

struct AllocationCase
{
    double rate;
    int block;
    int factorExponent;
};
void PrintTo (const AllocationCase& c, std::ostream* os)
{
    *os << c.rate << " Hz, " << c.block << " samples, " << (1 << c.factorExponent) << "x";
}

class BoardAllocationTest : public BoardTest, public ::testing::WithParamInterface<AllocationCase> {};

// Loads the chain with each pedal type from 1 to 8 and turns the gate on, so that their code runs
// inside the counted stretch too.
TEST_P (BoardAllocationTest, ProcessBlockNeverAllocates)
{
    const auto c = GetParam();
    auto board = makeBoard (c.rate, c.block);
    for (int type = 1; type <= 8; ++type)
        board->pedalChain.addPedal (PedalChain::createPedal (type));
    setPlain (*board, "ovsp", (float) c.factorExponent);
    setPlain (*board, "gate", 2.0f);
    board->reset();

    juce::AudioBuffer<float> buffer (2, c.block);
    juce::MidiBuffer midi;
    // Writes into the existing buffer and allocates nothing, so it can be called while allocations
    // are counted. The block number sets the phase: block 3 of 1024 samples begins at sample 3072.
    auto fill = [&] (int block) {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.block; ++i)
                buffer.setSample (ch, i, 0.4f * std::sin (0.01f * (float) (block * c.block + i)));
    };
    for (int b = 0; b < 3; ++b)
    {
        fill (b);
        board->processBlock (buffer, midi); // the thread's scratch arena is made here
    }
    // Counting starts after three warm-up blocks, so what is set up once on first use stays out of
    // the count. The five blocks that follow must do with the memory already there.
    QN::Test::AllocationCounter::Scope count;
    for (int b = 3; b < 8; ++b)
    {
        fill (b);
        board->processBlock (buffer, midi);
    }
    EXPECT_EQ (count.allocations(), 0u);
}

// The largest case, 3000 samples at 16x, makes 48000 oversampled samples per channel in a single
// call.
INSTANTIATE_TEST_SUITE_P (RatesBlocksFactors, BoardAllocationTest,
    ::testing::Values (AllocationCase { 44100.0, 32, 0 }, AllocationCase { 48000.0, 1024, 2 },
                       AllocationCase { 48000.0, 3000, 4 }, AllocationCase { 96000.0, 512, 1 }));
} // namespace QN::Test
