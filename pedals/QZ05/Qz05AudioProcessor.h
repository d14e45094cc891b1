#pragma once

#include "pedals/QZ05/EnhancerEngine.h"
#include "pedals/common/PedalProcessor.h"
#if QN_PEDAL_SINGLE_PLUGIN
 #include "pedals/QZ05/Qz05PresetManager.h"
#endif

#include <memory>

/** Enhancer pedal (type 5): Lo Contour and Process. */
class Qz05AudioProcessor : public PedalProcessor
{
public:
    Qz05AudioProcessor();
    ~Qz05AudioProcessor() override;
    /** The pedal's own face (in its plug-in, with the bars around it). */
    juce::AudioProcessorEditor* createEditor() override;

    /** A knob (normalised) to its linear gain: 15 v^2 dB, so 0 to +15 dB. */
    static float knobGain (float normalised) noexcept;

    /** Pedal type number (pedal chain, older state layout). */
    static constexpr int pedalType = 5;

    int getPedalType() const noexcept override { return pedalType; }

protected:
    void buildDsp (double sampleRate) override;
    void resetDsp() override;
    void processMono (double* x, std::size_t n) override;
    void processStereo (double* const* channels, std::size_t n) override;

private:
    void loContourChanged (QN::Parameter* parameter);
    void processChanged (QN::Parameter* parameter);

    std::unique_ptr<MonoEnhancerEngine> monoEngine;
    std::unique_ptr<StereoEnhancerEngine> stereoEngine;

#if QN_PEDAL_SINGLE_PLUGIN
public:
    /** The plug-in's presets, with the pedal's older ".pst" files. */
    Qz05PresetManager presetManager { *this };
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Qz05AudioProcessor)
};
