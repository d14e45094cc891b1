/*
 * Runs the board's signal path: input gain, gate, the pedal chain at the oversampled rate, amp or
 * plain path with tone and reverb, output gain, then a crossfade against a dry copy delayed to
 * match. Parameter reactions turn knob values into settings for these units. A reaction that would
 * need to wait or rebuild on the audio thread is deferred and run again through rerunDeferred.
 * Code that replaces a unit holds the processor's exclusion with processing suspended, since
 * process uses the same pointers. A new sample rate makes new units, after which every reaction
 * must run again to fill them.
 */
#include "board/QzrvAudioProcessor.h"

#include "board/editor/QzrvAudioProcessorEditor.h"

#include "QNModules/core/Decorators.h"
#include "board/dsp/MixWithRamp.h"
#include "dsp/MsToSamples.h"
#include "dsp/ScratchArena.h"
#include "dsp/VectorOps.h"

#include <cmath>

static_assert (CabinetConvolver::blockSize <= GlidingDelay::maxDelay,
               "the path without the amp and the dry signal are delayed by the cabinet's latency");

namespace
{
// Serves gate and reverb, whose reactions switch the unit off at exactly zero; the smallest knob
// step already reads "0.1".
juce::String offOrOneDecimal (float plain)
{
    return plain > 0.0f ? juce::String (plain, 1) : juce::String ("Off");
}

// Every 20 dB is a factor of ten: 6 dB gives about 2.0 and -12 dB about 0.25. From -96 dB down the
// result is exactly zero, a floor the -12 to 12 dB gain knobs never reach.
float gainOfDecibels (float dB)
{
    return dB > -96.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f;
}

// Copies exactly two channels of n samples each, so callers make sure beforehand that both exist.
void copyChannels (const float* const* src, float* const* dst, std::size_t n)
{
    vecops::copy (src[0], dst[0], n);
    vecops::copy (src[1], dst[1], n);
}
} // namespace

