/*
 * Maps the Output and Threshold knobs to linear values and passes them to a mono and a stereo
 * compressor cell. Both cells receive each change, so either can take over with current settings.
 * The processing calls use the cells without a null check, so buildDsp must have run first.
 */
#include "pedals/QZ04/Qz04AudioProcessor.h"


#include <cmath>

Qz04AudioProcessor::Qz04AudioProcessor()
{
    addPedalParameters ({
        { PedalParameterRow::knob ("ctl1", "Output", 5.0f, "Output signal gain"),
          [this] (QN::Parameter* p) { outputChanged (p); } },
        { PedalParameterRow::knob ("ctl2", "Threshold", 5.0f, "Compression amount"),
          [this] (QN::Parameter* p) { thresholdChanged (p); } },
    });
#if QN_PEDAL_SINGLE_PLUGIN
    enableOwnOversampling (1, true); // "2x", automatable
#endif
}

Qz04AudioProcessor::~Qz04AudioProcessor() = default;

double Qz04AudioProcessor::outputGainFor (float v) noexcept
{
    // Covers -20 to +20 dB: v = 0 gives 0.1, 0.5 gives 1 and 1 gives 10.
    return (double) std::pow (10.0f, 2.0f * v - 1.0f);
}

double Qz04AudioProcessor::thresholdFor (float v) noexcept
{
    // A higher knob means a lower threshold, so more compression.
    const double levelDb = -5.0 - 13.0 * (double) v;
    // v = 0 gives -5 dB, about 0.562, and v = 1 gives -18 dB, about 0.126.
    return levelDb > -96.0 ? std::pow (10.0, levelDb / 20.0) : 0.0;
}

void Qz04AudioProcessor::outputChanged (QN::Parameter* parameter)
{
    const double gain = outputGainFor (parameter->getValue());
    std::unique_lock<std::mutex> lock (dspLock, std::defer_lock);
    if (! lockDspFor (lock, parameter))
        return;
    if (monoCell != nullptr)
        monoCell->setOutputGain (gain);
    if (stereoCell != nullptr)
        stereoCell->setOutputGain (gain);
}

void Qz04AudioProcessor::thresholdChanged (QN::Parameter* parameter)
{
    const double threshold = thresholdFor (parameter->getValue());
    std::unique_lock<std::mutex> lock (dspLock, std::defer_lock);
    if (! lockDspFor (lock, parameter))
        return;
    // The threshold is atomic in itself. The lock is there for the cell pointers, which buildDsp
    // replaces.
    if (monoCell != nullptr)
        monoCell->setThreshold (threshold);
    if (stereoCell != nullptr)
        stereoCell->setThreshold (threshold);
}

void Qz04AudioProcessor::buildDsp (double sampleRate)
{
    // New cells start at gain 1 and the default threshold, matching both knobs at 5, until the
    // setters are called.
    monoCell = std::make_unique<OptoCellMono> (sampleRate);
    stereoCell = std::make_unique<OptoCellStereo> (sampleRate);
}

void Qz04AudioProcessor::resetDsp()
{
    if (monoCell != nullptr)
        monoCell->reset();
    if (stereoCell != nullptr)
        stereoCell->reset();
}

void Qz04AudioProcessor::processMono (double* x, std::size_t n)
{
    // The address of x serves as a channel array with one entry.
    monoCell->process (&x, n);
}

void Qz04AudioProcessor::processStereo (double* const* channels, std::size_t n)
{
    stereoCell->process (channels, n);
}
