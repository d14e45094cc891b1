// The processor base and the host state chunk.
#include "QNModules/core/BaseAudioProcessor.h"
#include "QNModules/core/ProductIdentity.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

using QN::BaseAudioProcessor;
using QN::Parameter;

namespace
{
// Runs a small concrete processor through the calls a host makes and checks three things: what the
// overridden hooks saw, what was left in the audio buffer and what a listener was told. The test
// processor logs its sub-blocks and lets a test inject behaviour through a callback. The byte
// helpers build a state chunk or take one apart, so that a test can damage a single field and
// leave the rest valid. Where a report could come late from the message thread, messages are
// pumped before the listener's record is judged.
struct SubBlock
{
    int numSamples;
    const float* firstChannel;
    juce::MidiBuffer* midi;
    unsigned int mxcsr;
};

// The hooks only count their calls, while `latency` and `tail` are plain values that a test sets
// and the base class reads back through computeLatency and getTailLengthSamples. Nothing in
// process changes the audio unless `onProcess` is set, so whatever a test plants in the buffer
// comes out as if the plug-in had produced it.
class TestProcessor : public BaseAudioProcessor
{
public:
    explicit TestProcessor (const BusesProperties& buses = BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo())
                                .withOutput ("Output", juce::AudioChannelSet::stereo()))
        : BaseAudioProcessor (buses)
    {
        power = new Parameter ("bypa", "Power", true);
        gain = new Parameter ("igai", "Input", "dB", juce::NormalisableRange<float> (-24, 24, 0.1f), 0.0f);
        global = new Parameter ("glob", "Global", "", {}, 0.5f);
        global->setGlobal();
        // The order of these calls fixes the parameter indices: power 0, gain 1, global 2. The
        // notification test compares the reported index with the literal 1. The processor owns the
        // parameters from here on, and the raw pointers are kept only for access by the tests.
        addParameter (power);
        addParameter (gain);
        addParameter (global);
    }

    static BusesProperties layout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        return BusesProperties().withInput ("Input", in).withOutput ("Output", out);
    }

    void sampleRateChanged() override { ++sampleRateChanges; }
    void channelsChanged() override { ++channelChanges; }
    void reset() override { ++resets; }
    int computeLatency() override { return latency; }
    int getTailLengthSamples() const override { return tail; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // The control register has to be read here, inside the call, because the flush mode is in
        // force only for the duration of the block. The channel pointer is kept for comparing
        // addresses and must not be read once the test's buffer is gone.
        blocks.push_back ({ buffer.getNumSamples(), buffer.getReadPointer (0), &midi, QN::ScopedFlushToZero::getControlRegister() });
        if (onProcess)
            onProcess (buffer);
    }

    void processBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // Nothing is added to `blocks` here, so an empty `blocks` after a bypassed call shows that
        // process was not called in its place.
        ++bypassedCalls;
        if (onProcess)
            onProcess (buffer);
    }

    Parameter* power;
    Parameter* gain;
    Parameter* global;
    int sampleRateChanges = 0, channelChanges = 0, resets = 0, bypassedCalls = 0;
    int latency = 0, tail = 0;
    std::vector<SubBlock> blocks;
    std::function<void (juce::AudioBuffer<float>&)> onProcess;
};

// Has no lock, so it suits tests whose callbacks arrive on the test's own thread. The test that
// builds and restores on other threads brings its own listener with a mutex.
struct HostListener : juce::AudioProcessorListener
{
    int latencyChanges = 0;
    std::vector<std::pair<int, float>> params;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { params.push_back ({ index, value }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++latencyChanges;
    }
};

juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock m;
    p.getStateInformation (m);
    return m;
}

// Skips the 8 header bytes (4 of magic, 4 of length) and takes the length from the chunk itself
// without checking it against the block size. Use it only on chunks that stateOf has just
// produced, not on damaged ones.
juce::String xmlTextOf (const juce::MemoryBlock& m)
{
    return juce::String::fromUTF8 (static_cast<const char*> (m.getData()) + 8,
                                   (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (m.getData()) + 4));
}