//==============================================================================
juce::AudioProcessor::BusesProperties QzrvAudioProcessor::boardBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::mono(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

QzrvAudioProcessor::QzrvAudioProcessor()
    : QN::BasePluginProcessor (boardBuses()),
      presetManager (parameterList, "preset"),
      pedalChain (&presetManager)
{
    // The host may build the board on any thread; our message thread runs nothing of it
    // until it is built.
    const ExclusiveScope building (*this, ExclusiveScope::keepRunning);
    // The chain's fan-outs lock this same mutex. It is recursive, so a method that already holds
    // the exclusion, such as rebuildOversampling, can call into the chain without blocking itself.
    pedalChain.useExclusion (getExclusion());
    presetManager.pedalChain = &pedalChain;
    addWorkspaceListener (&presetManager);
    addChunkSerializable (&presetManager);
    addChunkSerializable (&pedalChain);
    presetManager.addPresetSerializable (&pedalChain);

    // Has to exist before the parameters are added, because adding "rvrb" runs its reaction, which
    // switches this unit.
    reverbUnit = std::make_unique<ReverbUnit>();

    addBoardParameters();
    // Builds the first oversampler. The "ovsp" reaction has already run while its parameter was
    // being added, but it could not find the parameter in the list yet and returned early.
    rebuildOversampling();

    // A new board starts with an amp and some room, while reset to defaults gives a
    // plain board.
    auto startAt = [this] (const char* code, float plain) {
        // An unknown code is skipped. Of the six values below only the amp (1 instead of 0) and
        // the reverb (4 instead of 0) differ from the defaults declared in addBoardParameters.
        if (auto* p = parameterList.findParameterByCode (code))
            p->setPlainValue (plain, QN::Parameter::restore);
    };
    startAt ("igai", 0.0f);
    startAt ("gate", 0.0f);
    startAt ("amps", 1.0f);
    startAt ("tone", 5.0f);
    startAt ("rvrb", 4.0f);
    startAt ("ogai", 0.0f);
}

QzrvAudioProcessor::~QzrvAudioProcessor()
{
    // Cancelled first, so that no deferred reaction starts on a board that is being taken apart.
    // The lists then let go of presetManager and pedalChain before these members are destroyed.
    audioThreadReactions.cancel();
    removeWorkspaceListener (&presetManager);
    chunkSerializables.removeAllInstancesOf (&presetManager);
    chunkSerializables.removeAllInstancesOf (&pedalChain);
    presetManager.stopScanning();
}

void QzrvAudioProcessor::addBoardParameters()
{
    auto add = [this] (QN::Parameter* p, void (QzrvAudioProcessor::*reaction) (QN::Parameter*),
                       std::function<juce::String (float)> text, const char* help, bool global) {
        p->valueChanged = [this, reaction] (QN::Parameter* changed) { (this->*reaction) (changed); };
        // Runs the reaction once with the default value, before the parameter joins the list. Amp,
        // filters and gate do not exist yet at construction, which is why their reactions check
        // for null; sampleRateChanged runs them all again once they do.
        p->valueChanged (p);
        if (text)
            p->setValueToTextFunction (std::move (text));
        p->setHelpText (help);
        if (global)
            p->setGlobal();
        addParameter (p);
    };

    using Range = juce::NormalisableRange<float>;
    add (new QN::Parameter ("bypa", "Power", true), &QzrvAudioProcessor::onPowerChanged, {},
         "Plug-in bypass", true);
    add (new QN::Parameter ("igai", "Input Gain", "", Range (-12.0f, 12.0f, 0.1f), 0.0f),
         &QzrvAudioProcessor::onInputGainChanged, QN::Decorators::decibelText, "Input signal gain control.", false);
    add (new QN::Parameter ("gate", "Gate", "", Range (0.0f, 10.0f, 0.1f), 0.0f),
         &QzrvAudioProcessor::onGateChanged, offOrOneDecimal,
         "Noise gate threshold control. Set higher to cut more unwanted noise.", false);
    add (new QN::Parameter ("amps", "Amp Select", juce::StringArray { "Off", "Amp #1", "Amp #2", "Amp #3", "Amp #4" }, 0),
         &QzrvAudioProcessor::onAmpChanged, {},
         "Amplifier & cabinet simulation. Choose an amp or turn off if using a 3rd party plug-in.", false);
    add (new QN::Parameter ("tone", "Tone", "", Range (0.0f, 10.0f, 0.1f), 5.0f),
         &QzrvAudioProcessor::onToneChanged, {},
         "Tone control. Adjust left for a darker sound, right for a brighter sound.", false);
    add (new QN::Parameter ("rvrb", "Reverb", "", Range (0.0f, 10.0f, 0.1f), 0.0f),
         &QzrvAudioProcessor::onReverbChanged, offOrOneDecimal,
         "Reverb level control. Adjust the level of reverb to add to the signal.", false);
    add (new QN::Parameter ("ogai", "Output Gain", "", Range (-12.0f, 12.0f, 0.1f), 0.0f),
         &QzrvAudioProcessor::onOutputGainChanged, QN::Decorators::decibelText, "Output signal gain control.", false);
    add (new QN::Parameter ("ovsp", "Oversampling", juce::StringArray { "1x", "2x", "4x", "8x", "16x" }, 0),
         &QzrvAudioProcessor::onOversamplingChanged, {}, "Pedal chain oversampling factor.", true);
}

//============================================================================== reactions
std::uint64_t QzrvAudioProcessor::rampSamples (double ms) const noexcept
{
    // For example, 10 ms at 48 kHz is 480 samples. The length is fixed when the reaction runs, so
    // a new sample rate needs the reactions to run again.
    return msToSamples (ms, getSampleRate());
}

void QzrvAudioProcessor::onPowerChanged (QN::Parameter* p)
{
    // Target and ramp length travel as one record, so process never pairs a new target with an old
    // length. Target 1 is the processed signal, 0 the delayed dry one.
    powerFade.publish ({ p->getPlainValue() >= 0.5f ? 1.0f : 0.0f, rampSamples (powerFadeMs) });
}

void QzrvAudioProcessor::onInputGainChanged (QN::Parameter* p)
{
    inputGain.setTarget (gainOfDecibels (p->getPlainValue()), rampSamples (10.0));
}

void QzrvAudioProcessor::onGateChanged (QN::Parameter* p)
{
    const float v = p->getValue();
    // Left unlocked here because lockFor decides how to take it. When it returns false nothing has
    // been changed, and the reaction comes back later through rerunDeferred.
    std::unique_lock<std::recursive_mutex> units (getExclusion(), std::defer_lock);
    if (! audioThreadReactions.lockFor (units, deferredGate))
        return;
    if (noiseGate != nullptr)
    {
        // v is the knob scaled to 0..1: knob 0 gives -65 dB, knob 5 gives -35 dB and knob 10 gives
        // -5 dB.
        const float dB = 60.0f * v - 65.0f;
        noiseGate->setThreshold (dB <= -96.0f ? 0.0f : std::pow (10.0f, dB / 20.0f));
        // The release shortens as the knob rises: 2000 ms at 0, 1050 ms at 5, 100 ms at 10. At 48
        // kHz the last is 4800 samples, so the gain falls by 1/4800 per sample.
        const auto release = msToSamples (2000.0 - 1900.0 * (double) v, noiseGate->getSampleRate());
        // A release shorter than a sample closes at once.
        noiseGate->setReleaseStep (release > 0 ? -1.0f / (float) release : -1.0f);
    }
    // Stored even while there is no gate, so the flag is right once one is made; process checks
    // both the flag and the pointer.
    gateEnabled.store (juce::jlimit (0.0f, 1.0f, v) > 0.0f);
}

void QzrvAudioProcessor::onAmpChanged (QN::Parameter* p)
{
    if (audioThreadReactions.isAudioThread())
    {
        // Only a mark is left here, as the code below takes a lock and prepares a model. The rerun
        // reads the parameter afresh and so uses its latest value.
        audioThreadReactions.defer (deferredAmp);
        return;
    }
    // The model changes while audio runs (the amp model hands it over itself); the exclusion
    // keeps a preparation from replacing the model meanwhile and a host's reset out.
    const ExclusiveScope scope (*this, ExclusiveScope::keepRunning);
    if (ampModel == nullptr)
        return;
    // The number goes first, since prepareAmpModel works on the selected model. The latency
    // follows because switching between Off and an amp removes or adds the cabinet's block in
    // computeLatency.
    ampModel->setModelNumber (juce::roundToInt (p->getPlainValue()));
    ampModel->prepareAmpModel();
    latencyChanged();
}

void QzrvAudioProcessor::onToneChanged (QN::Parameter* p)
{
    std::unique_lock<std::recursive_mutex> units (getExclusion(), std::defer_lock);
    if (! audioThreadReactions.lockFor (units, deferredTone))
        return;
    if (toneFilter == nullptr)
        return;
    const float v = p->getValue();
    // hi works out as 2v and lo as 1.5 - v, the gains at the top and bottom of the spectrum. Knob
    // 0 gives 0 and 1.5, knob 5 gives 1 and 1, knob 10 gives 2 and 0.5.
    const float b = 1.0f - v * 0.6666667f;
    const float hi = (1.0f - b) * 3.0f;
    const float lo = b * 1.5f;
    const double fs = toneFilter->getSampleRate();
    // Bilinear transform with the 1 kHz corner prewarped, so the corner stays at 1 kHz at any
    // sample rate. At 48 kHz d is about 0.0655 and e about 0.9385.
    const double d = std::tan (juce::MathConstants<double>::pi * 1000.0 / fs);
    const double e = 1.0 / (d + 1.0);
    BiquadCoefficients section;
    // Sum of a first-order high-pass times hi and a low-pass times lo over one shared pole. The
    // gain is lo at 0 Hz and hi at half the sample rate. With both at 1, b0 becomes 1 and b1
    // equals a1, so the middle setting passes the signal unchanged.
    section.b0 = hi * e + e * d * lo;
    section.b1 = e * d * lo - hi * e;
    section.b2 = 0.0;
    section.a0 = 1.0;
    section.a1 = (d - 1.0) * e;
    section.a2 = 0.0;
    toneFilter->setSections ({ section }, msToSamples (50.0, fs));
    // The path without the amp gets the same curve; otherwise the tone would shift while the two
    // paths are crossfaded.
    if (plainToneFilter != nullptr)
        plainToneFilter->setSections ({ section }, msToSamples (50.0, fs));
}

void QzrvAudioProcessor::onReverbChanged (QN::Parameter* p)
{
    const float v = p->getValue();
    const float x = std::pow (juce::jmax (0.0f, v), 0.9f);
    // Knob 10 gives -30 dB, a gain of about 0.032; knob 4 gives x of about 0.44 and so about -53.6
    // dB. Knob 0 lands on -72 dB, which the next line turns into true silence.
    const float dB = 42.0f * x - 72.0f;
    reverbLevel.setTarget (dB > -72.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f, rampSamples (10.0));
    const bool on = juce::jlimit (0.0f, 1.0f, v) > 0.0f;
    // Read by getTailLengthSamples, which reports no tail while the reverb is off.
    reverbActive.store (on);
    if (reverbUnit != nullptr)
        reverbUnit->setActive (on, rampSamples (10.0));
}

void QzrvAudioProcessor::onOutputGainChanged (QN::Parameter* p)
{
    outputGain.setTarget (gainOfDecibels (p->getPlainValue()), rampSamples (10.0));
}

void QzrvAudioProcessor::onOversamplingChanged (QN::Parameter*)
{
    if (audioThreadReactions.isAudioThread())
    {
        // A rebuild allocates and suspends processing, neither of which the audio thread may do
        // inside its own block.
        audioThreadReactions.defer (deferredFactor);
        return;
    }
    rebuildOversampling();
}

// Must run on a thread other than the audio thread: the amp's reaction would only defer itself
// again there, and the oversampling case goes straight to the rebuild without asking. Values are
// looked up now, so several knob moves before a rerun end in the newest one.
void QzrvAudioProcessor::rerunDeferred (int reaction)
{
    switch (reaction)
    {
        case deferredAmp:
            if (auto* p = parameterList.findParameterByCode ("amps"))
                onAmpChanged (p);
            break;
        case deferredFactor:
            rebuildOversampling();
            break;
        case deferredTone:
            if (auto* p = parameterList.findParameterByCode ("tone"))
                onToneChanged (p);
            break;
        case deferredGate:
            if (auto* p = parameterList.findParameterByCode ("gate"))
                onGateChanged (p);
            break;
        default:
            break;
    }
}

//============================================================================== preparation
void QzrvAudioProcessor::rebuildOversampling()
{
    auto* factorParameter = parameterList.findParameterByCode ("ovsp");
    if (factorParameter == nullptr)
        return;
    // Without an output channel there is nothing to build for, and the present oversampler and
    // latency stay as they are.
    if (getBusCount (false) < 1 || getChannelCountOfBus (false, 0) < 1)
        return;

    const ExclusiveScope scope (*this, ExclusiveScope::suspended);

    // k is the power of two behind the menu entry: 0 is 1x, 2 is 4x, 4 is 16x.
    const int k = juce::jlimit (0, 4, juce::roundToInt (factorParameter->getPlainValue()));
    const int inputs = getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0;
    // The larger side counts: a mono input with a stereo output gives 2, matching the two-channel
    // block process hands over.
    const int channels = juce::jmax (inputs, getChannelCountOfBus (false, 0));

    auto fresh = std::make_unique<juce::dsp::Oversampling<float>> ((size_t) channels);
    if (k > 0)
    {
        // Removes the pass-through stage the constructor put in. With k = 0 that stage stays, so
        // process can use the same calls at 1x.
        fresh->clearOversamplingStages();
        // Each stage doubles the rate. The first has the narrowest transition band because it
        // works closest to the audible range; later ones may be looser, with 8 dB less attenuation
        // per stage. For 4x the upsampling stages reach -70 and -62 dB, the downsampling ones -60
        // and -52 dB.
        for (int i = 0; i < k; ++i)
            fresh->addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                         i == 0 ? 0.06f : 0.12f, -70.0f + 8.0f * (float) i,
                                         i == 0 ? 0.075f : 0.15f, -60.0f + 8.0f * (float) i);
    }
    // Set before the latency is read: the dry delay and the host count whole samples, and a
    // fractional latency would be cut off by the cast below.
    fresh->setUsingIntegerLatency (true);
    // Buffers are sized for maxSubBlockSize samples, so process must not receive a longer block.
    fresh->initProcessing ((size_t) maxSubBlockSize);
    oversamplerLatency.store ((int) fresh->getLatencyInSamples());
    oversampling = std::move (fresh);
    oversamplingExponent.store (k);

    const double fs = getSampleRate();
    // The rate is still zero before the first preparation; the chain then keeps its own until
    // sampleRateChanged. Otherwise 48 kHz at k = 2 makes the pedals run at 192 kHz.
    if (fs > 0.0)
    {
        pedalChain.setSampleRate (std::ldexp (fs, k));
        pedalChain.reset();
    }
    latencyChanged();
}

