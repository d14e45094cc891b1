/*
 * Carries a pedal's audio from the host's float block through the pedal's own DSP and back, and
 * keeps its settings in step with DSP objects that a rate change replaces. Parameter reactions
 * push values into those objects under dspLock, on whichever thread changed the value; one that
 * finds the lock taken on the audio thread is marked and rerun later. After a rate change the
 * objects are built first and the reactions run again afterwards. Each block is split into a
 * working and a dry copy, which the Power crossfade joins again at the end.
 */
#include "pedals/common/PedalProcessor.h"

#include "dsp/MsToSamples.h"
#include "dsp/ScratchArena.h"
#include "dsp/VectorOps.h"
#include "pedals/common/legacy/LegacyPedalState.h"

#include <cfloat>

namespace
{
/** double to float, saturating to the float range as the host buffer needs
    (a NaN stays a NaN and is caught by the output guard). */
void convertSaturating (const double* src, float* dst, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
    {
        const double v = src[i];
        // Clamped before the cast, because converting a double beyond the float range is
        // undefined: 1e39 becomes FLT_MAX. Both comparisons are false for a NaN, so it reaches the
        // plain cast.
        dst[i] = v > (double) FLT_MAX ? FLT_MAX : (v < -(double) FLT_MAX ? -FLT_MAX : (float) v);
    }
}
} // namespace

juce::AudioProcessor::BusesProperties PedalProcessor::pedalBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

PedalProcessor::PedalProcessor()
#if QN_PEDAL_SINGLE_PLUGIN
    : PedalBaseProcessor() // the plug-in's channel configurations {2,2}, {1,1}, {1,2}
#else
    : PedalBaseProcessor (pedalBuses())
#endif
{
    // Added before a derived constructor can add its own rows, so Power has index 0 in every
    // pedal.
    addPedalParameter (PedalParameterRow::power(), [this] (QN::Parameter* p) { powerChanged (p); });
}

PedalProcessor::~PedalProcessor()
{
    audioThreadReactions.cancel();
}

QN::Parameter* PedalProcessor::addPedalParameter (const PedalParameterRow& entry, PedalReaction reaction)
{
    auto parameter = entry.create();
    auto* p = parameter.get();
    p->valueChanged = std::move (reaction);
    // Runs before addParameter, while the parameter still has no index; lockDspFor recognises this
    // by the index -1 and simply waits for the lock.
    if (p->valueChanged)
        p->valueChanged (p);
    p->setHelpText (entry.helpText);
    if (entry.global)
        p->setGlobal();
    // Ownership passes to the processor here; the returned pointer stays usable as long as the
    // processor keeps the parameter.
    addParameter (parameter.release());
    return p;
}

void PedalProcessor::addPedalParameters (std::initializer_list<PedalParameterWithReaction> rows)
{
    for (const auto& row : rows)
        addPedalParameter (row.entry, row.reaction);
}

std::uint64_t PedalProcessor::rampSamples (double ms) const
{
    return msToSamples (ms, dspSampleRate());
}

void PedalProcessor::rerunReactions()
{
    for (int i = 0; i < parameterList.size(); ++i)
        if (auto* p = parameterList.getParameter (i); p != nullptr && p->valueChanged)
            p->valueChanged (p);
}

bool PedalProcessor::lockDspFor (std::unique_lock<std::mutex>& lock, QN::Parameter* parameter)
{
    // A null parameter is treated like one not yet added: both give -1 and take the waiting path
    // below.
    const int index = parameter != nullptr ? parameter->getParameterIndex() : -1;
    if (index < 0 || index >= AudioThreadReactions::maxReactions)
    {
        // Not a parameter of this pedal yet (its first run, on the constructing thread).
        lock.lock();
        return true;
    }
    return audioThreadReactions.lockFor (lock, index);
}

void PedalProcessor::rerunOnMessageThread (QN::Parameter* parameter) noexcept
{
    if (parameter != nullptr)
        audioThreadReactions.defer (parameter->getParameterIndex());
}

void PedalProcessor::rerunReaction (int index)
{
    // JUCE's array returns null for an index out of range, and the cast keeps it null, so a stale
    // index does nothing.
    if (auto* p = dynamic_cast<QN::Parameter*> (getParameters()[index]); p != nullptr && p->valueChanged)
        p->valueChanged (p);
}

