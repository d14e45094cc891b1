/*
 * Drives a pedal with repeatable signals through processBlock and measures how far its output lies
 * from stored tables or from another output. expectMatchesReference joins the pieces: for each
 * sample rate it loads a table and builds the matching input, then for each block size it creates
 * a pedal, sets its knobs, prepares it and runs it in mono and in stereo. The pedal registry is
 * the one piece of shared state; the signal and measuring functions depend on their arguments
 * alone.
 */
#include "support/PedalTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

namespace PedalTest
{
std::vector<PedalRow>& registry()
{
    // Built on the first call, so Registration objects at namespace scope can add rows whatever
    // order the test files are initialised in.
    static std::vector<PedalRow> rows;
    return rows;
}

void setParameter (PedalProcessor& pedal, const juce::String& name, float plainValue)
{
    auto* p = pedal.parameterList.findParameterByName (name);
    // A fatal assertion leaves only this function: after an unknown name the caller carries on
    // with the parameter unset.
    ASSERT_NE (p, nullptr) << name;
    p->setPlainValue (plainValue, QN::Parameter::restore);
}

void prepare (PedalProcessor& pedal, double sampleRate, int blockSize)
{
    pedal.setRateAndBufferSizeDetails (sampleRate, blockSize);
    pedal.prepareToPlay (sampleRate, blockSize);
}

Channels referenceSignal (double fs)
{
    const auto n = (std::size_t) std::lround (0.12 * fs);
    Channels out (2, std::vector<float> (n));
    const double twoPi = 2.0 * 3.14159265358979323846;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double t = (double) i / fs;
        // Quiet, loud, then silent for 40 ms each, so the table also covers what the pedal does
        // after its input stops. At 48 kHz the steps fall on samples 1920 and 3840 of 5760.
        const double env = t < 0.04 ? 0.05 : (t < 0.08 ? 0.8 : 0.0);
        out[0][i] = (float) (env * (0.6 * std::sin (twoPi * 220.0 * t) + 0.3 * std::sin (twoPi * 3150.0 * t)));
        out[1][i] = (float) (env * (0.5 * std::sin (twoPi * 330.0 * t + 0.3) + 0.4 * std::sin (twoPi * 5000.0 * t)));
    }
    return out;
}

Channels noise (int numChannels, int n, float amplitude, unsigned seed)
{
    // One generator fills the channels in turn, so they differ from each other, and a new n also
    // changes every channel after the first.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    Channels out ((std::size_t) numChannels, std::vector<float> ((std::size_t) n));
    for (auto& ch : out)
        for (auto& s : ch)
            s = dist (rng);
    return out;
}

// Needs at least one channel, none shorter than the first, and a blockSize above zero, or the loop
// would not advance.
Channels run (PedalProcessor& pedal, const Channels& input, int blockSize)
{
    const int numChannels = (int) input.size();
    const int n = (int) input[0].size();
    Channels out = input;
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < n; start += blockSize)
    {
        const int len = std::min (blockSize, n - start);
        // The last block is shortened, not padded: 5760 samples in blocks of 512 end with one of
        // 128. The final true keeps the memory already allocated.
        buffer.setSize (numChannels, len, false, false, true);
        for (int c = 0; c < numChannels; ++c)
            buffer.copyFrom (c, 0, input[(std::size_t) c].data() + start, len);
        pedal.processBlock (buffer, midi);
        for (int c = 0; c < numChannels; ++c)
            std::copy_n (buffer.getReadPointer (c), len, out[(std::size_t) c].data() + start);
    }
    return out;
}

ReferenceOutput loadReference (const std::string& code, const std::string& caseName, double fs)
{
    ReferenceOutput out;
    const std::string path = std::string (QN_PEDAL_REFERENCE_DIR) + "/" + code + "_" + caseName + "_"
                             + std::to_string ((int) fs) + ".txt";
    std::ifstream file (path);
    // ASSERT cannot be used in a function that returns a value, so a missing file yields empty
    // columns and the caller has to check the size.
    EXPECT_TRUE (file.good()) << "missing reference table " << path;
    std::string line;
    while (std::getline (file, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream row (line);
        double m, l, r;
        row >> m >> l >> r;
        out.mono.push_back (m);
        out.left.push_back (l);
        out.right.push_back (r);
    }
    return out;
}

double maxDifference (const std::vector<float>& a, const std::vector<double>& b)
{
    double d = 0.0;
    for (std::size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        d = std::max (d, std::abs ((double) a[i] - b[i]));
    return d;
}

double maxDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    double d = 0.0;
    for (std::size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        d = std::max (d, std::abs ((double) a[i] - (double) b[i]));
    return d;
}

double toneMagnitude (const std::vector<float>& x, double f, double fs, std::size_t start)
{
    double re = 0.0, im = 0.0;
    const double w = 2.0 * 3.14159265358979323846 * f / fs;
    for (std::size_t i = start; i < x.size(); ++i)
    {
        re += x[i] * std::cos (w * (double) i);
        im -= x[i] * std::sin (w * (double) i);
    }
    // Scaled so that a sine of amplitude 0.5 over whole periods gives 0.5. Start must lie below
    // x.size(), as the divisor is the number of samples summed.
    return 2.0 * std::sqrt (re * re + im * im) / (double) (x.size() - start);
}
} // namespace PedalTest

namespace PedalTest
{
void expectMatchesReference (const std::string& code, const std::function<std::unique_ptr<PedalProcessor>()>& create,
                             const ReferenceCase& rc, double tolerance)
{
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        const auto expected = loadReference (code, rc.name, fs);
        const auto input = referenceSignal (fs);
        // maxDifference looks at the common length only, so an empty or short table would
        // otherwise pass.
        ASSERT_EQ (expected.mono.size(), input[0].size());

        for (int block : { 1, 64, 512, 1500 })
        {
            SCOPED_TRACE (testing::Message() << code << " " << rc.name << " at " << fs << " Hz, blocks of " << block);
            auto pedal = create();
            for (const auto& [name, value] : rc.knobs)
                setParameter (*pedal, name, value);
            prepare (*pedal, fs, block);

            const auto mono = run (*pedal, { input[0] }, block);
            // Both runs use the same pedal; the reset keeps the mono run's state out of the stereo
            // comparison.
            pedal->reset();
            const auto stereo = run (*pedal, input, block);

            EXPECT_LT (maxDifference (mono[0], expected.mono), tolerance);
            EXPECT_LT (maxDifference (stereo[0], expected.left), tolerance);
            EXPECT_LT (maxDifference (stereo[1], expected.right), tolerance);
        }
    }
}
} // namespace PedalTest