void QzrvAudioProcessor::latencyChanged()
{
    updateLatency();
    // Only the oversampler's share goes in here. The cabinet's share is added by dryAlignment,
    // whose delay can glide as the amp fades in or out.
    dryDelay.setDelay (oversamplerLatency.load());
}

void QzrvAudioProcessor::sampleRateChanged()
{
    const ExclusiveScope scope (*this, ExclusiveScope::suspended);
    const double fs = getSampleRate();
    reverbUnit->loadBuiltInImpulse (fs);

    const int k = juce::jlimit (0, 4, juce::roundToInt (parameterList.findParameterByCode ("ovsp")->getPlainValue()));
    pedalChain.setSampleRate (std::ldexp (fs, k));

    ampModel = AmpModel::create (fs);
    toneFilter = std::make_unique<ToneFilter> (fs);
    plainToneFilter = std::make_unique<ToneFilter> (fs);
    noiseGate = std::make_unique<NoiseGate> (fs);
    noiseGate->setHoldLength (msToSamples (101.0, fs));
    const auto attack = msToSamples (1.0, fs);
    // The gain rises by this much per sample: 1 ms at 48 kHz is 48 samples, so 1/48. An attack
    // shorter than a sample opens at once.
    noiseGate->setAttackStep (attack > 0 ? 1.0f / (float) attack : 1.0f);

    // The units made above carry no knob settings yet, so this must come last. It also selects and
    // prepares the amp, recomputes ramp lengths and rebuilds the oversampler through the "ovsp"
    // reaction.
    for (auto* p : parameterList.parameters)
        if (p != nullptr && p->valueChanged)
            p->valueChanged (p);
}

