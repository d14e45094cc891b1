#pragma once

#include "dsp/BpmDependentEffect.h"
#include "dsp/SmoothedValue.h"
#include "pedals/QZ08/DelayLine.h"
#include "pedals/common/PedalProcessor.h"
#if QN_PEDAL_SINGLE_PLUGIN
 #include "pedals/QZ08/Qz08PresetManager.h"
#endif

#include <atomic>
#include <memory>

/** Delay pedal (type 8): echoes from variable-speed rings that darken every repeat.
    Mode "Mono" runs one line on the left input and adds its echo to both outputs;
    "Stereo" runs Time 1 on the left and Time 2 on the right. The times run free
    (45 .. 1500 ms) or follow the tempo in note values. */
class Qz08AudioProcessor : public PedalProcessor,
                           public QN::BpmDependentEffect
{
public:
    Qz08AudioProcessor();
    /** The tempo source given explicitly (tests and tools). */
    explicit Qz08AudioProcessor (bool followPushedTempo);
    ~Qz08AudioProcessor() override;
    /** The pedal's own face (in its plug-in, with the bars around it). */
    juce::AudioProcessorEditor* createEditor() override;

    int getPedalType() const noexcept override { return pedalType; }
    void channelsChanged() override;
    void bpmChanged (double newBpm) override;
    /** Long enough for the echoes to die away at the current times and Repeat. */
    int getTailLengthSamples() const override;

    /** Delay time in seconds of a time knob: a note value at the current tempo while
        synchronised, 45 .. 1500 ms free. */
    float timeSeconds (const QN::Parameter& time) const;

    static constexpr int pedalType = 8;

    std::atomic<bool> syncOn { false };
    std::atomic<bool> stereoMode { false };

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
    void applyTime (QN::Parameter* p, DelayLine* line);
    void repeatChanged (QN::Parameter* p);
    void updateTimeTwoEnabled();

    std::unique_ptr<DelayLine> leftLine;
    std::unique_ptr<DelayLine> rightLine;
    SmoothedValue mixValue { 0.0 };

#if QN_PEDAL_SINGLE_PLUGIN
public:
    /** The plug-in's presets, with the pedal's older ".pst" files. */
    Qz08PresetManager presetManager { *this };
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Qz08AudioProcessor)
};