// Writes the low byte first whatever the machine's byte order, and needs no alignment: 0x80000010
// becomes the bytes 10 00 00 80.
void writeLE (void* where, juce::uint32 value)
{
    auto* b = static_cast<juce::uint8*> (where);
    for (int i = 0; i < 4; ++i)
        b[i] = (juce::uint8) (value >> (8 * i));
}

// Wraps any text in a correct header, so that a refusal in a test comes from the text and not from
// the framing. The length counts UTF-8 bytes, not characters, and leaves out the closing zero
// byte: n bytes of text make a chunk of n + 9 bytes.
juce::MemoryBlock chunkFromText (const juce::String& xml)
{
    juce::MemoryBlock m;
    juce::MemoryOutputStream out (m, false);
    out.write ("VC2!", 4);
    const auto utf8 = xml.toUTF8();
    const auto n = (juce::uint32) std::strlen (utf8);
    out.writeInt ((int) n);
    out.write (utf8, n);
    out.writeByte (0);
    return m;
}
} // namespace

//============================================================================== block processing
TEST (BaseAudioProcessor, SplitsIntoSubBlocksOfAtMost1024)
{
    TestProcessor p;
    p.prepareToPlay (48000, 2500);
    juce::AudioBuffer<float> buffer (2, 2500);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    // 2500 samples give 1024 + 1024 + 452. The addresses checked below show that the sub-blocks
    // are windows into the host's buffer at offsets 0, 1024 and 2048, not copies.
    ASSERT_EQ (p.blocks.size(), 3u);
    EXPECT_EQ (p.blocks[0].numSamples, 1024);
    EXPECT_EQ (p.blocks[1].numSamples, 1024);
    EXPECT_EQ (p.blocks[2].numSamples, 452);
    EXPECT_EQ (p.blocks[0].firstChannel, buffer.getReadPointer (0));
    EXPECT_EQ (p.blocks[1].firstChannel, buffer.getReadPointer (0) + 1024);
    EXPECT_EQ (p.blocks[2].firstChannel, buffer.getReadPointer (0) + 2048);
    // Each sub-block is handed the same MidiBuffer object, not a slice of it, so event positions
    // stay relative to the whole host block.
    for (auto& b : p.blocks)
        EXPECT_EQ (b.midi, &midi);
    // buffer.clear() above set JUCE's "is clear" flag. It must be off after processing: sub-blocks
    // write through pointers into this memory, and with the flag still set a later clear() would
    // skip its work and leave old audio behind.
    EXPECT_FALSE (buffer.hasBeenCleared());
}

TEST (BaseAudioProcessor, EmptyBlockCallsNothing)
{
    TestProcessor p;
    juce::AudioBuffer<float> buffer (2, 0);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_TRUE (p.blocks.empty());
}

TEST (BaseAudioProcessor, FlushToZeroForTheBlockOnly)
{
#if defined(__x86_64__) || defined(__SSE__)
    TestProcessor p;
    const auto before = QN::ScopedFlushToZero::getControlRegister();
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    ASSERT_EQ (p.blocks.size(), 1u);
    // In MXCSR, 0x8000 flushes denormal results to zero and 0x0040 reads denormal inputs as zero.
    // Both must be on inside the block, and the line below checks that the caller's register value
    // is restored in full.
    EXPECT_EQ (p.blocks[0].mxcsr & 0x8040u, 0x8040u);
    EXPECT_EQ (QN::ScopedFlushToZero::getControlRegister(), before);

    // a denormal produced inside the block is flushed
    volatile float tiny = 1.0e-30f;
    // The product is 1e-40, below the smallest normal float of about 1.2e-38, and `volatile` keeps
    // the multiplication at run time, where the register applies. Starting at 1 makes the test
    // fail if the callback never runs.
    float result = 1.0f;
    p.onProcess = [&] (juce::AudioBuffer<float>&) { result = tiny * 1.0e-10f; };
    p.processBlock (buffer, midi);
    EXPECT_EQ (result, 0.0f);
    EXPECT_NE (tiny * 1.0e-10f, 0.0f); // outside: denormals again
#else
    GTEST_SKIP() << "no MXCSR on this processor";
#endif
}