void QzrvAudioProcessor::channelsChanged()
{
    const ExclusiveScope scope (*this, ExclusiveScope::suspended);
    pedalChain.setNumChannels (juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()));
    // The oversampler is built for a fixed channel count, so a new layout needs a new one.
    rebuildOversampling();
}

void QzrvAudioProcessor::reset()
{
    // A host resets on a thread of its own (before a release, when it stops): never while a
    // rebuild replaces what is reset here, never while a block runs.
    const ExclusiveScope scope (*this, ExclusiveScope::suspended);
    reverbUnit->reset();
    // Does not wait: if the chain's lock is taken, the reset stays marked and is applied after the
    // lock is released.
    pedalChain.reset();
    if (oversampling != nullptr)
        oversampling->reset();
    if (ampModel != nullptr)
        ampModel->reset();
    if (toneFilter != nullptr)
        toneFilter->reset();
    if (plainToneFilter != nullptr)
        plainToneFilter->reset();
    if (noiseGate != nullptr)
        noiseGate->reset();
    // The gains jump to their targets, so no ramp from before the reset carries on into the next
    // block.
    inputGain.snap();
    reverbLevel.snap();
    outputGain.snap();
    dryDelay.reset();
    dryAlignment.reset();
    plainAlignment.reset();
}

