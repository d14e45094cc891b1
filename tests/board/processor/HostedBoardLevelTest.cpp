// Gorvane's amp section as a guitarist hears it through a host: the built VST3 and VST2
// binaries at their start-up settings and with each amp, fed a guitar-level signal. The
// board as loaded and every amp come out near the level that went in, the reverb sits at
// the level its knob promises against the dry path, and every amp keeps its low end while
// its top end stays dark. The figures are printed, so that a run shows where they are.
#include "dsp/Fft.h"
#include "tests/board/processor/BoardTestSupport.h"
#include "tests/board/processor/HostedBoard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace QN::Test
{
namespace
{
constexpr int blockSize = 512;
const double guitarRms = std::pow (10.0, -18.0 / 20.0); // -18 dBFS

double toDb (double ratio) { return 20.0 * std::log10 (ratio); }

/** Pink noise as audio measurements use it: -3 dB per octave from 20 Hz to 20 kHz, nothing
    outside (white noise from a fixed seed, shaped in one long transform), at -18 dBFS RMS. */
std::vector<float> pinkNoise (std::size_t n, double rate)
{
    std::size_t size = 1;
    while (size < n)
        size *= 2;
    QN::RealFft fft (size);
    auto time = QN::makeFftArray<float> (size);
    auto spectrum = QN::makeFftArray<std::complex<float>> (size / 2 + 1);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i < size; ++i)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        time[i] = (float) ((double) (state >> 11) / 4503599627370496.0 - 1.0); // -1 .. 1
    }
    fft.forward (time.get(), spectrum.get());
    for (std::size_t k = 0; k <= size / 2; ++k)
    {
        const double f = (double) k * rate / (double) size;
        spectrum[k] *= (float) (f >= 20.0 && f <= 20000.0 ? 1.0 / std::sqrt (f / 1000.0) : 0.0);
    }
    fft.inverse (spectrum.get(), time.get());

    double energy = 0;
    for (std::size_t i = 0; i < n; ++i)
        energy += (double) time[i] * time[i];
    const double scale = guitarRms / std::sqrt (energy / (double) n);
    std::vector<float> out (n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = (float) (time[i] * scale);
    return out;
}

class HostedBoardLevelTest : public BoardTest, public ::testing::WithParamInterface<Format>
{
protected:
    /** The same signal into both inputs (a guitar track); both outputs, one after the other. */
    static std::vector<float> process (juce::AudioPluginInstance& p, const std::vector<float>& input)
    {
        const auto n = input.size();
        std::vector<float> out (2 * n);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (std::size_t start = 0; start < n; start += blockSize)
        {
            const int count = (int) std::min<std::size_t> (blockSize, n - start);
            buffer.setSize (2, count, false, false, true);
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, input.data() + start, count);
            p.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + count, out.begin() + (std::ptrdiff_t) (c * n + start));
        }
        return out;
    }

    /** A host's change of a parameter, handed over (the VST3 wrapper does so inside a block). */
    static void set (juce::AudioPluginInstance& p, const char* name, float normalised)
    {
        auto* parameter = hostedParameter (p, name);
        ASSERT_NE (parameter, nullptr);
        parameter->setValueNotifyingHost (normalised);
        process (p, std::vector<float> (2 * blockSize, 0.0f));
        pumpMessages (50);
    }

    static float ampValue (int amp) { return (float) amp / 4.0f; } // "Off", "Amp #1" .. "Amp #4"

    /** Output level over input level of pink noise at -18 dBFS, in dB, after a second to settle. */
    static double pinkLevel (juce::AudioPluginInstance& p, double rate)
    {
        const auto settle = (std::size_t) rate, measure = (std::size_t) (4 * rate);
        const auto in = pinkNoise (settle + measure, rate);
        const auto out = process (p, in);
        double inEnergy = 0, outEnergy = 0;
        for (std::size_t i = settle; i < in.size(); ++i)
        {
            inEnergy += 2.0 * in[i] * in[i];
            outEnergy += (double) out[i] * out[i] + (double) out[in.size() + i] * out[in.size() + i];
        }
        return 10.0 * std::log10 (outEnergy / inEnergy);
    }

    /** Gain in dB at `frequency` of a quiet sine (-40 dBFS), measured over one second after half a second. */
    static double sineGain (juce::AudioPluginInstance& p, double rate, double frequency)
    {
        const double amplitude = 0.01, pi = 3.14159265358979323846;
        const auto settle = (std::size_t) (rate / 2), measure = (std::size_t) rate; // whole periods of every integer frequency
        std::vector<float> in (settle + measure);
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = (float) (amplitude * std::sin (2 * pi * frequency * (double) i / rate));
        const auto out = process (p, in);
        double c = 0, s = 0;
        for (std::size_t i = settle; i < in.size(); ++i)
        {
            const double phase = 2 * pi * frequency * (double) i / rate;
            c += out[i] * std::cos (phase);
            s += out[i] * std::sin (phase);
        }
        return toDb (2.0 * std::hypot (c, s) / (double) measure / amplitude);
    }
};
} // namespace

