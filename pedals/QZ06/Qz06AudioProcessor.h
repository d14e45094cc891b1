#pragma once

#include "dsp/BpmDependentEffect.h"
#include "dsp/Lfo.h"
#include "pedals/QZ06/PhaseVibeStage.h"
#include "pedals/common/PedalProcessor.h"
#if QN_PEDAL_SINGLE_PLUGIN
 #include "pedals/QZ06/Qz06PresetManager.h"
#endif

#include <atomic>
#include <memory>

/** Phase-vibe pedal (type 6): three swept first-order all-passes with feedback, added
    to the input; the right channel sweeps a slightly different range. Speed can be
    locked to the tempo. */
class Qz06AudioProcessor : public PedalProcessor,
                           public QN::BpmDependentEffect
{
public:
    Qz06AudioProcessor();
    /** The tempo source given explicitly (tests and tools). */
    explicit Qz06AudioProcessor (bool followPushedTempo);
    ~Qz06AudioProcessor() override;
    /** The pedal's own face (in its plug-in, with the bars around it). */
    juce::AudioProcessorEditor* createEditor() override;

    int getPedalType() const noexcept override { return pedalType; }
    void bpmChanged (double newBpm) override;

    /** The editor's rate light: Power times the oscillator's last output (1 before the
        oscillator exists). */
    float getRateLight() const noexcept;

    static constexpr int pedalType = 6;

    std::atomic<bool> syncOn { false };

protected:
    void buildDsp (double sampleRate) override;
    void resetDsp() override;
    void processMono (double* x, std::size_t n) override;
    void processStereo (double* const* channels, std::size_t n) override;
    void beginSubBlock() override;

private:
    void addParameters();
    void onSyncChanged (QN::Parameter* p);
    void applySpeed (QN::Parameter* p);

    std::unique_ptr<QN::Lfo> lfo;
    std::unique_ptr<PhaseVibeStage> monoStage;
    std::unique_ptr<StereoPhaseVibeStage> stereoStage;
    std::atomic<float> lfoLastValue { 1.0f };

#if QN_PEDAL_SINGLE_PLUGIN
public:
    /** The plug-in's presets, with the pedal's older ".pst" files. */
    Qz06PresetManager presetManager { *this };
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Qz06AudioProcessor)
};
