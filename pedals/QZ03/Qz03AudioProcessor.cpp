/*
 * Connects the four knobs and switches to an oscillator, a swept delay and a fixed tone filter. In
 * each block the oscillator fills a modulation buffer, the delay follows it and is mixed with the
 * dry input, and the shelves shape the mix. Mode, Speed and Depth reactions pass through
 * lockDspFor before they touch the DSP objects, which are null until buildDsp has run. Sync
 * instead swaps the meaning of the Speed knob and is deferred when it arrives on the audio thread.
 */
#include "pedals/QZ03/Qz03AudioProcessor.h"

#include "dsp/FilterDesign.h"
#include "dsp/ScratchArena.h"
#include "dsp/SyncNotes.h"
#include "pedals/common/tempo/OscillatorSpeed.h"

#include <algorithm>

Qz03AudioProcessor::Qz03AudioProcessor()
    : QN::BpmDependentEffect (static_cast<juce::AudioProcessor&> (*this))
{
    addParameters();
}

Qz03AudioProcessor::Qz03AudioProcessor (bool followPushedTempo)
    : QN::BpmDependentEffect (static_cast<juce::AudioProcessor&> (*this), followPushedTempo)
{
    addParameters();
}

Qz03AudioProcessor::~Qz03AudioProcessor() = default;

// Both constructors register their parameters here, so they differ only in the tempo source.
void Qz03AudioProcessor::addParameters()
{
    addPedalParameters ({
        { PedalParameterRow::choice ("ctl1", "Mode", { "Vibrato", "Chorus" }, 1,
                                      "Toggle between vibrato or chorus effect"),
          [this] (QN::Parameter* p) { modeChanged (p); } },
    });
    // Marked as a meta parameter because switching it also changes another one: the range and text
    // of Speed.
    addPedalParameter (PedalParameterRow::onOff ("ctl4", "Sync", false, "Sync speed knob to host tempo"),
                       [this] (QN::Parameter* p) { onSyncChanged (p); })
        ->setMetaParameter();
    addPedalParameters ({
        { PedalParameterRow::knob ("ctl2", "Speed", 3.5f, "Modulation speed"),
          [this] (QN::Parameter* p) { speedChanged (p); } },
        { PedalParameterRow::knob ("ctl3", "Depth", 2.5f, "Modulation depth"),
          [this] (QN::Parameter* p) { depthChanged (p); } },
    });
}

//============================================================================== reactions
void Qz03AudioProcessor::modeChanged (QN::Parameter* p)
{
    // Chorus: half wet at equal power; Vibrato: the delayed signal alone.
    const double wetShare = p->getPlainValue() >= 0.5f ? 0.5 : 1.0;
    const auto ramp = rampSamples (10.0);
    // The lock object starts out unlocked. When lockDspFor returns false, the reaction leaves
    // without touching the delays.
    std::unique_lock<std::mutex> lock (dspLock, std::defer_lock);
    if (! lockDspFor (lock, p))
        return;
    // Both layouts get the new share, whichever one is playing, so a later change between mono and
    // stereo finds the right mix.
    if (monoDelay != nullptr)
        monoDelay->setWetShare (wetShare, ramp);
    if (stereoDelay != nullptr)
        stereoDelay->setWetShare (wetShare, ramp);
}

void Qz03AudioProcessor::onSyncChanged (QN::Parameter* p)
{
    // The swap rewrites the knobs' ranges and texts and waits for any other swap: not on
    // the audio thread (a host's automation). Until it runs on the message thread, the
    // pedal keeps its former Sync, consistent with the knobs' present ranges.
    if (isAudioThread())
    {
        rerunOnMessageThread (p);
        return;
    }
    const bool synced = p->getPlainValue() >= 0.5f;
    // Stored before the swap, so a Speed reaction that runs from here on already reads the new
    // mode in applySpeed.
    syncOn.store (synced);
    if (auto* speed = parameterList.findParameterByCode ("ctl2"))
        oscillatorSpeedSwap().apply (*speed, synced, syncSwapChangeKind());
}

void Qz03AudioProcessor::speedChanged (QN::Parameter* p)
{
    std::unique_lock<std::mutex> lock (dspLock, std::defer_lock);
    if (! lockDspFor (lock, p))
        return;
    applySpeed (p);
}

