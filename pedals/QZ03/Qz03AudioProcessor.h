#pragma once

#include "dsp/BpmDependentEffect.h"
#include "dsp/Lfo.h"
#include "dsp/SpinIirFilter.h"
#include "pedals/QZ03/ModulatedDelay.h"
#include "pedals/common/PedalProcessor.h"
#if QN_PEDAL_SINGLE_PLUGIN
 #include "pedals/QZ03/Qz03PresetManager.h"
#endif

#include <atomic>
#include <memory>

/** Chorus/vibrato pedal (type 3): a short delay swept between 0.1 and 8.1 ms by the
    oscillator; Vibrato hears the delayed signal alone, Chorus mixes it with the direct
    signal at equal power; a fixed pair of shelves then lifts lows by 3 dB and highs by
    6 dB around 660 Hz. Speed can be locked to the tempo. */
class Qz03AudioProcessor : public PedalProcessor,
                           public QN::BpmDependentEffect
{
public:
    Qz03AudioProcessor();
    /** The tempo source given explicitly (tests and tools). */
    explicit Qz03AudioProcessor (bool followPushedTempo);
    ~Qz03AudioProcessor() override;
    /** The pedal's own face (in its plug-in, with the bars around it). */
    juce::AudioProcessorEditor* createEditor() override;

    int getPedalType() const noexcept override { return pedalType; }
    void bpmChanged (double newBpm) override;

    /** The editor's rate light: Power (0 or 1) times the oscillator's last output
        (1 while there is no oscillator yet). Read without a lock. */
    float getRateLight() const noexcept;

    /** Legacy state and preset layout number. */
    static constexpr int pedalType = 3;

    std::atomic<bool> syncOn { false };

protected:
    void buildDsp (double sampleRate) override;
    void resetDsp() override;
    void processMono (double* x, std::size_t n) override;
    void processStereo (double* const* channels, std::size_t n) override;
    void beginSubBlock() override;

private:
    void addParameters();
    void modeChanged (QN::Parameter* p);
    void onSyncChanged (QN::Parameter* p);
    void speedChanged (QN::Parameter* p);
    void applySpeed (QN::Parameter* p);
    void depthChanged (QN::Parameter* p);

    std::unique_ptr<ModulatedDelay> monoDelay;
    std::unique_ptr<StereoModulatedDelay> stereoDelay;
    SpinIirFilter<double> monoTone;
    SpinIirFilterPair<double> stereoTone;
    std::unique_ptr<QN::Lfo> lfo;
    std::atomic<float> lfoLastValue { 1.0f };

#if QN_PEDAL_SINGLE_PLUGIN
public:
    /** The plug-in's presets, with the pedal's older ".pst" files. */
    Qz03PresetManager presetManager { *this };
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Qz03AudioProcessor)
};
