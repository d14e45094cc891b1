/*
 * Runs the overdrive as a filter and clipper in processMono and processStereo, and as tone cascade
 * and level in the BaseRate methods. Each layout has its own stage and cascade, while one level
 * smoother serves both. Gain and Tone changes take dspLock before touching either layout; Level
 * only sets its smoother's target. buildDsp must come before processing, since the stage pointers
 * are used unchecked.
 */
#include "pedals/QZ02/Qz02AudioProcessor.h"


#include "pedals/QZ02/ToneDesign.h"

Qz02AudioProcessor::Qz02AudioProcessor()
{
    addPedalParameters ({
        { PedalParameterRow::knob ("ctl1", "Level", 5.0f, "Output signal gain"),
          [this] (QN::Parameter* p) { levelChanged (p); } },
        { PedalParameterRow::knob ("ctl2", "Tone", 5.0f, "Distortion tone"),
          [this] (QN::Parameter* p) { toneChanged (p); } },
        { PedalParameterRow::knob ("ctl3", "Gain", 8.0f, "Amount of distortion"),
          [this] (QN::Parameter* p) { gainChanged (p); } },
    });
#if QN_PEDAL_SINGLE_PLUGIN
    enableOwnOversampling (2, false); // "4x", set from the editor only
#endif
}

Qz02AudioProcessor::~Qz02AudioProcessor() = default;

void Qz02AudioProcessor::levelChanged (QN::Parameter* parameter)
{
    levelValue.setTarget (levelGain (parameter->getValue()), rampSamples (10.0));
}

void Qz02AudioProcessor::gainChanged (QN::Parameter* parameter)
{
    const double x = driveAmount (parameter->getValue());
    std::unique_lock<std::mutex> lock (dspLock, std::defer_lock);
    if (! lockDspFor (lock, parameter))
        return;
    if (monoStage != nullptr)
        monoStage->setDrive (x);
    if (stereoStage != nullptr)
        stereoStage->setDrive (x);
}

void Qz02AudioProcessor::toneChanged (QN::Parameter* parameter)
{
    const float tone = parameter->getValue();
    const double fs = dspSampleRate();
    // Without a sample rate there is nothing to design for; the negated test also rejects NaN.
    if (! (fs > 0.0))
        return;

    // Designed before the lock is taken, so the lock covers only the hand-over to the cascades.
    const auto sections = designOverdriveTone (tone, fs);
    // Serialises setting threads (message and automation) on the cascades' writer side.
    std::unique_lock<std::mutex> lock (dspLock, std::defer_lock);
    if (! lockDspFor (lock, parameter))
        return;
    // Both cascades take the same sections and glide length, so mono and stereo keep the same
    // tone.
    monoTone.setSections (sections, rampSamples (toneGlideMs));
    stereoTone.setSections (sections, rampSamples (toneGlideMs));
}

void Qz02AudioProcessor::buildDsp (double sampleRate)
{
    for (auto* stage : { &monoStage, &stereoStage })
    {
        auto fresh = std::make_unique<OnePoleStage> (stage == &monoStage ? 1 : 2, sampleRate,
                                                     OnePoleStage::overdriveCorners);
        // A start value for the law's x: a = 0.3 * 0.5 + 0.6 = 0.75.
        fresh->setDrive (0.5);
        *stage = std::move (fresh);
    }
}

void Qz02AudioProcessor::resetDsp()
{
    levelValue.snap();
    // Each cascade first takes any design still waiting, so processing resumes at the latest tone
    // without a glide.
    monoTone.reset();
    stereoTone.reset();
    if (monoStage != nullptr)
        monoStage->reset();
    if (stereoStage != nullptr)
        stereoStage->reset();
}

void Qz02AudioProcessor::processMono (double* x, std::size_t n)
{
    monoStage->process (&x, n);
}

void Qz02AudioProcessor::processMonoBaseRate (double* x, std::size_t n)
{
    // The tone filter is designed for the base rate.
    monoTone.process (&x, n);
    levelValue.applyGainMono (x, n);
}

void Qz02AudioProcessor::processStereo (double* const* channels, std::size_t n)
{
    stereoStage->process (channels, n);
}

void Qz02AudioProcessor::processStereoBaseRate (double* const* channels, std::size_t n)
{
    stereoTone.process (channels, n);
    levelValue.applyGainStereo (channels, n);
}
