#include "QNModules/core/BaseAudioProcessor.h"
#include "QNModules/core/ProductIdentity.h"
#include "QNModules/core/XmlGuard.h"

#include <cmath>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
 #include <xmmintrin.h>
 #define QN_HAS_MXCSR 1
#else
 #define QN_HAS_MXCSR 0
#endif

namespace QN
{
//==============================================================================
ScopedFlushToZero::ScopedFlushToZero() noexcept
{
#if QN_HAS_MXCSR
    saved = _mm_getcsr();
    _mm_setcsr (saved | flushMask);
#endif
}

ScopedFlushToZero::~ScopedFlushToZero() noexcept
{
#if QN_HAS_MXCSR
    _mm_setcsr (saved);
#endif
}

unsigned int ScopedFlushToZero::getControlRegister() noexcept
{
#if QN_HAS_MXCSR
    return _mm_getcsr();
#else
    return 0;
#endif
}

//==============================================================================
namespace
{
// Scopes the calling thread is inside, over all processors (a board's preparation reaches
// its pedals). A plain count per thread: nothing else reads it.
thread_local int exclusiveScopesOnThisThread = 0;
} // namespace

BaseAudioProcessor::ExclusiveScope::ExclusiveScope (BaseAudioProcessor& processor, Processing processing)
    : owner (processor), lock (processor.exclusion), suspends (processing == suspended)
{
    ++exclusiveScopesOnThisThread;
    if (suspends && owner.suspendingScopes++ == 0)
    {
        // A suspension found here was made by someone outside the exclusion (a zero-rate
        // preparation, a caller of its own): it is theirs to lift.
        owner.liftSuspensionAtEnd = ! owner.isSuspended();
        owner.juce::AudioProcessor::suspendProcessing (true);
    }
}

BaseAudioProcessor::ExclusiveScope::~ExclusiveScope()
{
    if (suspends && --owner.suspendingScopes == 0 && owner.liftSuspensionAtEnd)
        owner.juce::AudioProcessor::suspendProcessing (false);
    --exclusiveScopesOnThisThread;
}

bool BaseAudioProcessor::isInsideExclusiveScope() noexcept
{
    return exclusiveScopesOnThisThread > 0;
}

//==============================================================================
BaseAudioProcessor::BaseAudioProcessor (const BusesProperties& ioLayouts)
    : juce::AudioProcessor (ioLayouts)
{
    preparedSampleRate = getSampleRate(); // 0 until the host sets one
    addChunkSerializable (&parameterList);
    // Not a listener of the list: the host hears of changes from the parameters themselves
    // (Parameter::notifyChange), and a processor that the list called on the message
    // thread could be half destroyed on a host thread at that moment.
}

BaseAudioProcessor::BaseAudioProcessor()
    : juce::AudioProcessor ({ { 2, 2 }, { 1, 1 }, { 1, 2 } })
{
    preparedSampleRate = getSampleRate();
    addChunkSerializable (&parameterList);
}

BaseAudioProcessor::~BaseAudioProcessor()
{
    chunkSerializables.clear();
    workspaceListeners.clear();
}

const juce::String BaseAudioProcessor::getName() const
{
    return getProductName();
}

//==============================================================================
void BaseAudioProcessor::prepareToPlay (double sampleRate, int)
{
    const ExclusiveScope scope (*this, ExclusiveScope::suspended);
    runHandedOverWork();
    // A rate of 0 leaves processing suspended until a later call with a real rate, which
    // lifts the suspension whoever made it.
    liftSuspensionAtEnd = sampleRate != 0.0;
    if (sampleRate == 0.0)
        return;

    if (! (sampleRate == preparedSampleRate)) // a NaN counts as different
    {
        preparedSampleRate = sampleRate;
        sampleRateChanged();
    }
    applyLatency();
    reset();
}

void BaseAudioProcessor::releaseResources()
{
    const ExclusiveScope scope (*this, ExclusiveScope::suspended);
    runHandedOverWork();
}

void BaseAudioProcessor::numChannelsChanged()
{
    // A layout change never resumes processing that a zero-rate preparation left suspended.
    const ExclusiveScope scope (*this, ExclusiveScope::suspended);
    channelsChanged();
}

void BaseAudioProcessor::applyLatency()
{
    const int latency = computeLatency();
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

void BaseAudioProcessor::updateLatency()
{
    const ExclusiveScope scope (*this, ExclusiveScope::keepRunning);
    applyLatency();
}

double BaseAudioProcessor::getTailLengthSeconds() const
{
    const double rate = getSampleRate();
    if (! (rate > 0.0) || ! std::isfinite (rate))
        return 0.0; // no rate yet: report no tail (a finite number)
    return (double) getTailLengthSamples() / rate;
}

//==============================================================================
void BaseAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const ScopedFlushToZero ftz;
    auto* const* channels = buffer.getArrayOfWritePointers(); // marks the buffer as not clear
    const int numChannels = buffer.getNumChannels();

    int remaining = buffer.getNumSamples();
    int start = 0;
    while (remaining > 0)
    {
        const int length = juce::jmin (remaining, maxSubBlockSize);
        juce::AudioBuffer<float> sub (channels, numChannels, start, length);
        process (sub, midi);
        start += length;
        remaining -= length;
    }
    sanitizeOutputBuffer (buffer);
}

void BaseAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const ScopedFlushToZero ftz;
    const int numIn = getTotalNumInputChannels();
    const int numOut = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    if (! buffer.hasBeenCleared())
        for (int ch = numIn; ch < numOut; ++ch)
            buffer.clear (ch, 0, buffer.getNumSamples());
    processBypassed (buffer, midi);
    sanitizeOutputBuffer (buffer);
}