TEST (BaseAudioProcessor, OutputGuard)
{
    TestProcessor p;
    juce::MidiBuffer midi;
    // Processes 3000 samples (sub-blocks of 1024, 1024 and 952) at 0.25 with one planted sample.
    // Index 1500 lies in the second sub-block and 2999 in the last, so a bad value found late must
    // also silence the samples that were already processed.
    auto run = [&] (int channel, int index, float value) {
        juce::AudioBuffer<float> buffer (2, 3000);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 3000; ++i)
                buffer.setSample (ch, i, 0.25f);
        p.onProcess = nullptr;
        buffer.setSample (channel, index, value);
        p.processBlock (buffer, midi);
        return buffer;
    };
    // Asks for the cleared flag as well as a magnitude of zero, so the result counts as silent
    // only if the buffer was cleared as a whole.
    auto silent = [] (const juce::AudioBuffer<float>& b) {
        return b.hasBeenCleared() && b.getMagnitude (0, b.getNumSamples()) == 0.0f;
    };

    // The limit is inclusive: exactly 1000 passes with either sign. Floats near 1000 are about
    // 0.00006 apart, so 1000.0001f is a distinct value just above the limit and trips the guard.
    EXPECT_FALSE (silent (run (0, 5, 1000.0f)));
    EXPECT_FALSE (silent (run (1, 5, -1000.0f)));
    EXPECT_TRUE (silent (run (0, 2999, 1000.0001f)));
    EXPECT_TRUE (silent (run (1, 1500, -1000.0001f)));
    // NaN needs a case of its own because a plain "greater than 1000" comparison is false for it.
    EXPECT_TRUE (silent (run (1, 0, std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (silent (run (0, 7, std::numeric_limits<float>::infinity())));
    EXPECT_TRUE (silent (run (0, 7, -std::numeric_limits<float>::infinity())));
    // the next block is processed normally
    EXPECT_FALSE (silent (run (0, 7, 0.5f)));
}

TEST (BaseAudioProcessor, GuardIgnoresInputOnlyChannels)
{
    // Stereo in and mono out share a two-channel buffer in which channel 1 carries input only. A
    // NaN there never reaches the output, so the guard must report false and leave the good sample
    // in channel 0 alone.
    TestProcessor p (TestProcessor::layout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono()));
    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    buffer.setSample (0, 0, 0.5f);
    buffer.setSample (1, 3, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE (p.sanitizeOutputBuffer (buffer));
    EXPECT_EQ (buffer.getSample (0, 0), 0.5f);
}

TEST (BaseAudioProcessor, BypassedClearsExtraOutputs)
{
    TestProcessor p (TestProcessor::layout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()));
    juce::AudioBuffer<float> buffer (2, 2000);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 2000);
    // Mono in and stereo out: channel 1 has no input and still holds the 0.5 it was filled with.
    // The level is measured inside the callback to show that the channel is cleared before
    // processBypassed runs, and the start value of -1 shows whether the callback ran at all.
    float rightAtCall = -1.0f;
    p.onProcess = [&] (juce::AudioBuffer<float>& b) { rightAtCall = b.getMagnitude (1, 0, b.getNumSamples()); };
    juce::MidiBuffer midi;
    p.processBlockBypassed (buffer, midi);
    // One call for 2000 samples: the bypassed path is not split at 1024 as processBlock is.
    EXPECT_EQ (p.bypassedCalls, 1);
    EXPECT_EQ (rightAtCall, 0.0f);
    EXPECT_EQ (buffer.getSample (0, 100), 0.5f);
    EXPECT_TRUE (p.blocks.empty());

    // The output guard covers the bypassed path too: one sample of 5000 silences both channels.
    p.onProcess = [] (juce::AudioBuffer<float>& b) { b.setSample (0, 10, 5000.0f); };
    p.processBlockBypassed (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 2000), 0.0f);
}

