/*
 * Turns the two enhancer knobs into linear gains and passes audio to a mono or stereo engine. Each
 * knob change goes to both engines, so either layout finds the current setting. buildDsp has to
 * run before audio arrives, because the process methods use their engine without a null check.
 */
#include "pedals/QZ05/Qz05AudioProcessor.h"


#include <cmath>

Qz05AudioProcessor::Qz05AudioProcessor()
{
    addPedalParameters ({
        { PedalParameterRow::knob ("ctl1", "Lo Contour", 0.0f, "Amount of added bass frequencies"),
          [this] (QN::Parameter* p) { loContourChanged (p); } },
        { PedalParameterRow::knob ("ctl2", "Process", 0.0f, "Amount of added treble frequencies"),
          [this] (QN::Parameter* p) { processChanged (p); } },
    });
}

Qz05AudioProcessor::~Qz05AudioProcessor() = default;

float Qz05AudioProcessor::knobGain (float v) noexcept
{
    // Squaring gives finer control at the low end: 0.5 yields 3.75 dB, a gain of about 1.54, and 1
    // yields 15 dB, about 5.62.
    const float db = 15.0f * v * v;
    return db > -96.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
}

void Qz05AudioProcessor::loContourChanged (QN::Parameter* parameter)
{
    const float gain = knobGain (parameter->getValue());
    std::unique_lock<std::mutex> lock (dspLock, std::defer_lock);
    // When this returns false the change ends here and the engines stay untouched.
    if (! lockDspFor (lock, parameter))
        return;
    // The engines do not exist until buildDsp has run.
    if (monoEngine != nullptr)
        monoEngine->setLoContourGain (gain);
    if (stereoEngine != nullptr)
        stereoEngine->setLoContourGain (gain);
}

void Qz05AudioProcessor::processChanged (QN::Parameter* parameter)
{
    const float gain = knobGain (parameter->getValue());
    std::unique_lock<std::mutex> lock (dspLock, std::defer_lock);
    if (! lockDspFor (lock, parameter))
        return;
    if (monoEngine != nullptr)
        monoEngine->setProcessGain (gain);
    if (stereoEngine != nullptr)
        stereoEngine->setProcessGain (gain);
}

void Qz05AudioProcessor::buildDsp (double sampleRate)
{
    // New engines start at unity gains, not at the knobs' values; those arrive through the
    // setters.
    monoEngine = std::make_unique<MonoEnhancerEngine> (sampleRate);
    stereoEngine = std::make_unique<StereoEnhancerEngine> (sampleRate);
}

void Qz05AudioProcessor::resetDsp()
{
    if (monoEngine != nullptr)
        monoEngine->reset();
    if (stereoEngine != nullptr)
        stereoEngine->reset();
}

void Qz05AudioProcessor::processMono (double* x, std::size_t n)
{
    // The address of the local pointer serves as a one-entry channel array.
    monoEngine->process (&x, n);
}

void Qz05AudioProcessor::processStereo (double* const* channels, std::size_t n)
{
    stereoEngine->process (channels, n);
}
