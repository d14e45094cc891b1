/*
 * Turns the delay pedal's knobs into targets for two echo lines and mixes their output with the
 * dry signal. Time callbacks convert a knob to seconds, then to a ring speed; Repeat sets the
 * feedback of both lines. With Sync on, the tempo is checked before each sub-block and a change
 * recomputes both times. Knob callbacks that reach the lines go through dspLock, since buildDsp
 * replaces them, whereas tempo changes arrive inside processing and need no lock.
 */
#include "pedals/QZ08/Qz08AudioProcessor.h"

#include "dsp/ScratchArena.h"
#include "dsp/SyncNotes.h"
#include "pedals/QZ08/DelayNoteValues.h"
#include "pedals/common/tempo/TempoSyncSwap.h"

#include <algorithm>

namespace
{
// One swap object per time knob, built on first use and shared by all instances of the pedal. Its
// last number equals the default of the free-running knob in addParameters, so the two should be
// changed together.
const TempoSyncSwap& timeOneSwap()
{
    static const TempoSyncSwap swap { DelayNoteValues::names(), 7.0f, 4.5f };
    return swap;
}

const TempoSyncSwap& timeTwoSwap()
{
    static const TempoSyncSwap swap { DelayNoteValues::names(), 10.0f, 6.5f };
    return swap;
}
} // namespace

Qz08AudioProcessor::Qz08AudioProcessor()
    : QN::BpmDependentEffect (static_cast<juce::AudioProcessor&> (*this))
{
    addParameters();
}

Qz08AudioProcessor::Qz08AudioProcessor (bool followPushedTempo)
    : QN::BpmDependentEffect (static_cast<juce::AudioProcessor&> (*this), followPushedTempo)
{
    addParameters();
}

Qz08AudioProcessor::~Qz08AudioProcessor() = default;

void Qz08AudioProcessor::addParameters()
{
    addPedalParameters ({
        { PedalParameterRow::choice ("ctl1", "Mode", { "Mono", "Stereo" }, 1, "Toggle between mono or stereo delay"),
          [this] (QN::Parameter* p) { modeChanged (p); } },
    });
    // Sync is a meta parameter because it changes both time knobs as well, which hosts have to
    // know for automation.
    addPedalParameter (PedalParameterRow::onOff ("ctl6", "Sync", false, "Sync time 1 and 2 to the host tempo"),
                       [this] (QN::Parameter* p) { onSyncChanged (p); })
        ->setMetaParameter();
    addPedalParameters ({
        { PedalParameterRow::knob ("ctl2", "Time 1", 4.5f, "Delay time (left channel only in Stereo mode)"),
          [this] (QN::Parameter* p) {
              std::unique_lock<std::mutex> lock (dspLock, std::defer_lock);
              if (! lockDspFor (lock, p))
                  return;
              applyTime (p, leftLine.get());
          } },
        { PedalParameterRow::knob ("ctl3", "Time 2", 6.5f, "Right channel delay time in Stereo mode"),
          [this] (QN::Parameter* p) {
              std::unique_lock<std::mutex> lock (dspLock, std::defer_lock);
              if (! lockDspFor (lock, p))
                  return;
              applyTime (p, rightLine.get());
          } },
        { PedalParameterRow::knob ("ctl4", "Repeat", 5.0f, "Feedback amount"),
          [this] (QN::Parameter* p) { repeatChanged (p); } },
        { PedalParameterRow::knob ("ctl5", "Mix", 5.0f, "Mix between dry input and delay"),
          [this] (QN::Parameter* p) {
              const float v = p->getValue();
              // The echo gain follows the square of the knob and ends at 0.9: half way gives
              // 0.225. mixValue is a direct member that buildDsp doesn't replace, so no dspLock is
              // taken here.
              mixValue.setTarget ((double) (v * v * 0.9f), rampSamples (10.0));
          } },
    });
    // Comes last because it sets the enabled state of Mode and Time 2, which must both exist by
    // then.
    channelsChanged();
}

//============================================================================== reactions
void Qz08AudioProcessor::modeChanged (QN::Parameter* p)
{
    stereoMode.store (p->getPlainValue() >= 0.5f);
    updateTimeTwoEnabled();
}

void Qz08AudioProcessor::updateTimeTwoEnabled()
{
    // Time 2 may not have been added yet when Mode first reports a value; the call at the end of
    // addParameters then settles its state.
    auto* timeTwo = parameterList.findParameterByCode ("ctl3");
    if (timeTwo == nullptr)
        return;
    const auto* mode = parameterList.findParameterByCode ("ctl1");
    // The parameter itself is asked first, so the result doesn't depend on whether modeChanged has
    // already stored the flag.
    const bool stereo = mode != nullptr ? mode->getPlainValue() >= 0.5f : stereoMode.load();
    // Time 2 is enabled just when the right line can be heard: Stereo is chosen and the output
    // isn't a single channel.
    timeTwo->setDisabled (! (getTotalNumOutputChannels() != 1 && stereo));
}

