#pragma once

#include "dsp/BpmDependentEffect.h"
#include "dsp/Lfo.h"
#include "pedals/common/PedalProcessor.h"
#if QN_PEDAL_SINGLE_PLUGIN
 #include "pedals/QZ07/Qz07PresetManager.h"
#endif

#include <atomic>
#include <memory>

/** Tremolo/auto-pan pedal (type 7): the oscillator drives a gain between 1 - depth and
    1 + depth. Mode "Mono" applies it to both channels (tremolo); "Stereo" moves signal
    between the channels while keeping their sum (auto-pan). Speed can be locked to the
    tempo. */
class Qz07AudioProcessor : public PedalProcessor,
                           public QN::BpmDependentEffect
{
public:
    Qz07AudioProcessor();
    /** The tempo source given explicitly (tests and tools). */
    explicit Qz07AudioProcessor (bool followPushedTempo);
    ~Qz07AudioProcessor() override;
    /** The pedal's own face (in its plug-in, with the bars around it). */
    juce::AudioProcessorEditor* createEditor() override;

    int getPedalType() const noexcept override { return pedalType; }
    void channelsChanged() override;
    void bpmChanged (double newBpm) override;

    /** The editor's rate light: Power times the oscillator's last output (1 before the
        oscillator exists). */
    float getRateLight() const noexcept;

    static constexpr int pedalType = 7;

    std::atomic<bool> stereoMode { false };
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
    /** The gain vector of the block (1 + d (2 l - 1)). */
    void fillGain (double* g, std::size_t n) noexcept;

    std::unique_ptr<QN::Lfo> lfo;
    std::atomic<float> lfoLastValue { 1.0f };

#if QN_PEDAL_SINGLE_PLUGIN
public:
    /** The plug-in's presets, with the pedal's older ".pst" files. */
    Qz07PresetManager presetManager { *this };
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Qz07AudioProcessor)
};
