/*
 * Drives a mono or stereo phase-vibe stage from one oscillator whose speed follows either the knob
 * or the tempo. Parameter callbacks change the oscillator under dspLock, while tempo changes reach
 * it inside processing. Each block first fills a modulation buffer, publishes the oscillator's
 * last value for the editor's light and then runs the stage.
 */
#include "pedals/QZ06/Qz06AudioProcessor.h"

#include "dsp/ScratchArena.h"
#include "dsp/SyncNotes.h"
#include "pedals/common/tempo/OscillatorSpeed.h"

Qz06AudioProcessor::Qz06AudioProcessor()
    : QN::BpmDependentEffect (static_cast<juce::AudioProcessor&> (*this))
{
    addParameters();
}

Qz06AudioProcessor::Qz06AudioProcessor (bool followPushedTempo)
    : QN::BpmDependentEffect (static_cast<juce::AudioProcessor&> (*this), followPushedTempo)
{
    addParameters();
}

Qz06AudioProcessor::~Qz06AudioProcessor() = default;

void Qz06AudioProcessor::addParameters()
{
    // Marked as a meta parameter because switching Sync also changes the Speed parameter.
    addPedalParameter (PedalParameterRow::onOff ("ctl3", "Sync", false, "Sync speed to the host tempo"),
                       [this] (QN::Parameter* p) { onSyncChanged (p); })
        ->setMetaParameter();
    addPedalParameters ({
        { PedalParameterRow::knob ("ctl1", "Speed", 3.5f, "Modulation speed"),
          [this] (QN::Parameter* p) {
              std::unique_lock<std::mutex> lock (dspLock, std::defer_lock);
              if (! lockDspFor (lock, p))
                  return;
              applySpeed (p);
          } },
        { PedalParameterRow::knob ("ctl2", "Intensity", 5.0f, "Modulation intensity"),
          [this] (QN::Parameter* p) {
              std::unique_lock<std::mutex> lock (dspLock, std::defer_lock);
              if (! lockDspFor (lock, p))
                  return;
              // The oscillator is missing until buildDsp has run; Intensity changes before that
              // are skipped here.
              if (lfo != nullptr)
                  lfo->setDepthTarget (p->getValue());
          } },
    });
}

void Qz06AudioProcessor::onSyncChanged (QN::Parameter* p)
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
    // Stored before the swap, so a Speed callback that fires during it already reads the new mode.
    syncOn.store (synced);
    if (auto* speed = parameterList.findParameterByCode ("ctl1"))
        oscillatorSpeedSwap().apply (*speed, synced, syncSwapChangeKind());
}

void Qz06AudioProcessor::applySpeed (QN::Parameter* p)
{
    // Callers either hold dspLock or run inside process, so lfo stays in place during the call.
    if (lfo != nullptr)
        applyOscillatorSpeed (*lfo, syncOn.load(), currentBpm.load(), *p);
}

void Qz06AudioProcessor::bpmChanged (double)
{
    // Audio thread, inside process: the oscillator cannot be replaced meanwhile.
    if (auto* speed = parameterList.findParameterByCode ("ctl1"))
        applySpeed (speed);
}

float Qz06AudioProcessor::getRateLight() const noexcept
{
    // A switched-off pedal gives 0, a dark light, whatever the oscillator last produced.
    return (isPowerOn() ? 1.0f : 0.0f) * lfoLastValue.load (std::memory_order_relaxed);
}

void Qz06AudioProcessor::buildDsp (double sampleRate)
{
    monoStage = std::make_unique<PhaseVibeStage> (sampleRate);
    stereoStage = std::make_unique<StereoPhaseVibeStage> (sampleRate);
    lfo = std::make_unique<QN::Lfo> ((float) sampleRate);
    // Takes over the new oscillator's value, so the light does not keep showing the replaced
    // one's.
    lfoLastValue.store (lfo->lastValue.load());
}

void Qz06AudioProcessor::resetDsp()
{
    if (lfo != nullptr)
        lfo->reset();
    if (monoStage != nullptr)
        monoStage->reset();
    if (stereoStage != nullptr)
        stereoStage->reset();
}

void Qz06AudioProcessor::beginSubBlock()
{
    // The tempo matters just while Sync is on, and it is refreshed before the sub-block's
    // modulation is generated.
    if (syncOn.load (std::memory_order_relaxed))
        updateTempo();
}

void Qz06AudioProcessor::processMono (double* x, std::size_t n)
{
    ScratchVector<double> m (n);
    lfo->fillModulation (m, n, false);
    // The editor reads this copy and never follows the lfo pointer, which buildDsp replaces.
    // Relaxed order is enough for a single displayed number.
    lfoLastValue.store (lfo->lastValue.load (std::memory_order_relaxed), std::memory_order_relaxed);
    monoStage->process (x, m, n);
}

void Qz06AudioProcessor::processStereo (double* const* channels, std::size_t n)
{
    ScratchVector<double> m (n);
    // One modulation buffer serves both channels; the stereo difference comes from the stage's two
    // sweep ranges.
    lfo->fillModulation (m, n, false);
    lfoLastValue.store (lfo->lastValue.load (std::memory_order_relaxed), std::memory_order_relaxed);
    stereoStage->process (channels, m, n);
}
