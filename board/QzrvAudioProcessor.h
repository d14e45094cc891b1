#pragma once

#include "QNModules/core/BasePluginProcessor.h"
#include "board/DryDelay.h"
#include "board/Meter.h"
#include "board/PedalChain.h"
#include "board/QzrvPresetManager.h"
#include "board/dsp/AmpModel.h"
#include "board/dsp/GlidingDelay.h"
#include "board/dsp/NoiseGate.h"
#include "board/dsp/ReverbUnit.h"
#include "board/dsp/ToneFilter.h"
#include "pedals/common/AudioThreadReactions.h"
#include "dsp/LinearRamp.h"
#include "dsp/RealtimeValue.h"
#include "dsp/SmoothedGain.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>

/** The pedal board: input gain, meters, noise gate, the user's pedal chain
    between an up- and a down-sampler, amp and cabinet, tone, reverb send,
    output gain, meters and a 10 ms power crossfade against the dry signal.

    Tone and reverb send run on two paths, one between the amp's two halves and
    one without the amp (the "plain" path): Amp Select to or from "Off"
    crossfades between them (AmpPresence), with the plain path and the dry
    signal lined up with the cabinet's latency while the amp is heard. */
class QzrvAudioProcessor : public QN::BasePluginProcessor
{
public:
    QzrvAudioProcessor();
    ~QzrvAudioProcessor() override;

    //============================================================================== juce::AudioProcessor
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //============================================================================== QN::BaseAudioProcessor
    void sampleRateChanged() override;
    void channelsChanged() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    int computeLatency() override;
    int getTailLengthSamples() const override;

    /** Replaces the chain oversampler for the current `ovsp` factor and layout, inside the
        processor's exclusion with processing suspended. */
    void rebuildOversampling();

    /** The built-in reverb response's length at 48 kHz. */
    static constexpr std::uint64_t reverbImpulseLength = 140360;
    static constexpr double powerFadeMs = 10.0;

    //============================================================================== read by the editor
    QN::Meter inputMeters[2];
    QN::Meter outputMeters[2];
    QN::ReductionMeter gateMeter;
    QzrvPresetManager presetManager;
    PedalChain pedalChain;

    /** The chain's oversampling factor exponent in use (0 to 4); for tests. */
    int getOversamplingExponent() const noexcept { return oversamplingExponent.load(); }
    const juce::dsp::Oversampling<float>* getOversampling() const noexcept { return oversampling.get(); }
    const AmpModel* getAmpModel() const noexcept { return ampModel.get(); }
    /** True while a rebuild handed over by the audio thread waits for the message thread. */
    bool hasHandedOverWork() const noexcept { return audioThreadReactions.hasPending(); }

private:
    struct PowerRecord
    {
        float target = 1.0f;
        std::uint64_t rampSamples = 0;
    };

    /** One input bus "Input" (mono by default) and one stereo output bus "Output". */
    static BusesProperties boardBuses();
    void addBoardParameters();
    void onPowerChanged (QN::Parameter* p);
    void onInputGainChanged (QN::Parameter* p);
    void onGateChanged (QN::Parameter* p);
    void onAmpChanged (QN::Parameter* p);
    void onToneChanged (QN::Parameter* p);
    void onReverbChanged (QN::Parameter* p);
    void onOutputGainChanged (QN::Parameter* p);
    void onOversamplingChanged (QN::Parameter* p);

    std::uint64_t rampSamples (double ms) const noexcept;
    /** Reports a new latency and lines the dry signal up with the oversampler's (the
        cabinet's part follows the amp's presence, sample by sample). */
    void latencyChanged();

    /** Amp, tone, reverb send and cabinet on `work` (the chain's output), along the amp's
        presence plan: `weights` of the amp path, `plainDelays` of the path without it. */
    void processAmpToneAndReverb (float* const* work, std::uint64_t n, const AmpPresence::Plan& plan,
                                  const float* weights, const float* plainDelays) noexcept;
    /** The presence plan of the next n samples (none heard while there is no amp model). */
    AmpPresence::Plan planAmpPresence (float* weights, float* plainDelays, std::uint64_t n, bool ampMayRun) noexcept;
    /** Delays `channels` as the plan says (block-wise while it is steady). */
    static void align (GlidingDelay& line, float* const* channels, const AmpPresence::Plan& plan,
                       const float* delays, std::uint64_t n) noexcept;

    std::unique_ptr<ReverbUnit> reverbUnit;
    std::unique_ptr<AmpModel> ampModel;
    std::unique_ptr<ToneFilter> toneFilter;      // on the amp path
    std::unique_ptr<ToneFilter> plainToneFilter; // the same tone on the path without the amp
    std::unique_ptr<NoiseGate> noiseGate;
    SmoothedGain inputGain { 1.0f };
    SmoothedGain reverbLevel { 0.0f };
    SmoothedGain outputGain { 1.0f };
    RealtimeValue<PowerRecord> powerFade { PowerRecord {} };
    LinearRamp<float> powerRamp { 1.0f };
    std::atomic<bool> reverbActive { false };
    std::atomic<bool> gateEnabled { false };
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampling;

    std::atomic<int> oversamplingExponent { 0 };
    std::atomic<int> oversamplerLatency { 0 }; // whole samples, integer-latency mode
    DryDelay dryDelay;          // the oversampler's latency
    GlidingDelay dryAlignment;  // and the cabinet's, while the amp is heard
    GlidingDelay plainAlignment; // the path without the amp, in step with the cabinet

    /** "amps" and "ovsp" changed on the audio thread (a host's automation): the rebuild
        runs on the message thread instead (or in the host's next call that holds the
        exclusion); so do "tone" and "gate" when they found the exclusion taken there (a
        preparation is replacing the units they reach into). Numbered in the order they
        run. */
    enum DeferredReaction : int { deferredAmp, deferredFactor, deferredTone, deferredGate };
    void rerunDeferred (int reaction);
    void runHandedOverWork() override { audioThreadReactions.runPending(); }
    AudioThreadReactions audioThreadReactions { [this] (int reaction) { rerunDeferred (reaction); }, getExclusion() };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QzrvAudioProcessor)
};