//============================================================================== preparation
TEST (BaseAudioProcessor, PrepareProtocol)
{
    TestProcessor p;
    HostListener host;
    p.addListener (&host);
    EXPECT_EQ (p.preparedSampleRate, 0.0);
    p.latency = 64;
    p.prepareToPlay (44100, 512);
    p.prepareToPlay (44100, 256);
    // The second prepare has the same rate and only a new block size, so it resets again without
    // another sampleRateChanged. The latency is computed again as well, but the host is told once
    // because 64 has not changed.
    EXPECT_EQ (p.sampleRateChanges, 1);
    EXPECT_EQ (p.resets, 2);
    EXPECT_EQ (p.getLatencySamples(), 64);
    EXPECT_EQ (host.latencyChanges, 1);
    EXPECT_FALSE (p.isSuspended());
    p.prepareToPlay (96000, 256);
    EXPECT_EQ (p.sampleRateChanges, 2);
    EXPECT_EQ (p.preparedSampleRate, 96000.0);

    p.latency = 10;
    // Reports a new latency without another prepare. The count of 2 also shows that the prepare at
    // 96000, which kept 64, told the host nothing about latency.
    p.updateLatency();
    EXPECT_EQ (p.getLatencySamples(), 10);
    EXPECT_EQ (host.latencyChanges, 2);
    // `host` is declared after `p` and is destroyed first, so it has to be taken off the list
    // before the test ends.
    p.removeListener (&host);
}

TEST (BaseAudioProcessor, ZeroRateStaysSuspended)
{
    TestProcessor p;
    p.prepareToPlay (0.0, 512);
    EXPECT_EQ (p.sampleRateChanges, 0);
    EXPECT_EQ (p.resets, 0);
    EXPECT_TRUE (p.isSuspended());
    // a channel-layout change does not resume it
    p.numChannelsChanged();
    EXPECT_EQ (p.channelChanges, 1);
    EXPECT_TRUE (p.isSuspended());
    p.prepareToPlay (48000, 512);
    EXPECT_FALSE (p.isSuspended());
    p.numChannelsChanged();
    EXPECT_FALSE (p.isSuspended());
}

TEST (BaseAudioProcessor, TailAndFixedAnswers)
{
    TestProcessor p;
    p.tail = 4800;
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0); // no rate yet: finite
    // Sets the rate alone, without running prepareToPlay. 4800 samples at 48000 per second are 0.1
    // seconds.
    p.setRateAndBufferSizeDetails (48000, 512);
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 0.1);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "None");
    EXPECT_EQ (p.getProgramName (7), "None");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getName(), "Gorvane");
}

//============================================================================== host notification
TEST (BaseAudioProcessor, ReportsEveryKindButHostEdit)
{
    TestProcessor p;
    HostListener host;
    p.addListener (&host);
    // setValue is the way a host sets a parameter, so the change counts as the host's own and is
    // not echoed back to it, not even after the message queue has run.
    p.gain->setValue (0.75f);
    QN::Test::pumpMessages (30);
    EXPECT_TRUE (host.params.empty());

    for (int kind : { Parameter::userEdit, Parameter::restore, Parameter::linkedUpdate })
    {
        host.params.clear();
        p.gain->setNormalisedValue (kind * 0.1f, kind);
        QN::Test::pumpMessages (30);
        // Exactly one entry after pumping: the report neither goes missing nor comes a second time
        // from the message thread.
        ASSERT_EQ (host.params.size(), 1u) << kind;
        EXPECT_EQ (host.params[0].first, 1);
        EXPECT_FLOAT_EQ (host.params[0].second, p.gain->getValue());
    }
    // a host edit coalesced with a restore is still reported once
    host.params.clear();
    p.gain->setNormalisedValue (0.9f, Parameter::hostEdit);
    p.gain->setNormalisedValue (0.8f, Parameter::restore);
    QN::Test::pumpMessages (30);
    ASSERT_EQ (host.params.size(), 1u);
    EXPECT_FLOAT_EQ (host.params[0].second, 0.8f);
    p.removeListener (&host);
}

