/*
 * Builds the inputs of the pedal tests and drives the processors through the calls a host makes. A
 * test takes a Product from the table, creates a processor, sets its layout and parameters, calls
 * prepare and then passes sample vectors through run. Samples travel as one vector per channel,
 * and run hands back a processed copy, so one input can serve several runs to be compared. The
 * update check setup is separate and has to be in place before a processor is created.
 */
#include "single/SingleShellSupport.h"

#include "QNModules/QNWebServices/UpdateManager.h"
#include "QNModules/QNWebServices/WebServiceConfig.h"
#include "tests/support/TestSupport.h"

#include <cstring>
#include <random>

namespace SingleTest
{
// The length must be at least 4, since the tag is copied without a check.
juce::MemoryBlock legacyBytes (const char* tag, std::initializer_list<float> values, int length)
{
    juce::MemoryBlock data ((size_t) length, true);
    auto* bytes = static_cast<char*> (data.getData());
    std::memcpy (bytes, tag, 4);
    // Values start after the 4 tag bytes and 32 bytes left at zero. With length 46, two floats fit
    // at 36 and 40, a third would end at 48 and is dropped, and bytes 44 and 45 get the filler.
    int offset = 36;
    for (float v : values)
    {
        if (offset + 4 > length)
            break;
        juce::uint32 bits;
        std::memcpy (&bits, &v, 4);
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (bytes + offset, &bits, 4);
        offset += 4;
    }
    for (; offset < length; ++offset)
        bytes[offset] = (char) 0x5a; // trailing bytes are never read
    return data;
}

const std::vector<Product>& products()
{
    // The third column is an exponent: 2 means a factor of 1 << 2 = 4, 1 means 2.
    static const std::vector<Product> table {
        { "QZ01", [] { return std::make_unique<Qz01AudioProcessor>(); }, 2, false },
        { "QZ02", [] { return std::make_unique<Qz02AudioProcessor>(); }, 2, false },
        { "QZ03", [] { return std::make_unique<Qz03AudioProcessor> (false); }, -1, false },
        { "QZ04", [] { return std::make_unique<Qz04AudioProcessor>(); }, 1, true },
        { "QZ05", [] { return std::make_unique<Qz05AudioProcessor>(); }, -1, false },
        { "QZ06", [] { return std::make_unique<Qz06AudioProcessor> (false); }, -1, false },
        { "QZ07", [] { return std::make_unique<Qz07AudioProcessor> (false); }, -1, false },
        { "QZ08", [] { return std::make_unique<Qz08AudioProcessor> (false); }, -1, false },
    };
    return table;
}

std::vector<Product> oversamplingProducts()
{
    std::vector<Product> result;
    for (const auto& p : products())
        if (p.ovspDefault >= 0)
            result.push_back (p);
    return result;
}

juce::AudioProcessor::BusesLayout layout (int inputs, int outputs)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
    l.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
    return l;
}

bool setLayout (juce::AudioProcessor& p, int inputs, int outputs)
{
    return p.setBusesLayout (layout (inputs, outputs));
}

void setPlain (PedalProcessor& p, const juce::String& idOrName, float plainValue)
{
    // A four-letter display name such as "Mode" is tried as a code first, then found by name.
    auto* parameter = idOrName.length() == 4 ? p.parameterList.findParameterByCode (idOrName.toRawUTF8()) : nullptr;
    if (parameter == nullptr)
        parameter = p.parameterList.findParameterByName (idOrName);
    // The parameter must exist; for one that only some pedals have, use setPlainIfPresent.
    jassert (parameter != nullptr);
    parameter->setPlainValue (plainValue, QN::Parameter::restore);
}

bool setPlainIfPresent (PedalProcessor& p, const juce::String& idOrName, float plainValue)
{
    auto* parameter = idOrName.length() == 4 ? p.parameterList.findParameterByCode (idOrName.toRawUTF8()) : nullptr;
    if (parameter == nullptr)
        parameter = p.parameterList.findParameterByName (idOrName);
    if (parameter == nullptr)
        return false;
    parameter->setPlainValue (plainValue, QN::Parameter::restore);
    return true;
}

void prepare (PedalProcessor& p, double sampleRate, int blockSize)
{
    // Stores the rate and block size in the processor first, so that prepareToPlay already sees
    // the new values when it queries them.
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
}

Channels noise (int numChannels, int n, float amplitude, unsigned seed)
{
    // One generator fills the channels in turn, so they differ from each other while equal
    // arguments repeat the same noise.
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    Channels x ((size_t) numChannels, std::vector<float> ((size_t) n));
    for (auto& channel : x)
        for (auto& v : channel)
            v = dist (gen);
    return x;
}

Channels hostBuffer (const Channels& inputs, int numBufferChannels, float spare)
{
    Channels buffer ((size_t) numBufferChannels, std::vector<float> (inputs[0].size(), spare));
    // Inputs beyond the buffer's channels are dropped.
    for (size_t c = 0; c < inputs.size() && c < buffer.size(); ++c)
        buffer[c] = inputs[c];
    return buffer;
}

Channels run (PedalProcessor& p, const Channels& input, int blockSize, bool bypassed)
{
    Channels output = input;
    const int numChannels = (int) output.size();
    const int total = (int) output[0].size();
    juce::MidiBuffer midi;
    // The block size must be positive or the loop would not advance. The last block may be
    // shorter: 6000 samples in blocks of 64 give 93 full blocks and one of 48.
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = juce::jmin (blockSize, total - start);
        // Points into the output copy, so each block is processed in place; there is room for two
        // channels at most.
        float* pointers[2] = { output[0].data() + start, numChannels > 1 ? output[1].data() + start : nullptr };
        juce::AudioBuffer<float> buffer (pointers, numChannels, n);
        if (bypassed)
            p.processBlockBypassed (buffer, midi);
        else
            p.processBlock (buffer, midi);
    }
    return output;
}

void pointUpdateChecksAtClosedPort()
{
    auto config = QN::makeProductWebServiceConfig();
    juce::StreamingSocket probe;
    // Port 0 lets the system pick a free port. It is read while the socket is still bound, then
    // closed so that nothing listens there.
    probe.createListener (0, "127.0.0.1");
    config.endpoint = juce::URL ("http://127.0.0.1:" + juce::String (probe.getBoundPort()) + "/licenses/");
    probe.close();
    config.publisherFolder = QN::Test::scratchHome().getChildFile ("publisher");
    config.cacheFolder = config.publisherFolder.getChildFile ("Cache");
    config.connectionTimeoutMs = 500;
    QN::UpdateManager::setDefaultConfigForTesting (config);
}
} // namespace SingleTest