int QzrvAudioProcessor::computeLatency()
{
    const ExclusiveScope scope (*this, ExclusiveScope::keepRunning);
    // Every cabinet convolver has the same block; the constant is read instead of the
    // convolver in use, which the audio thread swaps while it adopts a new response.
    const int cabinet = ampModel != nullptr && ampModel->getModelNumber() > 0 ? (int) CabinetConvolver::blockSize : 0;
    // With an amp selected the sum is one cabinet block plus the oversampler's delay; with the amp
    // off only the latter remains.
    return cabinet + oversamplerLatency.load();
}

int QzrvAudioProcessor::getTailLengthSamples() const
{
    if (! reverbActive.load())
        return 0;
    // The impulse length is counted at 48 kHz, so at 96 kHz the tail has twice as many samples; a
    // fraction is rounded up.
    return (int) std::ceil (getSampleRate() * (double) reverbImpulseLength / 48000.0);
}

bool QzrvAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    // The output has to be stereo because process and processBypassed leave any buffer without
    // exactly two channels untouched.
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
        && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

juce::AudioProcessorEditor* QzrvAudioProcessor::createEditor()
{
    auto* editor = new QzrvAudioProcessorEditor (*this);
    editor->applyInitialScale();
    return editor;
}

//============================================================================== audio
void QzrvAudioProcessor::processBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (buffer.getNumChannels() != 2 || getTotalNumInputChannels() == 0)
        return;
    const auto n = (std::size_t) buffer.getNumSamples();
    // The right channel of a mono input is the left one, never what the host left there;
    // and the signal keeps the delay the host compensates for.
    if (getBusCount (true) > 0 && getChannelCountOfBus (true, 0) == 1)
        vecops::copy (buffer.getReadPointer (0), buffer.getWritePointer (1), n);
    dryDelay.process (buffer.getArrayOfWritePointers(), n);

    // The amp is not heard while bypassed, and the cabinet's part of the delay moves
    // towards the selection's as it does while processing. The host's block may be long:
    // the plan goes by sub-blocks.
    for (std::size_t start = 0; start < n; start += (std::size_t) maxSubBlockSize)
    {
        const auto m = std::min (n - start, (std::size_t) maxSubBlockSize);
        ScratchVector<float> weights (m);
        ScratchVector<float> delays (m);
        // The plan keeps moving with the amp barred from running. Only the delays are used here;
        // the weights are filled because the call needs room for them.
        const auto plan = planAmpPresence (weights, delays, m, false);
        float* channels[] = { buffer.getWritePointer (0, (int) start), buffer.getWritePointer (1, (int) start) };
        align (dryAlignment, channels, plan, delays, m);
    }
}

