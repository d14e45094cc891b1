#pragma once
// Temporary processors on the in-house base for products whose own
// processor is not built yet: they pass audio through. A "Power" switch and a
// "Volume" gain (0 dB by default) give the host tests parameters and state to
// round-trip; with Power off the input passes unchanged.
#include "QNModules/core/BaseAudioProcessor.h"
#include "QNModules/core/Decorators.h"

#include <atomic>

namespace QN
{
class PassThroughProcessor : public BaseAudioProcessor
{
public:
    enum class Kind { board, pedal };

    explicit PassThroughProcessor (Kind kindToUse)
        : BaseAudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo())
                                                .withOutput ("Output", juce::AudioChannelSet::stereo())),
          kind (kindToUse)
    {
        power = new Parameter (kind == Kind::board ? "bypa" : "ctl0", "Power", true);
        volume = new Parameter (kind == Kind::board ? "ogai" : "ctl1", "Volume", "dB",
                                juce::NormalisableRange<float> (-24.0f, 12.0f, 0.1f), 0.0f);
        volume->setValueToTextFunction (Decorators::decibelText);
        addParameter (power);
        addParameter (volume);
        power->valueChanged = [this] (Parameter* p) { powerOn.store (p->getValue() >= 0.5f); };
        volume->valueChanged = [this] (Parameter* p) {
            gain.store (juce::Decibels::decibelsToGain (p->getPlainValue(), -1000.0f));
        };
        power->valueChanged (power);
        volume->valueChanged (volume);
    }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto in = layouts.getMainInputChannelSet();
        const auto out = layouts.getMainOutputChannelSet();
        const auto mono = juce::AudioChannelSet::mono();
        const auto stereo = juce::AudioChannelSet::stereo();
        if (kind == Kind::board) // mono or stereo in, stereo out
            return (in == mono || in == stereo) && out == stereo;
        // pedals: {2,2}, {1,1}, {1,2}
        return (in == stereo && out == stereo) || (in == mono && out == mono) || (in == mono && out == stereo);
    }

    void sampleRateChanged() override {}
    void reset() override {}

    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const int numIn = getTotalNumInputChannels();
        const int numOut = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
        if (numIn == 1)
            for (int ch = 1; ch < numOut; ++ch)
                buffer.copyFrom (ch, 0, buffer, 0, 0, buffer.getNumSamples()); // mono in: copy to the right
        if (powerOn.load())
        {
            const float g = gain.load();
            if (g != 1.0f)
                for (int ch = 0; ch < numOut; ++ch)
                    buffer.applyGain (ch, 0, buffer.getNumSamples(), g);
        }
    }

    juce::AudioProcessorEditor* createEditor() override { return new juce::GenericAudioProcessorEditor (*this); }

    Parameter* power = nullptr;
    Parameter* volume = nullptr;

private:
    Kind kind;
    std::atomic<bool> powerOn { true };
    std::atomic<float> gain { 1.0f };
};

/** The board's stand-in (mono or stereo in, stereo out). */
struct PassThroughBoardProcessor : PassThroughProcessor
{
    PassThroughBoardProcessor() : PassThroughProcessor (Kind::board) {}
};

/** A single pedal's stand-in ({2,2}, {1,1}, {1,2}). */
struct PassThroughPedalProcessor : PassThroughProcessor
{
    PassThroughPedalProcessor() : PassThroughProcessor (Kind::pedal) {}
};
} // namespace QN
