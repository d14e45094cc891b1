#pragma once
// Helpers of the single-pedal plug-in tests: the eight processors as their plug-ins
// build them, driven through the host entry points.
#include "pedals/QZ01/Qz01AudioProcessor.h"
#include "pedals/QZ02/Qz02AudioProcessor.h"
#include "pedals/QZ03/Qz03AudioProcessor.h"
#include "pedals/QZ04/Qz04AudioProcessor.h"
#include "pedals/QZ05/Qz05AudioProcessor.h"
#include "pedals/QZ06/Qz06AudioProcessor.h"
#include "pedals/QZ07/Qz07AudioProcessor.h"
#include "pedals/QZ08/Qz08AudioProcessor.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace SingleTest
{
using Channels = std::vector<std::vector<float>>;

struct Product
{
    std::string code;
    std::function<std::unique_ptr<PedalProcessor>()> create;
    int ovspDefault;       // -1: no own oversampling
    bool ovspAutomatable;
};

inline void PrintTo (const Product& p, std::ostream* os) { *os << p.code; }

/** The eight products, in code order. */
const std::vector<Product>& products();
/** The three with their own oversampling. */
std::vector<Product> oversamplingProducts();

/** A state or ".pst" file as the older plug-ins wrote it, `length` bytes: tag, 32 unread
    bytes, Power and the other values as little-endian floats (as many as fit), any bytes
    after them filled with a value that is never read. */
juce::MemoryBlock legacyBytes (const char* tag, std::initializer_list<float> values, int length);

/** {inputs, outputs}: 2/2, 1/1, 1/2. */
juce::AudioProcessor::BusesLayout layout (int inputs, int outputs);

/** Applies a layout as a host does; false when refused. */
bool setLayout (juce::AudioProcessor& p, int inputs, int outputs);

/** A parameter by id or display name, as a restore sets it (plain value). */
void setPlain (PedalProcessor& p, const juce::String& idOrName, float plainValue);

/** The same when the pedal has such a parameter; false otherwise. */
bool setPlainIfPresent (PedalProcessor& p, const juce::String& idOrName, float plainValue);

/** prepareToPlay as a host calls it. */
void prepare (PedalProcessor& p, double sampleRate, int blockSize);

/** Deterministic noise, n samples per channel in [-amplitude, amplitude]. */
Channels noise (int numChannels, int n, float amplitude, unsigned seed = 1);

/** The input as the host hands it: as many channels as the buffer has (the larger of the
    bus counts), channels without input filled by `spare` (undefined content in a host). */
Channels hostBuffer (const Channels& inputs, int numBufferChannels, float spare);

/** Runs `input` through processBlock (or processBlockBypassed) in blocks of `blockSize`. */
Channels run (PedalProcessor& p, const Channels& input, int blockSize, bool bypassed = false);

/** Installs the test setup of the update check: a closed local port, caches in scratch. */
void pointUpdateChecksAtClosedPort();
} // namespace SingleTest