AmpPresence::Plan QzrvAudioProcessor::planAmpPresence (float* weights, float* plainDelays, std::uint64_t n, bool ampMayRun) noexcept
{
    if (ampModel != nullptr)
        return ampModel->planPresence (weights, plainDelays, n, ampMayRun);
    // Without a model nothing of an amp can be heard, so weights and extra delay are zero
    // throughout, and steady lets align read a single value.
    vecops::zero (weights, (std::size_t) n);
    vecops::zero (plainDelays, (std::size_t) n);
    AmpPresence::Plan none;
    none.steady = true;
    return none;
}

void QzrvAudioProcessor::align (GlidingDelay& line, float* const* channels, const AmpPresence::Plan& plan,
                                const float* delays, std::uint64_t n) noexcept
{
    // A steady plan has one delay for the whole block, so the first entry stands for all. The
    // check on n keeps an empty block from reading it.
    if (plan.steady && n > 0)
        line.process (channels, delays[0], n);
    else
        line.process (channels, delays, n);
}

void QzrvAudioProcessor::processAmpToneAndReverb (float* const* work, std::uint64_t n, const AmpPresence::Plan& plan,
                                                  const float* weights, const float* plainDelays) noexcept
{
    using Heard = AmpPresence::Heard;
    const auto count = (std::size_t) n;

    // The path without the amp always runs (it is cheap), so that it is ready to be heard
    // in step the moment the amp starts to fade out.
    ScratchBuffer<float> plain (n);
    copyChannels (work, plain.getChannels(), count);
    if (plainToneFilter != nullptr)
        plainToneFilter->process (plain.getChannels(), n);

    if (plan.runAmp)
    {
        // The plan alone decides: ampModel is not checked here, so a plan may ask for the amp only
        // when a model exists.
        ampModel->processAmp (work, n);
        if (toneFilter != nullptr)
            toneFilter->process (work, n);
    }

    // One reverb serves both paths: it is sent what is heard, and its return joins both.
    {
        ScratchBuffer<float> send (n);
        if (plan.heard == Heard::none)
            copyChannels (plain.getChannels(), send.getChannels(), count);
        else if (plan.heard == Heard::fully)
            copyChannels (work, send.getChannels(), count);
        else
            mixWithWeights (weights, plain.getChannels(), work, send.getChannels(), n);
        // Called even when the reverb is off, because the unit needs further blocks to finish its
        // fade and silence its convolver.
        reverbUnit->process (send.getChannels(), n);
        reverbLevel.process (send.getChannels(), n);
        for (int c = 0; c < 2; ++c)
        {
            vecops::add (plain[c], send[c], plain[c], count);
            if (plan.runAmp)
                vecops::add (work[c], send[c], work[c], count);
        }
    }

    // Comes after the reverb return is added, so on the amp path the return passes through the
    // cabinet and takes its delay. The plain path gets the matching delay from the alignment
    // below, which keeps the return in step on both.
    if (plan.runAmp)
        ampModel->processCabinet (work, n);

    // In step with the cabinet whenever any of the amp is heard.
    align (plainAlignment, plain.getChannels(), plan, plainDelays, n);
    // When the amp is fully heard, work already holds the result and neither branch runs. When it
    // is not heard at all, whatever work holds is replaced.
    if (plan.heard == Heard::none)
        copyChannels (plain.getChannels(), work, count);
    else if (plan.heard == Heard::partly)
        mixWithWeights (weights, plain.getChannels(), work, work, n);
}

void QzrvAudioProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (getTotalNumInputChannels() == 0 || getTotalNumOutputChannels() == 0 || buffer.getNumChannels() != 2)
        return;
    // Lets the reactions recognise a parameter change made from this thread and defer it.
    audioThreadReactions.noteAudioThread();

    const auto n = (std::size_t) buffer.getNumSamples();
    if (n == 0)
        return;
    auto* const* host = buffer.getArrayOfWritePointers();

    ScratchBuffer<float> work (n);
    copyChannels (host, work.getChannels(), n);

    // A mono input is spread before the dry copy is taken: neither path ever passes on
    // the undefined second channel of a mono bus.
    if (getBusCount (true) > 0 && getChannelCountOfBus (true, 0) == 1)
        vecops::copy (work[0], work[1], n);

    // The amp's presence first: the dry signal keeps in step with what is heard.
    ScratchVector<float> ampWeights (n);
    ScratchVector<float> plainDelays (n);
    const auto presence = planAmpPresence (ampWeights, plainDelays, n, true);

    // Taken before the input gain, so switching the power off gives back the input at its own
    // level. The two delays add up to the latency computeLatency reports.
    ScratchBuffer<float> dry (n);
    copyChannels (work.getChannels(), dry.getChannels(), n);
    dryDelay.process (dry.getChannels(), n);
    align (dryAlignment, dry.getChannels(), presence, plainDelays, n);

    inputGain.process (work.getChannels(), n);
    inputMeters[0].push (vecops::maxAbs (work[0], n));
    inputMeters[1].push (vecops::maxAbs (work[1], n));

    // A disabled gate reports a gain of 1, the value at which the reduction meter rests.
    const float gateGain = gateEnabled.load (std::memory_order_relaxed) && noiseGate != nullptr
                               ? noiseGate->process (work.getChannels(), n)
                               : 1.0f;
    gateMeter.push (gateGain);

    copyChannels (work.getChannels(), host, n);

    // The host's tempo reaches the tempo-synchronised pedals by the road the standalone's
    // tempo label uses; the standalone player reports none, so the label keeps its say there.
    if (wrapperType != wrapperType_Standalone)
        if (auto* head = getPlayHead())
            if (const auto position = head->getPosition())
                if (const auto bpm = position->getBpm())
                    pedalChain.setBpmFromAudioThread (*bpm);

    // The chain runs at the oversampled rate, on the oversampler's own buffers.
    juce::dsp::AudioBlock<float> hostBlock (host, 2, n);
    if (oversampling != nullptr)
    {
        auto up = oversampling->processSamplesUp (hostBlock);
        float* upChannels[2] = { up.getChannelPointer (0), up.getChannelPointer (1) };
        // Wraps the oversampler's memory without copying, so the pedals write where
        // processSamplesDown then reads. At 4x a block of 64 samples arrives here as 256.
        juce::AudioBuffer<float> upBuffer (upChannels, 2, (int) up.getNumSamples());
        pedalChain.process (upBuffer, midi);
        oversampling->processSamplesDown (hostBlock);
    }
    else
    {
        juce::AudioBuffer<float> direct (host, 2, (int) n);
        pedalChain.process (direct, midi);
    }

    copyChannels (host, work.getChannels(), n);
    processAmpToneAndReverb (work.getChannels(), n, presence, ampWeights, plainDelays);

    outputGain.process (work.getChannels(), n);
    outputMeters[0].push (vecops::maxAbs (work[0], n));
    outputMeters[1].push (vecops::maxAbs (work[1], n));

    {
        const auto& record = powerFade.acquire();
        powerRamp.setTarget (record.target, record.rampSamples);
        powerFade.release();

        ScratchVector<float> ramp (n);
        ScratchVector<float> difference (n);
        // Filled once for both channels: they fade alike, and the ramp advances by n samples per
        // block, not 2n.
        powerRamp.fill (ramp, n);
        for (int c = 0; c < 2; ++c)
        {
            // Output is dry + ramp * (work - dry), so 0 gives dry and 1 gives work. With dry 0.2,
            // work 0.6 and ramp 0.25 it is 0.3. The difference is taken first because work is
            // overwritten next.
            vecops::subtract (work[c], dry[c], difference, n);
            multiplyAdd (dry[c], ramp, difference, work[c], n);
        }
    }

    copyChannels (work.getChannels(), host, n);
}