void PedalProcessor::powerChanged (QN::Parameter* parameter)
{
    const bool on = parameter->getPlainValue() >= 0.5f;
    // The flag switches at once while the gain below takes 10 ms to follow, 480 samples at 48 kHz.
    // Before a rate is known the ramp has length 0 and the gain jumps.
    powerOn.store (on, std::memory_order_relaxed);
    powerValue.setTarget (on ? 1.0 : 0.0, rampSamples (powerFadeMs));
}

void PedalProcessor::sampleRateChanged()
{
    {
        const std::lock_guard<std::mutex> lock (dspLock);
        // Runs on the thread that stored the new rate, so getSampleRate() is safe here.
        builtSampleRate.store (getSampleRate(), std::memory_order_relaxed);
        // The stored rate stays the host's, so ramp lengths count base-rate samples, while the DSP
        // is built for the raised rate. Storing it first lets buildDsp already use rampSamples
        // with the new rate.
        buildDsp (raisedSampleRate());
        // The release pairs with the acquire in isDspReady: a thread that sees true also sees the
        // finished objects.
        dspReady.store (true, std::memory_order_release);
    }
    // Must stay outside the block above: reactions take dspLock themselves, and a std::mutex
    // locked twice by one thread can deadlock.
    rerunReactions();
}

double PedalProcessor::raisedSampleRate() const
{
#if QN_PEDAL_SINGLE_PLUGIN
    // With a factor of 4, a host rate of 48000 gives 192000.
    if (ownOversampling != nullptr)
        return getSampleRate() * ownOversampling->getFactor();
#endif
    return getSampleRate();
}

int PedalProcessor::computeLatency()
{
#if QN_PEDAL_SINGLE_PLUGIN
    if (ownOversampling != nullptr)
        return ownOversampling->getLatencySamples();
#endif
    return 0;
}

#if QN_PEDAL_SINGLE_PLUGIN
void PedalProcessor::enableOwnOversampling (int defaultExponent, bool automatable)
{
    ownOversampling = std::make_unique<OwnOversampling> (*this, audioThreadReactions);
    ownOversampling->addParameter (defaultExponent, automatable);
}

QN::PresetManager* PedalProcessor::getPresetManager() const noexcept
{
    // The first preset manager among the chunk parts wins; null when none is registered.
    for (auto* part : chunkSerializables)
        if (auto* manager = dynamic_cast<QN::PresetManager*> (part))
            return manager;
    return nullptr;
}

void PedalProcessor::channelsChanged()
{
    if (ownOversampling != nullptr)
        ownOversampling->rebuild();
}

void PedalProcessor::processBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    const int numChannels = juce::jmin (buffer.getNumChannels(), 2);
    // Copied before the delay, so that both channels enter it with the same signal.
    if (numChannels == 2 && firstInputBusIsMono())
        buffer.copyFrom (1, 0, buffer, 0, 0, n);
    if (ownOversampling != nullptr && n > 0)
        ownOversampling->delayDry (buffer.getArrayOfWritePointers(), numChannels, (std::size_t) n);
}
#endif

void PedalProcessor::runPedalMono (double* x, std::size_t n)
{
#if QN_PEDAL_SINGLE_PLUGIN
    if (ownOversampling != nullptr)
        ownOversampling->process (&x, 1, n, [this] (double* const* raised, std::size_t m) { processMono (raised[0], m); });
    else
#endif
        processMono (x, n);
    // Runs with or without oversampling, on the n base-rate samples that processMono left in x.
    processMonoBaseRate (x, n);
}

void PedalProcessor::runPedalStereo (double* const* channels, std::size_t n)
{
#if QN_PEDAL_SINGLE_PLUGIN
    if (ownOversampling != nullptr)
        ownOversampling->process (channels, 2, n, [this] (double* const* raised, std::size_t m) { processStereo (raised, m); });
    else
#endif
        processStereo (channels, n);
    processStereoBaseRate (channels, n);
}