// Pink noise at -18 dBFS RMS comes out within 3 dB of its level: as the board loads (Amp #1,
// Reverb 4.0) and with each amp and the reverb off, at the usual rates; "Off" is transparent.
TEST_P (HostedBoardLevelTest, PinkNoiseComesOutNearItsInputLevel)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto board = loadHostedBoard (GetParam(), rate, blockSize);
        ASSERT_NE (board, nullptr);
        const auto where = juce::String (GetParam().name) + " at " + juce::String (rate, 0) + " Hz";

        const double asLoaded = pinkLevel (*board, rate);
        std::printf ("[board level] %s, as loaded (Amp #1, Reverb 4.0): %+.1f dB\n", where.toRawUTF8(), asLoaded);
        EXPECT_NEAR (asLoaded, 0.0, 3.0) << where << ", as loaded";

        set (*board, "Reverb", 0.0f);
        for (int amp = 1; amp <= 4; ++amp)
        {
            set (*board, "Amp Select", ampValue (amp));
            const double level = pinkLevel (*board, rate);
            std::printf ("[board level] %s, Amp #%d, reverb off: %+.1f dB\n", where.toRawUTF8(), amp, level);
            EXPECT_NEAR (level, 0.0, 3.0) << where << ", Amp #" << amp;
        }

        set (*board, "Amp Select", ampValue (0));
        const double off = pinkLevel (*board, rate);
        std::printf ("[board level] %s, Amp Off, reverb off: %+.2f dB\n", where.toRawUTF8(), off);
        EXPECT_NEAR (off, 0.0, 0.05) << where << ", Amp Off";
    }
}

// With the amp off the board is its dry path plus the reverb send. An impulse in: the dry
// impulse comes out at once and the send's response after it. The send's mean power over
// 100 Hz to 10 kHz against the dry path is what the knob law gives for a response with
// its largest sample at 1.0: about 0 dB at 10, about -23 dB at the start-up value 4.0.
TEST_P (HostedBoardLevelTest, ReverbSendSitsAtItsKnobLevelAgainstTheDryPath)
{
    const double rate = 48000.0;
    auto board = loadHostedBoard (GetParam(), rate, blockSize);
    ASSERT_NE (board, nullptr);
    set (*board, "Amp Select", ampValue (0));

    const std::size_t length = 1 << 18; // 5.5 s: the whole tail
    QN::RealFft fft (length);
    auto time = QN::makeFftArray<float> (length);
    auto spectrum = QN::makeFftArray<std::complex<float>> (length / 2 + 1);

    struct Case
    {
        float knob;
        double lowest, highest;
    };
    for (const auto& c : { Case { 10.0f, -3.0, 3.0 }, Case { 4.0f, -26.0, -20.0 } })
    {
        set (*board, "Reverb", c.knob / 10.0f);
        process (*board, std::vector<float> ((std::size_t) rate / 2, 0.0f)); // the send's 10 ms glide
        std::vector<float> in (length, 0.0f);
        in[0] = 1.0f;
        const auto out = process (*board, in);

        for (int channel = 0; channel < 2; ++channel)
        {
            for (std::size_t i = 0; i < length; ++i)
                time[i] = out[(std::size_t) channel * length + i] - in[i]; // the send alone
            fft.forward (time.get(), spectrum.get());
            double power = 0;
            int bins = 0;
            for (std::size_t k = 0; k <= length / 2; ++k)
            {
                const double f = (double) k * rate / (double) length;
                if (f >= 100.0 && f <= 10000.0)
                {
                    power += std::norm (std::complex<double> (spectrum[k]));
                    ++bins;
                }
            }
            const double wet = 10.0 * std::log10 (power / bins);
            std::printf ("[board level] %s, Amp Off, Reverb %.1f, channel %d: wet %+.1f dB against dry\n",
                         GetParam().name, (double) c.knob, channel, wet);
            EXPECT_GE (wet, c.lowest) << "Reverb " << c.knob;
            EXPECT_LE (wet, c.highest) << "Reverb " << c.knob;
        }
    }
}

// A quiet guitar through each whole amp (reverb off): 100 Hz no more than 9 dB below 1 kHz
// for any amp and no more than 6 dB below on average, and 10 kHz at least 15 dB below
// 1 kHz, at the usual rates (the built-in responses are resampled to them).
TEST_P (HostedBoardLevelTest, EveryAmpKeepsItsLowEndAndADarkTop)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto board = loadHostedBoard (GetParam(), rate, blockSize);
        ASSERT_NE (board, nullptr);
        const auto where = juce::String (GetParam().name) + " at " + juce::String (rate, 0) + " Hz";
        set (*board, "Reverb", 0.0f);

        double lowSum = 0;
        for (int amp = 1; amp <= 4; ++amp)
        {
            set (*board, "Amp Select", ampValue (amp));
            const double mid = sineGain (*board, rate, 1000.0);
            const double low = sineGain (*board, rate, 100.0) - mid;
            const double top = sineGain (*board, rate, 10000.0) - mid;
            std::printf ("[board level] %s, Amp #%d, -40 dBFS sine: 100 Hz %+.1f dB, 10 kHz %+.1f dB against 1 kHz\n",
                         where.toRawUTF8(), amp, low, top);
            EXPECT_GE (low, -9.0) << where << ", Amp #" << amp;
            EXPECT_LE (top, -15.0) << where << ", Amp #" << amp;
            lowSum += low;
        }
        EXPECT_GE (lowSum / 4.0, -6.0) << where << ": the four amps' 100 Hz on average";
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedBoardLevelTest,
    ::testing::Values (Format { true, "VST3" }, Format { false, "VST2" }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace QN::Test
