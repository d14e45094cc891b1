#pragma once

#include "pedals/QZ04/OptoCell.h"
#include "pedals/common/PedalProcessor.h"
#if QN_PEDAL_SINGLE_PLUGIN
 #include "pedals/QZ04/Qz04PresetManager.h"
#endif

#include <memory>

/** Optical compressor pedal (type 4): Output and Threshold. */
class Qz04AudioProcessor : public PedalProcessor
{
public:
    Qz04AudioProcessor();
    ~Qz04AudioProcessor() override;
    /** The pedal's own face (in its plug-in, with the bars around it). */
    juce::AudioProcessorEditor* createEditor() override;

    /** Output knob (normalised) to a linear gain: -20 dB .. +20 dB, 1 at the default. */
    static double outputGainFor (float normalised) noexcept;
    /** Threshold knob (normalised) to a linear threshold: -5 dB .. -18 dB. */
    static double thresholdFor (float normalised) noexcept;

    /** Pedal type number (pedal chain, older state layout). */
    static constexpr int pedalType = 4;

    int getPedalType() const noexcept override { return pedalType; }

protected:
    void buildDsp (double sampleRate) override;
    void resetDsp() override;
    void processMono (double* x, std::size_t n) override;
    void processStereo (double* const* channels, std::size_t n) override;

private:
    void outputChanged (QN::Parameter* parameter);
    void thresholdChanged (QN::Parameter* parameter);

    std::unique_ptr<OptoCellMono> monoCell;
    std::unique_ptr<OptoCellStereo> stereoCell;

#if QN_PEDAL_SINGLE_PLUGIN
public:
    /** The plug-in's presets, with the pedal's older ".pst" files. */
    Qz04PresetManager presetManager { *this };
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Qz04AudioProcessor)
};
