#pragma once

#include "pedals/QZ01/OnePoleStage.h"
#include "pedals/common/PedalProcessor.h"
#if QN_PEDAL_SINGLE_PLUGIN
 #include "pedals/QZ01/Qz01PresetManager.h"
#endif

#include <memory>

/** Fuzz pedal (type 1): band-limiting filter and soft clipper, then Volume. */
class Qz01AudioProcessor : public PedalProcessor
{
public:
    Qz01AudioProcessor();
    ~Qz01AudioProcessor() override;
    /** The pedal's own face (in its plug-in, with the bars around it). */
    juce::AudioProcessorEditor* createEditor() override;

    /** Fuzz knob (0..1 normalised) to the drive law's x, 0.2 .. 0.76. */
    static double fuzzAmount (float normalised) noexcept { return (double) (normalised * 0.56f + 0.2f); }

    /** Pedal type number (pedal chain, older state layout). */
    static constexpr int pedalType = 1;

    int getPedalType() const noexcept override { return pedalType; }

protected:
    void buildDsp (double sampleRate) override;
    void resetDsp() override;
    void processMono (double* x, std::size_t n) override;
    void processStereo (double* const* channels, std::size_t n) override;
    void processMonoBaseRate (double* x, std::size_t n) override;
    void processStereoBaseRate (double* const* channels, std::size_t n) override;

private:
    void volumeChanged (QN::Parameter* parameter);
    void fuzzChanged (QN::Parameter* parameter);

    SmoothedValue volumeGain { 1.0 };
    std::unique_ptr<OnePoleStage> monoStage;
    std::unique_ptr<OnePoleStage> stereoStage;

#if QN_PEDAL_SINGLE_PLUGIN
public:
    /** The plug-in's presets, with the pedal's older ".pst" files. */
    Qz01PresetManager presetManager { *this };
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Qz01AudioProcessor)
};