bool BaseAudioProcessor::sanitizeOutputBuffer (juce::AudioBuffer<float>& buffer)
{
    const int numOut = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    const int numSamples = buffer.getNumSamples();
    for (int ch = 0; ch < numOut; ++ch)
    {
        const float* data = buffer.getReadPointer (ch);
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = data[i];
            // NaN fails both comparisons; infinities exceed the limit
            if (! (x <= outputLimit && x >= -outputLimit))
            {
                if (buffer.hasBeenCleared())
                    return false;
                buffer.clear(); // zeroes every channel and marks the buffer clear
                return true;
            }
        }
    }
    return false;
}

//==============================================================================
void BaseAudioProcessor::addParameter (Parameter* parameter)
{
    jassert (parameter != nullptr);
    parameterList.addParameter (parameter);
    workspaceListeners.add (parameter); // ListenerList adds only once
    juce::AudioProcessor::addParameter (parameter);
}

void BaseAudioProcessor::addChunkSerializable (ChunkSerializable* serializable)
{
    if (serializable != nullptr)
        chunkSerializables.addIfNotAlreadyThere (serializable);
}

void BaseAudioProcessor::addWorkspaceListener (WorkspaceListener* listener)
{
    if (listener != nullptr)
        workspaceListeners.add (listener);
}

void BaseAudioProcessor::removeWorkspaceListener (WorkspaceListener* listener)
{
    workspaceListeners.remove (listener);
}

//==============================================================================
void BaseAudioProcessor::setWorkspace (int index)
{
    // Out-of-range indices never reach the per-slot arrays.
    if (index == currentWorkspace || ! isValidWorkspace (index))
        return;
    currentWorkspace = index;
    workspaceListeners.call ([index] (WorkspaceListener& l) { l.workspaceChanged (index); });
}

void BaseAudioProcessor::copyWorkspace (int from, int to)
{
    if (from == to || ! isValidWorkspace (from) || ! isValidWorkspace (to))
        return;
    workspaceListeners.call ([=] (WorkspaceListener& l) { l.copyWorkspace (from, to); });
}

void BaseAudioProcessor::swapWorkspaces (int a, int b)
{
    if (a == b || ! isValidWorkspace (a) || ! isValidWorkspace (b))
        return;
    workspaceListeners.call ([=] (WorkspaceListener& l) { l.swapWorkspaces (a, b); });
}