// Takes no lock itself. The caller must make sure the oscillator cannot be replaced: speedChanged
// does so by holding dspLock, bpmChanged by running inside process.
void Qz03AudioProcessor::applySpeed (QN::Parameter* p)
{
    if (lfo != nullptr)
        applyOscillatorSpeed (*lfo, syncOn.load(), currentBpm.load(), *p);
}

void Qz03AudioProcessor::depthChanged (QN::Parameter* p)
{
    std::unique_lock<std::mutex> lock (dspLock, std::defer_lock);
    if (! lockDspFor (lock, p))
        return;
    if (lfo != nullptr)
        lfo->setDepthTarget (p->getValue());
}

void Qz03AudioProcessor::bpmChanged (double)
{
    // Audio thread, inside process: the oscillator cannot be replaced meanwhile.
    if (auto* speed = parameterList.findParameterByCode ("ctl2"))
        applySpeed (speed);
}

float Qz03AudioProcessor::getRateLight() const noexcept
{
    // Relaxed order is enough, since the light reads this one value and relies on no other data
    // being published with it.
    return (isPowerOn() ? 1.0f : 0.0f) * lfoLastValue.load (std::memory_order_relaxed);
}

//============================================================================== DSP
void Qz03AudioProcessor::buildDsp (double sampleRate)
{
    // A new delay starts at wet share 1, the Vibrato setting, whatever Mode says, until
    // setWetShare is called.
    monoDelay = std::make_unique<ModulatedDelay> (sampleRate);
    stereoDelay = std::make_unique<StereoModulatedDelay> (sampleRate);
    lfo = std::make_unique<QN::Lfo> ((float) sampleRate);
    // Publishes the new oscillator's starting value, so the light does not keep showing the last
    // output of the one it replaces.
    lfoLastValue.store (lfo->lastValue.load());

    // The corner may not pass half the sample rate, a limit that takes effect only below 1320 Hz.
    const double corner = std::min (sampleRate / 2.0, 660.0);
    const std::vector<BiquadCoefficients> tone { designHighShelfSection (corner, 6.0, 2.0, sampleRate),
                                                 designLowShelfSection (corner, 3.0, 2.0, sampleRate) };
    monoTone.init (tone);
    stereoTone.init (tone);
}

void Qz03AudioProcessor::resetDsp()
{
    monoTone.reset();
    stereoTone.reset();
    if (monoDelay != nullptr)
        monoDelay->reset();
    if (stereoDelay != nullptr)
        stereoDelay->reset();
    if (lfo != nullptr)
        lfo->reset();
}

void Qz03AudioProcessor::beginSubBlock()
{
    if (syncOn.load (std::memory_order_relaxed))
        updateTempo();
}

void Qz03AudioProcessor::processMono (double* x, std::size_t n)
{
    ScratchVector<double> m (n);
    lfo->fillModulation (m, n, true);
    // Read after fillModulation, so the light gets the value this block ended on.
    lfoLastValue.store (lfo->lastValue.load (std::memory_order_relaxed), std::memory_order_relaxed);
    monoDelay->process (x, m, n);
    monoTone.process (x, n);
}

void Qz03AudioProcessor::processStereo (double* const* channels, std::size_t n)
{
    ScratchVector<double> m (n);
    ScratchVector<double> times (n);
    // delay works in place, so the dry signal must be copied before it runs.
    ScratchBuffer<double> before (n);
    lfo->fillModulation (m, n, true);
    lfoLastValue.store (lfo->lastValue.load (std::memory_order_relaxed), std::memory_order_relaxed);
    // The stereo delay expects times in samples, while the mono one takes m and converts it
    // itself.
    for (std::size_t i = 0; i < n; ++i)
        times[i] = stereoDelay->geometry.delayFor (m[i]);
    for (int c = 0; c < 2; ++c)
        std::copy (channels[c], channels[c] + n, before[c]);

    stereoDelay->delay (channels, times, n);
    // The delayed buffers serve as both wet input and output. This works because mixInto reads
    // each sample before writing to the same place.
    stereoDelay->mixInto (before.getChannels(), channels, channels, n);
    stereoTone.process (channels, n);
}
