#pragma once

#include "pedals/common/PedalProcessor.h"

#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

namespace PedalTest
{
/** A parameter as the host and the editors must see it. */
struct ExpectedParameter
{
    enum class Kind { onOff, knob, choice };
    const char* id;
    const char* name;
    Kind kind;
    float defaultValue;   // plain value
    const char* helpText;
    bool global = false;
};

/** One pedal of the frame suite. */
struct PedalRow
{
    std::string code;
    std::function<std::unique_ptr<PedalProcessor>()> create;
    std::vector<ExpectedParameter> parameters;   // in host order, "Power" first
    bool stereoMatchesMono = true;               // false for pedals that spread a mono signal
};

std::vector<PedalRow>& registry();

/** Test names and failure messages show the pedal's code. */
inline void PrintTo (const PedalRow& row, std::ostream* os) { *os << row.code; }

/** Adds a pedal to the frame suite (use at namespace scope in the pedal's test file). */
struct Registration
{
    explicit Registration (PedalRow row) { registry().push_back (std::move (row)); }
};

using Channels = std::vector<std::vector<float>>;

/** Sets a parameter, found by its display name, to a plain value (a restore, as a preset does). */
void setParameter (PedalProcessor& pedal, const juce::String& name, float plainValue);

/** Sets the rate as a host does and prepares (rate change, then reset). */
void prepare (PedalProcessor& pedal, double sampleRate, int blockSize = 1024);

/** The test signal of the numpy reference: left (also the mono input) and right. */
Channels referenceSignal (double sampleRate);

/** A deterministic noise signal of n samples per channel in [-amplitude, amplitude]. */
Channels noise (int numChannels, int n, float amplitude, unsigned seed = 1);

/** Runs `input` through the host entry (processBlock) in blocks of `blockSize`. */
Channels run (PedalProcessor& pedal, const Channels& input, int blockSize);

/** Expected outputs of the numpy model: mono, stereo left, stereo right. */
struct ReferenceOutput
{
    std::vector<double> mono, left, right;
};

/** Loads the reference for `code`, `caseName` and `sampleRate` (fails the test when missing). */
ReferenceOutput loadReference (const std::string& code, const std::string& caseName, double sampleRate);

/** Largest |a - b| over the common length. */
double maxDifference (const std::vector<float>& a, const std::vector<double>& b);
double maxDifference (const std::vector<float>& a, const std::vector<float>& b);

/** Magnitude of the DFT of x at frequency f (one bin, any frequency). */
double toneMagnitude (const std::vector<float>& x, double frequency, double sampleRate, std::size_t start = 0);
} // namespace PedalTest

namespace PedalTest
{
/** One setting of a pedal in the numpy reference. */
struct ReferenceCase
{
    std::string name;                                  // as in pedal_reference.py
    std::vector<std::pair<const char*, float>> knobs;  // display name, plain value
};

/** Runs the pedal (mono and stereo) over the reference signal at 44.1, 48 and
    96 kHz in blocks of 1, 64, 512 and 1500 samples and compares every sample
    with the numpy model's output. */
void expectMatchesReference (const std::string& code, const std::function<std::unique_ptr<PedalProcessor>()>& create,
                             const ReferenceCase& referenceCase, double tolerance);
} // namespace PedalTest
