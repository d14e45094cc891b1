/*
 * Adds the tremolo and auto-pan parameters and turns the output of one oscillator into a gain for
 * each sample. Knob callbacks set the oscillator's speed and depth under dspLock, while the audio
 * path reads Mode and Sync as atomics. For each block, fillGain writes the gain vector, which then
 * multiplies the samples or moves signal between two channels. buildDsp has to create the
 * oscillator before audio runs, because the process methods use it without a null test.
 */
#include "pedals/QZ07/Qz07AudioProcessor.h"

#include "dsp/ScratchArena.h"
#include "dsp/SyncNotes.h"
#include "pedals/QZ07/TremoloPan.h"
#include "pedals/common/tempo/OscillatorSpeed.h"

Qz07AudioProcessor::Qz07AudioProcessor()
    : QN::BpmDependentEffect (static_cast<juce::AudioProcessor&> (*this))
{
    addParameters();
}

Qz07AudioProcessor::Qz07AudioProcessor (bool followPushedTempo)
    : QN::BpmDependentEffect (static_cast<juce::AudioProcessor&> (*this), followPushedTempo)
{
    addParameters();
}

Qz07AudioProcessor::~Qz07AudioProcessor() = default;

void Qz07AudioProcessor::addParameters()
{
    // The choice has plain values 0 and 1, so 0.5 separates Mono from Stereo. The callback touches
    // nothing but an atomic, hence it takes no lock.
    addPedalParameters ({
        { PedalParameterRow::choice ("ctl1", "Mode", { "Mono", "Stereo" }, 0,
                                      "Toggle between tremolo and auto-pan effect"),
          [this] (QN::Parameter* p) { stereoMode.store (p->getPlainValue() >= 0.5f); } },
    });
    // Sync is marked as a meta parameter because changing it also changes another parameter,
    // Speed; hosts need to know this when they record or play automation.
    addPedalParameter (PedalParameterRow::onOff ("ctl4", "Sync", false, "Sync speed to the host tempo"),
                       [this] (QN::Parameter* p) { onSyncChanged (p); })
        ->setMetaParameter();
    addPedalParameters ({
        { PedalParameterRow::knob ("ctl2", "Speed", 3.5f, "Oscillation speed"),
          [this] (QN::Parameter* p) {
              // The lock starts unlocked and lockDspFor decides whether the callback may go on. It
              // guards the oscillator pointer, which buildDsp replaces.
              std::unique_lock<std::mutex> lock (dspLock, std::defer_lock);
              if (! lockDspFor (lock, p))
                  return;
              applySpeed (p);
          } },
        { PedalParameterRow::knob ("ctl3", "Depth", 7.0f, "Amount of amplitude/panning variation"),
          [this] (QN::Parameter* p) {
              std::unique_lock<std::mutex> lock (dspLock, std::defer_lock);
              if (! lockDspFor (lock, p))
                  return;
              // Before the first buildDsp there is no oscillator, so the callback then has nothing
              // to set.
              if (lfo != nullptr)
                  lfo->setDepthTarget (p->getValue());
          } },
    });
    // Runs last because it looks up Mode by its code, which finds nothing until the parameter has
    // been added.
    channelsChanged();
}

void Qz07AudioProcessor::onSyncChanged (QN::Parameter* p)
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
    // The flag is stored before the swap, so a Speed callback set off by the swap already reads
    // the knob in its new meaning.
    syncOn.store (synced);
    if (auto* speed = parameterList.findParameterByCode ("ctl2"))
        oscillatorSpeedSwap().apply (*speed, synced, syncSwapChangeKind());
}

// Takes no lock itself: the caller either holds dspLock, as the Speed knob does, or runs inside
// processing, as bpmChanged does.
void Qz07AudioProcessor::applySpeed (QN::Parameter* p)
{
    if (lfo != nullptr)
        applyOscillatorSpeed (*lfo, syncOn.load(), currentBpm.load(), *p);
}

void Qz07AudioProcessor::bpmChanged (double)
{
    // Audio thread, inside process: the oscillator cannot be replaced meanwhile.
    if (auto* speed = parameterList.findParameterByCode ("ctl2"))
        applySpeed (speed);
}

void Qz07AudioProcessor::channelsChanged()
{
    // With one output channel there is nothing to pan: Mode has no effect then.
    if (auto* mode = parameterList.findParameterByCode ("ctl1"))
        mode->setDisabled (getTotalNumOutputChannels() == 1);
}

// Reads the atomic copy of the oscillator's output, not the oscillator, so the editor can call
// this while buildDsp replaces it. With Power off the product is 0 and the lamp stays dark.
float Qz07AudioProcessor::getRateLight() const noexcept
{
    return (isPowerOn() ? 1.0f : 0.0f) * lfoLastValue.load (std::memory_order_relaxed);
}

void Qz07AudioProcessor::buildDsp (double sampleRate)
{
    lfo = std::make_unique<QN::Lfo> ((float) sampleRate);
    // Carries over the new oscillator's starting value, so the lamp doesn't keep showing the last
    // output of the one just destroyed.
    lfoLastValue.store (lfo->lastValue.load());
}

void Qz07AudioProcessor::resetDsp()
{
    if (lfo != nullptr)
        lfo->reset();
}

// The tempo is followed just while Sync is on; a free-running Speed doesn't depend on it.
void Qz07AudioProcessor::beginSubBlock()
{
    if (syncOn.load (std::memory_order_relaxed))
        updateTempo();
}

void Qz07AudioProcessor::fillGain (double* g, std::size_t n) noexcept
{
    // The vector first holds the centred modulation, then is doubled in place. With depth 0.7, an
    // oscillator value of 1 gives 0.85 and a gain of 1.7; a value of 0 gives 0.15 and a gain of
    // 0.3.
    lfo->fillModulation (g, n, true);
    lfoLastValue.store (lfo->lastValue.load (std::memory_order_relaxed), std::memory_order_relaxed);
    TremoloPan::gainFromModulation (g, n);
}

void Qz07AudioProcessor::processMono (double* x, std::size_t n)
{
    ScratchVector<double> g (n);
    fillGain (g, n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] *= g[i];
}

void Qz07AudioProcessor::processStereo (double* const* channels, std::size_t n)
{
    ScratchVector<double> g (n);
    fillGain (g, n);
    // Mode is read once per call, so a change made meanwhile takes effect from the next call and
    // doesn't split the block.
    if (stereoMode.load (std::memory_order_relaxed))
        TremoloPan::applyAutoPan (channels[0], channels[1], g, n);
    else
        TremoloPan::applyTremolo (channels[0], channels[1], g, n);
}