void Qz08AudioProcessor::onSyncChanged (QN::Parameter* p)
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
    // Stored before the swaps because timeSeconds reads it: a time callback set off by a swap must
    // already treat the knob as a note or as free time.
    syncOn.store (synced);
    auto* timeOne = parameterList.findParameterByCode ("ctl2");
    auto* timeTwo = parameterList.findParameterByCode ("ctl3");
    // Both knobs are needed, so that one isn't swapped to note values while the other is left in
    // free time.
    if (timeOne == nullptr || timeTwo == nullptr)
        return;
    timeOneSwap().apply (*timeOne, synced, syncSwapChangeKind());
    timeTwoSwap().apply (*timeTwo, synced, syncSwapChangeKind());
}

float Qz08AudioProcessor::timeSeconds (const QN::Parameter& time) const
{
    // Synchronised, a dotted eighth of 0.75 beats at 120 bpm gives 0.375 s. Free, the normalised
    // value maps linearly to milliseconds, so 0.5 gives 772.5 ms or 0.7725 s.
    if (syncOn.load())
        return DelayNoteValues::beats (QN::roundNoteIndex (time.getPlainValue())) * 60.0f / (float) currentBpm.load();
    return (time.getValue() * 1455.0f + 45.0f) * 0.001f;
}

// The caller must hold dspLock or be inside processing, so that the line can't be replaced during
// the call. A null line means that buildDsp hasn't run yet.
void Qz08AudioProcessor::applyTime (QN::Parameter* p, DelayLine* line)
{
    if (line != nullptr)
        line->setSpeedTarget (DelayLine::speedForTime ((double) timeSeconds (*p)));
}

void Qz08AudioProcessor::repeatChanged (QN::Parameter* p)
{
    const float v = p->getValue();
    // Squaring gives finer steps at low settings: half way feeds back 0.25, and the top of the
    // knob reaches 1.
    const double feedback = (double) (v * v);
    std::unique_lock<std::mutex> lock (dspLock, std::defer_lock);
    if (! lockDspFor (lock, p))
        return;
    // Both lines get the value in either mode, so the right one is up to date when Stereo is
    // chosen.
    for (auto* line : { leftLine.get(), rightLine.get() })
        if (line != nullptr)
            line->setFeedbackTarget (feedback);
}

void Qz08AudioProcessor::bpmChanged (double)
{
    // Audio thread, inside process: the lines cannot be replaced meanwhile.
    if (auto* timeOne = parameterList.findParameterByCode ("ctl2"))
        applyTime (timeOne, leftLine.get());
    // The right line follows the tempo in Mono too, although it isn't running then; otherwise it
    // would start with an outdated time on the change to Stereo.
    if (auto* timeTwo = parameterList.findParameterByCode ("ctl3"))
        applyTime (timeTwo, rightLine.get());
}

void Qz08AudioProcessor::channelsChanged()
{
    if (auto* mode = parameterList.findParameterByCode ("ctl1"))
        mode->setDisabled (getTotalNumOutputChannels() == 1);
    updateTimeTwoEnabled();
}

//============================================================================== DSP
void Qz08AudioProcessor::buildDsp (double sampleRate)
{
    // New lines start with speed 1 and feedback 0, whatever the knobs show, until the time and
    // Repeat reactions run again.
    leftLine = std::make_unique<DelayLine> (sampleRate);
    rightLine = std::make_unique<DelayLine> (sampleRate);
}

void Qz08AudioProcessor::resetDsp()
{
    if (leftLine != nullptr)
        leftLine->reset();
    if (rightLine != nullptr)
        rightLine->reset();
    mixValue.snap();
}

void Qz08AudioProcessor::beginSubBlock()
{
    if (syncOn.load (std::memory_order_relaxed))
        updateTempo();
}

void Qz08AudioProcessor::processMono (double* x, std::size_t n)
{
    ScratchVector<double> dry (n);
    // The line replaces its input with the echo alone, so the dry signal has to be saved first.
    std::copy (x, x + n, dry.get());
    leftLine->process (x, n);
    mixValue.applyGainMono (x, n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] += dry[i];
}

void Qz08AudioProcessor::processStereo (double* const* channels, std::size_t n)
{
    // The working copy still is the input here (the right one widened from the left for a
    // mono input bus): it is the dry signal that the echoes are added to.
    ScratchBuffer<double> dry (n);
    for (int c = 0; c < 2; ++c)
        std::copy (channels[c], channels[c] + n, dry[c]);

    // The left line runs in both modes. In Mono its echo serves both sides, and the right input is
    // heard dry but feeds no echo.
    leftLine->process (channels[0], n);
    if (stereoMode.load (std::memory_order_relaxed))
    {
        rightLine->process (channels[1], n);
        mixValue.applyGainStereo (channels, n);
        for (int c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < n; ++i)
                channels[c][i] += dry[c][i];
    }
    else
    {
        // One echo on both sides; the right line stands still until Stereo is chosen again.
        mixValue.applyGainMono (channels[0], n);
        for (std::size_t i = 0; i < n; ++i)
        {
            // The right side is written first, while channels[0] still holds the pure echo. In the
            // opposite order the left dry signal would leak into the right output.
            channels[1][i] = dry[1][i] + channels[0][i];
            channels[0][i] += dry[0][i];
        }
    }
}