TEST (BaseAudioProcessor, HostHearsOfChangesOnlyInsideItsOwnCalls)
{
    // A VST2 host on Linux builds the processor on a thread of its own, its wrapper starts
    // listening afterwards, and our message thread is the wrapper's private thread. Any
    // report made later from there reaches the host on a thread it does not know: Ardour
    // then rewrote the controls it was still building for the plug-in. A start value set
    // in the constructor (as the board's) and a restored state must reach the host inside
    // its own calls, on its thread, and nothing may follow from the message thread.
    struct ThreadedHost : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            const std::lock_guard<std::mutex> lock (mutex);
            reports.push_back ({ index, juce::Thread::getCurrentThreadId() });
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        // Hands over the reports and empties the list in one step under the lock, so each check
        // sees only what has arrived since the last one.
        std::vector<std::pair<int, juce::Thread::ThreadID>> taken()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return std::exchange (reports, {});
        }
        std::mutex mutex;
        std::vector<std::pair<int, juce::Thread::ThreadID>> reports;
    } host;

    juce::MemoryBlock state;
    {
        TestProcessor saved;
        // Both values differ from those of the processor restored below (gain -3, power on), so
        // the restore has exactly two changes to report. The global parameter keeps its default
        // and must not appear.
        saved.gain->setPlainValue (6.0f, Parameter::userEdit);
        saved.power->setPlainValue (0.0f, Parameter::userEdit);
        state = stateOf (saved);
    }

    std::unique_ptr<TestProcessor> p;
    std::thread build ([&] {
        p = std::make_unique<TestProcessor>();
        p->gain->setPlainValue (-3.0f, Parameter::restore); // a product's start value
        p->addListener (&host);
    });
    build.join();
    QN::Test::pumpMessages (50);
    EXPECT_TRUE (host.taken().empty()) << "the host heard of the start value from the message thread";

    juce::Thread::ThreadID restoring = nullptr;
    std::vector<std::pair<int, juce::Thread::ThreadID>> duringTheCall;
    std::thread restore ([&] {
        restoring = juce::Thread::getCurrentThreadId();
        p->setStateInformation (state.getData(), (int) state.getSize());
        // Collected on the restoring thread as soon as the call returns and before messages are
        // pumped. This separates reports made inside the host's call from any that come later.
        duringTheCall = host.taken();
    });
    restore.join();
    QN::Test::pumpMessages (50);
    EXPECT_TRUE (host.taken().empty()) << "the host heard of the restore again from the message thread";
    ASSERT_EQ (duringTheCall.size(), 2u);
    for (const auto& [index, thread] : duringTheCall)
    {
        EXPECT_TRUE (index == p->power->getParameterIndex() || index == p->gain->getParameterIndex()) << index;
        EXPECT_EQ (thread, restoring);
    }
    p->removeListener (&host);
}

//============================================================================== workspaces
TEST (BaseAudioProcessor, Workspaces)
{
    struct Ws : QN::WorkspaceListener
    {
        int changed = 0, copied = 0, swapped = 0;
        void workspaceChanged (int) override { ++changed; }
        void copyWorkspace (int, int) override { ++copied; }
        void swapWorkspaces (int, int) override { ++swapped; }
    } ws;
    TestProcessor p;
    p.addWorkspaceListener (&ws);
    p.addWorkspaceListener (&ws);
    // `ws` was added twice but counts once: a second registration is ignored.
    EXPECT_EQ (p.workspaceListeners.size(), 4); // three parameters and ws
    p.setWorkspace (0);
    p.copyWorkspace (0, 0);
    p.swapWorkspaces (0, 0);
    p.setWorkspace (3); // outside the slots
    p.copyWorkspace (0, 2);
    // Selecting the current slot, copying or swapping a slot with itself and naming a slot that
    // does not exist are all no-ops, so the listener hears nothing.
    EXPECT_EQ (ws.changed + ws.copied + ws.swapped, 0);
    EXPECT_EQ (p.currentWorkspace, 0);
    p.removeWorkspaceListener (&ws);
}