//==============================================================================
std::unique_ptr<juce::XmlElement> BaseAudioProcessor::createStateXml()
{
    auto root = std::make_unique<juce::XmlElement> ("chunk");
    root->setAttribute ("version", "1.0");
    root->setAttribute ("plugid", getProductIdString());
    root->setAttribute ("plugver", versionNumber);
    root->createNewChildElement ("workspace")->setAttribute ("id", currentWorkspace);
    for (auto* s : chunkSerializables)
        if (auto child = s->getChunk())
            root->addChildElement (child.release());
    return root;
}

void BaseAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Audio goes on while a host saves; the exclusion only keeps a rebuild from changing
    // what is being written.
    const ExclusiveScope scope (*this, ExclusiveScope::keepRunning);
    // A reaction still handed over (a Sync switch automated on the audio thread, whose knob
    // swap has not run yet) would otherwise be saved half done: the new Sync with the knobs
    // of the old one, which a restore then reads in the other range.
    runHandedOverWork();
    if (auto root = createStateXml())
        copyXmlToBinary (*root, destData);
}

void BaseAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    const ExclusiveScope scope (*this, ExclusiveScope::keepRunning);
    runHandedOverWork();
    juce::MemoryInputStream stream (data, (size_t) sizeInBytes, false);
    readState (stream);
}

namespace
{
// A board chunk with a full chain is some tens of kilobytes; presets allow the same.
constexpr size_t maxChunkTextBytes = 16 * 1024 * 1024;

/** Numbers that must never reach the processor: a workspace index outside the slots, and
    a `val` of the parameter list that is not a finite number (such a chunk
    changes nothing at all). */
bool chunkNumbersAreSane (const juce::XmlElement& root)
{
    if (auto* ws = root.getChildByName ("workspace"))
        if (! isValidWorkspace (ws->getIntAttribute ("id", 0)))
            return false;

    if (auto* list = root.getChildByName ("parameters"))
    {
        bool sane = true;
        std::function<void (const juce::XmlElement&)> visit = [&] (const juce::XmlElement& e) {
            for (auto* child : e.getChildIterator())
            {
                if (child->hasTagName ("val") && ! std::isfinite (child->getAllSubText().getDoubleValue()))
                    sane = false;
                visit (*child);
            }
        };
        visit (*list);
        if (! sane)
            return false;
    }
    return true;
}
} // namespace

bool BaseAudioProcessor::readState (juce::MemoryInputStream& stream)
{
    const auto* bytes = static_cast<const juce::uint8*> (stream.getData());
    const size_t size = stream.getDataSize();
    if (bytes == nullptr || size < 9)
        return false;
    if (! (bytes[0] == 'V' && bytes[1] == 'C' && bytes[2] == '2' && bytes[3] == '!'))
        return false;

    const auto n = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (n <= 0)
        return false;

    const size_t textSize = juce::jmin ((size_t) n, size - 8);
    if (textSize > maxChunkTextBytes)
        return false;
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) textSize);
    // Outside bytes reach JUCE's parser only through the guard, which also counts any
    // error the parser reports (it carries on over some) as a failure.
    auto root = XmlGuard::parse (text);
    if (root == nullptr)
        return false;
    // It also returns the elements read so far from a text cut inside a tag; a truncated
    // chunk must change nothing, so the text has to end with the root's end.
    const auto trimmed = text.trimEnd();
    if (! (trimmed.endsWith ("</" + root->getTagName() + ">")
           || (root->getFirstChildElement() == nullptr && trimmed.endsWith ("/>"))))
        return false;

    if (root->getTagName() != "chunk")
        return false;
    const auto plugid = (juce::uint64) root->getStringAttribute ("plugid").getLargeIntValue();
    if (plugid != getProductId())
        return false;
    if (! chunkNumbersAreSane (*root))
        return false;

    return readStateXml (*root);
}

bool BaseAudioProcessor::readStateXml (const juce::XmlElement& root)
{
    if (auto* ws = root.getChildByName ("workspace"))
        setWorkspace (ws->getIntAttribute ("id", 0));
    for (auto* s : chunkSerializables)
        s->setChunk (root);
    return true;
}
} // namespace QN
