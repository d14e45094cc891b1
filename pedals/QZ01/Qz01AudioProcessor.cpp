/*
 * Runs the fuzz as two steps: an in-place filter and clipper, with a separate stage object for
 * mono and stereo, and a smoothed volume in the BaseRate methods. Knob callbacks only set ramp
 * targets, which the processing calls then glide to. buildDsp must have run before processMono or
 * processStereo, as neither checks its stage pointer.
 */
#include "pedals/QZ01/Qz01AudioProcessor.h"


Qz01AudioProcessor::Qz01AudioProcessor()
{
    addPedalParameters ({
        { PedalParameterRow::knob ("ctl1", "Volume", 5.0f, "Output signal gain"),
          [this] (QN::Parameter* p) { volumeChanged (p); } },
        { PedalParameterRow::knob ("ctl2", "Fuzz", 5.0f, "Fuzz distortion amount"),
          [this] (QN::Parameter* p) { fuzzChanged (p); } },
    });
#if QN_PEDAL_SINGLE_PLUGIN
    enableOwnOversampling (2, false); // "4x", set from the editor only
#endif
}

Qz01AudioProcessor::~Qz01AudioProcessor() = default;

void Qz01AudioProcessor::volumeChanged (QN::Parameter* parameter)
{
    // A linear gain from 0 to 1: the default 5 gives 0.5.
    volumeGain.setTarget ((double) parameter->getValue(), rampSamples (10.0));
}

void Qz01AudioProcessor::fuzzChanged (QN::Parameter* parameter)
{
    // At the normalised middle, 0.5, x is 0.5 * 0.56 + 0.2 = 0.48.
    const double x = fuzzAmount (parameter->getValue());
    std::unique_lock<std::mutex> lock (dspLock, std::defer_lock);
    if (! lockDspFor (lock, parameter))
        return;
    // Both layouts get the same x, so they agree whichever one runs; the pointers are null until
    // buildDsp has made the stages.
    if (monoStage != nullptr)
        monoStage->setFuzz (x);
    if (stereoStage != nullptr)
        stereoStage->setFuzz (x);
}

void Qz01AudioProcessor::buildDsp (double sampleRate)
{
    for (auto* stage : { &monoStage, &stereoStage })
    {
        auto fresh = std::make_unique<OnePoleStage> (stage == &monoStage ? 1 : 2, sampleRate,
                                                     OnePoleStage::fuzzCorners);
        // This is the law's x, not a knob position, giving a = 0.55 * 0.5 + 0.35 = 0.625.
        fresh->setFuzz (0.5);
        *stage = std::move (fresh);
    }
}

void Qz01AudioProcessor::resetDsp()
{
    volumeGain.snap();
    if (monoStage != nullptr)
        monoStage->reset();
    if (stereoStage != nullptr)
        stereoStage->reset();
}

void Qz01AudioProcessor::processMono (double* x, std::size_t n)
{
    monoStage->process (&x, n);
}

void Qz01AudioProcessor::processMonoBaseRate (double* x, std::size_t n)
{
    volumeGain.applyGainMono (x, n);
}

void Qz01AudioProcessor::processStereo (double* const* channels, std::size_t n)
{
    stereoStage->process (channels, n);
}

void Qz01AudioProcessor::processStereoBaseRate (double* const* channels, std::size_t n)
{
    volumeGain.applyGainStereo (channels, n);
}