//============================================================================== host state chunk
TEST (HostChunk, ByteLayout)
{
    TestProcessor p;
    p.gain->setPlainValue (-6.0f, Parameter::userEdit);
    const auto m = stateOf (p);
    const auto* bytes = static_cast<const char*> (m.getData());
    ASSERT_GT (m.getSize(), 9u);
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    const auto n = juce::ByteOrder::littleEndianInt (bytes + 4);
    // 4 bytes of magic, 4 of length, n of text and 1 closing zero make n + 9. The zero is not
    // counted in the length field.
    EXPECT_EQ ((size_t) n + 9, m.getSize());
    EXPECT_EQ (bytes[8 + n], 0);

    const auto text = xmlTextOf (m);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_FALSE (text.containsChar ('\r'));

    const auto expectedId = juce::String ((juce::uint64) QN::makeIdentifier ("Vrnq", "QZRV"));
    // The two codes are packed as ASCII, the first in the upper 32 bits: "Vrnq" is 0x56726E71,
    // "QZRV" is 0x515A5256, and together they read as this decimal number. Saved sessions carry
    // it, so a change here would make them unreadable.
    EXPECT_EQ (expectedId, "6229162667582050902");
    EXPECT_TRUE (text.contains ("<chunk version=\"1.0\" plugid=\"" + expectedId + "\" plugver=\"66816\"><workspace id=\"0\"/><parameters>"))
        << text;
    // The normalised value follows from the range of -24 to 24: (-6 + 24) / 48 = 0.375. Ordinary
    // parameters nest their values in a workspace element, while the global one below holds them
    // directly.
    EXPECT_TRUE (text.contains ("<param id=\"igai\"><workspace id=\"0\"><val>-6.0000000000</val><normval>0.3750000000</normval></workspace></param>"))
        << text;
    EXPECT_TRUE (text.contains ("<param id=\"glob\"><val>0.5000000000</val><normval>0.5000000000</normval></param>")) << text;
}

TEST (HostChunk, RoundTripIntoFreshProcessor)
{
    TestProcessor a;
    a.power->setValue (0.0f);
    a.gain->setPlainValue (7.3f, Parameter::userEdit);
    a.global->setPlainValue (0.125f, Parameter::userEdit);
    const auto m = stateOf (a);

    TestProcessor b;
    b.setStateInformation (m.getData(), (int) m.getSize());
    EXPECT_FLOAT_EQ (b.power->getValue(), 0.0f);
    EXPECT_NEAR (b.gain->getPlainValue(), 7.3f, 1e-4f);
    EXPECT_FLOAT_EQ (b.global->getPlainValue(), 0.125f);
    // Saving the restored processor must give the same bytes, so values do not drift when a
    // session is saved and loaded repeatedly.
    EXPECT_EQ (stateOf (b), m);
}

