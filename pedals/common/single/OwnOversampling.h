#pragma once
// The own oversampling of the fuzz, overdrive and optical compressor plug-ins: a host
// parameter "ovsp" chooses 1x to 16x, the pedal's non-linear stages run at the raised
// rate between JUCE's polyphase IIR half-band up- and down-sampling, and the host is
// told the latency that this adds.
#include "QNModules/core/BaseAudioProcessor.h"
#include "pedals/common/AudioThreadReactions.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <vector>

class OwnOversampling
{
public:
    /** Largest input block the oversampler is prepared for (the base's sub-block limit). */
    static constexpr int maxInputBlock = QN::BaseAudioProcessor::maxSubBlockSize;
    static constexpr int maxExponent = 4; // 16x

    /** `reactions`: the owner's hand-over to the message thread, for a factor set on the
        audio thread. */
    OwnOversampling (QN::BaseAudioProcessor& owner, AudioThreadReactions& reactions);

    /** Adds "ovsp" ("1x" .. "16x", global) as the owner's last parameter, then builds the
        first oversampler for the default layout. The sample rate is still unknown then, so
        the DSP waits for the host's first preparation. */
    QN::Parameter* addParameter (int defaultExponent, bool automatable);

    /** The factor of the oversampler in use (1 before the first one exists). */
    int getFactor() const noexcept { return factor.load (std::memory_order_relaxed); }

    /** The oversampler's latency in base-rate samples, rounded up; 0 while there is none. */
    int getLatencySamples() const noexcept { return latency; }

    /** Builds an oversampler for the current "ovsp" value and main output layout, rebuilds
        the DSP for the raised rate, resets and reports the new latency, all inside the
        owner's exclusion with processing suspended. Runs on the thread that asks for it; the
        "ovsp" reaction hands it to the message thread when set on the audio thread. */
    void rebuild();

    /** Clears the stages' filter states and the delay of the dry signal. */
    void reset() noexcept;

    /** Audio thread: up-samples the block, runs `dsp` on the raised block (channel pointers
        and its length), and down-samples the result back into the block. */
    template <typename Dsp>
    void process (double* const* channels, int numChannels, std::size_t n, Dsp&& dsp) noexcept
    {
        auto* os = oversampler.get();
        if (os == nullptr || numChannels > numOversampledChannels || n > (std::size_t) maxInputBlock)
        {
            // A buffer wider than the layout the oversampler was built for: run in place
            // rather than write outside the oversampler's own buffers.
            dsp (channels, n);
            return;
        }
        const juce::dsp::AudioBlock<const double> input (channels, (std::size_t) numChannels, n);
        auto raised = os->processSamplesUp (input);
        double* raisedChannels[2] = { raised.getChannelPointer (0),
                                      numChannels > 1 ? raised.getChannelPointer (1) : nullptr };
        dsp (raisedChannels, raised.getNumSamples());
        juce::dsp::AudioBlock<double> output (channels, (std::size_t) numChannels, n);
        os->processSamplesDown (output);
    }

    /** Audio thread: delays a dry block by the reported latency, so that the dry signal of a
        Power fade (and Power off) lines up with the processed one as the host compensates. */
    void delayDry (double* const* channels, int numChannels, std::size_t n) noexcept;
    /** The same on the host's float buffer (bypass). */
    void delayDry (float* const* channels, int numChannels, std::size_t n) noexcept;

    /** The factor that an "ovsp" value asks for. */
    static int factorFor (const QN::Parameter& ovsp) noexcept;

private:
    void onOversamplingChanged (QN::Parameter* parameter);

    template <typename Sample>
    void delayChannels (Sample* const* channels, int numChannels, std::size_t n) noexcept;

    QN::BaseAudioProcessor& owner;
    AudioThreadReactions& reactions;
    std::unique_ptr<juce::dsp::Oversampling<double>> oversampler;
    std::atomic<int> factor { 1 }; // also read by a reaction on the audio thread
    int latency = 0;
    int numOversampledChannels = 0;

    // Dry delay: one ring of `latency` samples per channel.
    std::vector<double> dryRing;
    int dryPosition = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OwnOversampling)
};
