#include "QNModules/core/BaseAudioProcessor.h"
#include "QNModules/core/ProductIdentity.h"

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
BaseAudioProcessor::BaseAudioProcessor (const BusesProperties& ioLayouts)
    : juce::AudioProcessor (ioLayouts)
{
    preparedSampleRate = getSampleRate(); // 0 until the host sets one
    addChunkSerializable (&parameterList);
    parameterList.addListener (this);
}

BaseAudioProcessor::BaseAudioProcessor()
    : juce::AudioProcessor ({ { 2, 2 }, { 1, 1 }, { 1, 2 } })
{
    preparedSampleRate = getSampleRate();
    addChunkSerializable (&parameterList);
    parameterList.addListener (this);
}

BaseAudioProcessor::~BaseAudioProcessor()
{
    parameterList.removeListener (this);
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
    suspendProcessing (true);
    if (sampleRate == 0.0)
    {
        zeroRateSuspended = true; // stays suspended until a later non-zero rate
        return;
    }
    zeroRateSuspended = false;

    if (! (sampleRate == preparedSampleRate)) // a NaN counts as different
    {
        preparedSampleRate = sampleRate;
        sampleRateChanged();
    }
    applyLatency();
    reset();
    suspendProcessing (false);
}

void BaseAudioProcessor::numChannelsChanged()
{
    suspendProcessing (true);
    channelsChanged();
    // A layout change never resumes processing that
    // a zero-sample-rate preparation left suspended.
    if (! zeroRateSuspended)
        suspendProcessing (false);
}

void BaseAudioProcessor::applyLatency()
{
    const int latency = computeLatency();
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

void BaseAudioProcessor::updateLatency()
{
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
void BaseAudioProcessor::parameterValueChanged (Parameter*, int)
{
    // Nothing to do: the parameter told the host of every change it did not make, on the
    // thread that made it (Parameter::notifyChange).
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
    if (auto root = createStateXml())
        copyXmlToBinary (*root, destData);
}

void BaseAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    juce::MemoryInputStream stream (data, (size_t) sizeInBytes, false);
    readState (stream);
}

namespace
{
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
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) textSize);
    // JUCE's parser carries on over some errors (an unterminated value at the end of a
    // truncated text); any reported error counts as a parse failure here.
    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();
    if (root == nullptr || document.getLastParseError().isNotEmpty())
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