void PedalProcessor::reset()
{
    // A host resets on a thread of its own: never while the own oversampling is rebuilt,
    // never while a block runs.
    const ExclusiveScope scope (*this, ExclusiveScope::suspended);
    // Ends a Power fade in progress at its target, so the next block starts without a leftover
    // ramp.
    powerValue.snap();
#if QN_PEDAL_SINGLE_PLUGIN
    if (ownOversampling != nullptr)
        ownOversampling->reset();
#endif
    // Reactions on other threads may reach into the same objects, so the reset holds their lock as
    // well.
    const std::lock_guard<std::mutex> lock (dspLock);
    resetDsp();
}

juce::AudioProcessorEditor* PedalProcessor::createEditor()
{
    // Every control can be played with the generic editor until the pedal's own face exists.
    return new juce::GenericAudioProcessorEditor (*this);
}

bool PedalProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Stereo, mono, or mono in and stereo out.
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    if (in != juce::AudioChannelSet::mono() && in != juce::AudioChannelSet::stereo())
        return false;
    // Both sides are mono or stereo by now; of the four pairs only stereo in with mono out is
    // refused.
    return ! (out == juce::AudioChannelSet::mono() && in == juce::AudioChannelSet::stereo());
}

bool PedalProcessor::firstInputBusIsMono() const noexcept
{
    // The count is checked first, since a layout without input buses has no bus 0 to ask.
    return getBusCount (true) > 0 && getChannelCountOfBus (true, 0) == 1;
}

void PedalProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto n = (std::size_t) buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    // An empty block or an unexpected channel count leaves the buffer as it came.
    if (n == 0 || numChannels < 1 || numChannels > 2)
        return;
    audioThreadReactions.noteAudioThread();

    // With a mono input bus the right channel of a two-channel buffer is an
    // output-only channel whose content is undefined: it is never passed on,
    // neither processed nor as the dry signal.
    const bool monoInput = numChannels == 2 && firstInputBusIsMono();

    if (! isDspReady())
    {
        // Not prepared yet (a host that processes before preparing): nothing to run.
        if (monoInput)
            buffer.copyFrom (1, 0, buffer, 0, 0, (int) n);
        return;
    }

    beginSubBlock();

    if (numChannels == 1)
    {
        ScratchVector<double> work (n);
        ScratchVector<double> dry (n);
        vecops::convert (buffer.getReadPointer (0), work, n);
        // The DSP overwrites its input, so the dry signal must be copied before it runs.
        vecops::copy (work, dry, n);

#if QN_PEDAL_SINGLE_PLUGIN
        if (ownOversampling != nullptr)
        {
            double* dryChannels[1] = { dry };
            // The dry copy is delayed to match the oversampled path; otherwise the crossfade would
            // mix two signals shifted in time.
            ownOversampling->delayDry (dryChannels, 1, n);
        }
#endif
        runPedalMono (work, n);
        // The result is written over work, which is then converted back to the host's float
        // channel.
        PowerCrossfade::processMono (powerValue, dry, work, work, n);

        convertSaturating (work, buffer.getWritePointer (0), n);
        return;
    }

    ScratchBuffer<double> work (n);
    ScratchBuffer<double> dry (n);
    for (int c = 0; c < 2; ++c)
    {
        vecops::convert (buffer.getReadPointer (c), work[c], n);
        vecops::copy (work[c], dry[c], n);
    }
    if (monoInput)
    {
        // The loop above also converted the undefined right channel; both copies are overwritten
        // here before anything reads them.
        vecops::copy (work[0], work[1], n);
        vecops::copy (dry[0], dry[1], n);
    }

#if QN_PEDAL_SINGLE_PLUGIN
    if (ownOversampling != nullptr)
        ownOversampling->delayDry (dry.getChannels(), 2, n);
#endif
    runPedalStereo (work.getChannels(), n);
    PowerCrossfade::processStereo (powerValue, dry.getChannels(), work.getChannels(), work.getChannels(), n);

    for (int c = 0; c < 2; ++c)
        convertSaturating (work[c], buffer.getWritePointer (c), n);
}

bool PedalProcessor::readState (juce::MemoryInputStream& stream)
{
    if (PedalBaseProcessor::readState (stream))
        return true;
    // Tried only after the regular chunk reader has refused the data, and only for pedals with a
    // type number; otherwise the read fails.
    return getPedalType() != 0 && QN::LegacyPedalState::read (parameterList, getPedalType(), stream);
}