TEST (HostChunk, UnreadableChunksChangeNothing)
{
    TestProcessor reference;
    reference.gain->setPlainValue (3.0f, Parameter::userEdit);
    const auto good = stateOf (reference);
    const auto goodText = xmlTextOf (good);

    TestProcessor p;
    const auto before = stateOf (p);
    // Tries each bad chunk through readState, which must return false, and through the host's
    // entry point, which has no result to check. The whole state is compared afterwards, so a
    // chunk applied in part would show. `p` is shared by all cases, which works only because none
    // of them may change it.
    auto expectUnchanged = [&] (const juce::MemoryBlock& data, const char* what) {
        EXPECT_FALSE (p.readState (*std::make_unique<juce::MemoryInputStream> (data, false))) << what;
        p.setStateInformation (data.getData(), (int) data.getSize());
        EXPECT_EQ (stateOf (p), before) << what;
    };

    expectUnchanged (juce::MemoryBlock (good.getData(), 8), "8 bytes");
    expectUnchanged (juce::MemoryBlock(), "empty");
    {
        auto m = good;
        static_cast<char*> (m.getData())[0] = 'X';
        expectUnchanged (m, "magic");
    }
    {
        auto m = good;
        writeLE (static_cast<char*> (m.getData()) + 4, 0);
        expectUnchanged (m, "length 0");
        // With the top bit set the length is negative when read as a signed 32-bit number. It is
        // refused, unlike a length that is merely too large, which AcceptedVariants expects to be
        // cut to the data.
        writeLE (static_cast<char*> (m.getData()) + 4, 0x80000010u);
        expectUnchanged (m, "length with top bit");
    }
    // The longest cut is two bytes short of the full size and loses the last character of the
    // text. One byte short would drop only the closing zero and leave the XML complete, so the
    // loop stops before that.
    for (size_t cut = 9; cut < good.getSize() - 1; ++cut)
        expectUnchanged (juce::MemoryBlock (good.getData(), cut), ("truncated to " + std::to_string (cut)).c_str());
    expectUnchanged (chunkFromText ("this is not xml <"), "not xml");
    expectUnchanged (chunkFromText (goodText.replace (QN::getProductIdString(),
                                                      juce::String ((juce::uint64) QN::makeIdentifier ("Vrnq", "QZ05")))),
                     "foreign plugid");
    // Both tags are renamed so that the XML stays well formed and the refusal comes from the
    // root's name, not from the parser.
    expectUnchanged (chunkFromText (goodText.replace ("<chunk ", "<chunky ").replace ("</chunk>", "</chunky>")), "root tag");
    expectUnchanged (chunkFromText (goodText.replace ("plugid=\"", "plugidx=\"")), "missing plugid");
    expectUnchanged (chunkFromText (goodText.replace ("<workspace id=\"0\"/>", "<workspace id=\"5\"/>")), "workspace 5");
    expectUnchanged (chunkFromText (goodText.replace ("<workspace id=\"0\"/>", "<workspace id=\"-1\"/>")), "workspace -1");
    // One value that is not finite makes the whole chunk fail; the parameter is not just skipped.
    expectUnchanged (chunkFromText (goodText.replace ("<val>3.0000000000</val>", "<val>nan</val>")), "NaN");
    expectUnchanged (chunkFromText (goodText.replace ("<val>3.0000000000</val>", "<val>inf</val>")), "inf");
}

