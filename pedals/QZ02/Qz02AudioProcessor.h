#pragma once

#include "pedals/QZ01/OnePoleStage.h"
#include "pedals/QZ02/BiquadCascades.h"
#include "pedals/common/PedalProcessor.h"
#if QN_PEDAL_SINGLE_PLUGIN
 #include "pedals/QZ02/Qz02PresetManager.h"
#endif

#include <memory>

/** Overdrive pedal (type 2): the fuzz's drive stage with its own corners and
    drive law, a gliding two-section tone filter, then Level. */
class Qz02AudioProcessor : public PedalProcessor
{
public:
    Qz02AudioProcessor();
    ~Qz02AudioProcessor() override;
    /** The pedal's own face (in its plug-in, with the bars around it). */
    juce::AudioProcessorEditor* createEditor() override;

    /** Gain knob (normalised) to the drive law's x, 0.005 .. 0.505. */
    static double driveAmount (float normalised) noexcept { return (double) (normalised * 0.5f + 0.005f); }
    /** Level knob (normalised) to the output gain, 0 .. 1.8. */
    static double levelGain (float normalised) noexcept { return (double) ((normalised + normalised) * 0.9f); }

    /** Length of a tone glide. */
    static constexpr double toneGlideMs = 50.0;

    /** Pedal type number (pedal chain, older state layout). */
    static constexpr int pedalType = 2;

    int getPedalType() const noexcept override { return pedalType; }

protected:
    void buildDsp (double sampleRate) override;
    void resetDsp() override;
    void processMono (double* x, std::size_t n) override;
    void processStereo (double* const* channels, std::size_t n) override;
    void processMonoBaseRate (double* x, std::size_t n) override;
    void processStereoBaseRate (double* const* channels, std::size_t n) override;

private:
    void levelChanged (QN::Parameter* parameter);
    void gainChanged (QN::Parameter* parameter);
    void toneChanged (QN::Parameter* parameter);

    MonoBiquadCascade monoTone;
    StereoBiquadCascade stereoTone;
    SmoothedValue levelValue { 1.0 };
    std::unique_ptr<OnePoleStage> monoStage;
    std::unique_ptr<OnePoleStage> stereoStage;

#if QN_PEDAL_SINGLE_PLUGIN
public:
    /** The plug-in's presets, with the pedal's older ".pst" files. */
    Qz02PresetManager presetManager { *this };
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Qz02AudioProcessor)
};