TEST (HostChunk, AcceptedVariants)
{
    TestProcessor reference;
    reference.gain->setPlainValue (3.0f, Parameter::userEdit);
    const auto good = stateOf (reference);
    const auto goodText = xmlTextOf (good);

    {
        TestProcessor p; // a length field larger than the data: cut and parsed
        auto m = good;
        writeLE (static_cast<char*> (m.getData()) + 4,
                                               (juce::uint32) (m.getSize() + 100));
        EXPECT_TRUE (p.readState (*std::make_unique<juce::MemoryInputStream> (m, false)));
        EXPECT_NEAR (p.gain->getPlainValue(), 3.0f, 1e-4f);
    }
    {
        TestProcessor p; // version and plugver are not examined
        auto text = goodText.replace ("version=\"1.0\"", "version=\"9.9\"").replace ("plugver=\"66816\"", "plugver=\"1\"");
        EXPECT_TRUE (p.readState (*std::make_unique<juce::MemoryInputStream> (chunkFromText (text), false)));
        EXPECT_NEAR (p.gain->getPlainValue(), 3.0f, 1e-4f);
    }
    {
        TestProcessor p; // no workspace, no parameters: applied, nothing changes
        EXPECT_TRUE (p.readState (*std::make_unique<juce::MemoryInputStream> (
            chunkFromText ("<chunk plugid=\"" + QN::getProductIdString() + "\"/>"), false)));
        EXPECT_NEAR (p.gain->getPlainValue(), 0.0f, 1e-6f);
    }
    {
        TestProcessor p; // a non-global param with flat values only: unchanged; global read flat
        // Neither parameter has a normval, so the plain value alone is enough for the global one.
        // The gain's 5 is ignored because it does not stand inside a workspace element.
        const auto text = "<chunk plugid=\"" + QN::getProductIdString() + "\"><parameters>"
                          "<param id=\"igai\"><val>5</val></param><param id=\"glob\"><val>0.9</val></param>"
                          "</parameters></chunk>";
        EXPECT_TRUE (p.readState (*std::make_unique<juce::MemoryInputStream> (chunkFromText (text), false)));
        EXPECT_NEAR (p.gain->getPlainValue(), 0.0f, 1e-6f);
        EXPECT_NEAR (p.global->getPlainValue(), 0.9f, 1e-6f);
    }
}

TEST (HostChunk, OtherSerializablesInRegistrationOrder)
{
    // setChunk receives the root of the whole state, not the element this object made, so it has
    // to look up its own child by tag.
    struct Extra : QN::ChunkSerializable
    {
        juce::String tag;
        int reads = 0;
        explicit Extra (juce::String t) : tag (t) {}
        std::unique_ptr<juce::XmlElement> getChunk() override { return std::make_unique<juce::XmlElement> (tag); }
        void setChunk (const juce::XmlElement& root) override
        {
            if (root.getChildByName (tag) != nullptr)
                ++reads;
        }
    } preset ("preset"), chain ("pedalChain");
    struct Nothing : QN::ChunkSerializable
    {
        std::unique_ptr<juce::XmlElement> getChunk() override { return nullptr; }
        void setChunk (const juce::XmlElement&) override {}
    } nothing;

    TestProcessor p;
    p.addChunkSerializable (&preset);
    p.addChunkSerializable (&nothing);
    p.addChunkSerializable (&chain);
    p.addChunkSerializable (&preset);
    auto xml = p.createStateXml();
    // Workspace, parameters and the two tagged objects make four. The object that returns null
    // adds no child, and the second registration of `preset` adds none either; its single read
    // below confirms that.
    ASSERT_EQ (xml->getNumChildElements(), 4);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "workspace");
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "parameters");
    EXPECT_EQ (xml->getChildElement (2)->getTagName(), "preset");
    EXPECT_EQ (xml->getChildElement (3)->getTagName(), "pedalChain");
    EXPECT_TRUE (p.readStateXml (*xml));
    EXPECT_EQ (preset.reads, 1);
    EXPECT_EQ (chain.reads, 1);
}

TEST (HostChunk, RestoreIsReportedAsRestore)
{
    TestProcessor a;
    a.gain->setPlainValue (2.0f, Parameter::userEdit);
    const auto m = stateOf (a);

    TestProcessor b;
    struct Kinds : Parameter::Listener
    {
        std::vector<int> kinds;
        void parameterValueChanged (Parameter*, int k) override { kinds.push_back (k); }
    } kinds;
    b.parameterList.addListener (&kinds);
    b.setStateInformation (m.getData(), (int) m.getSize());
    QN::Test::pumpMessages (30);
    // The listener hears of all parameters in the list, yet only the gain differs from its default
    // in the saved state. One entry therefore shows that unchanged parameters stay quiet on a
    // restore.
    ASSERT_EQ (kinds.kinds.size(), 1u);
    EXPECT_EQ (kinds.kinds[0], Parameter::restore);
    b.parameterList.removeListener (&kinds);
}
