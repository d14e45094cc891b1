/*
 * Gives a pedal its own "ovsp" parameter and keeps an oversampler in step with it, along with a
 * delay that holds the dry signal back by the same latency. A change reaches
 * onOversamplingChanged, which defers it when on the audio thread and otherwise calls rebuild if
 * the factor differs. Rebuild replaces the oversampler, factor, latency and delay ring together,
 * then has the owner refresh its own state. Until addParameter has registered the parameter,
 * rebuild does nothing.
 */
#include "pedals/common/single/OwnOversampling.h"

#include <cmath>

OwnOversampling::OwnOversampling (QN::BaseAudioProcessor& ownerToUse, AudioThreadReactions& reactionsToUse)
    : owner (ownerToUse), reactions (reactionsToUse)
{
}

// The parameter's plain value is the index of the choice, which is also the power of two: index 2,
// "4x", gives 1 << 2 = 4.
int OwnOversampling::factorFor (const QN::Parameter& ovsp) noexcept
{
    const int exponent = juce::jlimit (0, maxExponent, (int) std::lround (ovsp.getPlainValue()));
    return 1 << exponent;
}

QN::Parameter* OwnOversampling::addParameter (int defaultExponent, bool automatable)
{
    auto* ovsp = new QN::Parameter ("ovsp", "Oversampling", juce::StringArray { "1x", "2x", "4x", "8x", "16x" },
                                    defaultExponent);
    ovsp->valueChanged = [this] (QN::Parameter* p) { onOversamplingChanged (p); };
    ovsp->valueChanged (ovsp); // not registered yet: the rebuild below builds the first one
    ovsp->setHelpText ("Oversampling factor");
    ovsp->setGlobal();
    ovsp->setAutomatable (automatable);
    owner.addParameter (ovsp);

    rebuild();
    return ovsp;
}

void OwnOversampling::onOversamplingChanged (QN::Parameter* parameter)
{
    // Never rebuilt on the audio thread (a host's automation): the message thread, or the
    // host's next call holding the exclusion, runs this reaction again.
    if (reactions.isAudioThread())
    {
        // The factor is atomic so that it can be compared here without taking the exclusion.
        if (factor.load (std::memory_order_relaxed) == factorFor (*parameter))
            return;
        reactions.defer (parameter->getParameterIndex());
        return;
    }
    const QN::BaseAudioProcessor::ExclusiveScope scope (owner, QN::BaseAudioProcessor::ExclusiveScope::keepRunning);
    // Checked again under the exclusion, as a deferred change may have been undone or carried out
    // by now.
    if (oversampler != nullptr && factor == factorFor (*parameter))
        return;
    rebuild();
}

void OwnOversampling::rebuild()
{
    auto* ovsp = owner.parameterList.findParameterByCode ("ovsp");
    if (ovsp == nullptr)
        return; // during construction, before "ovsp" exists

    if (owner.getBusCount (false) < 1 || owner.getChannelCountOfBus (false, 0) < 1)
        return; // no output: keep the oversampler in use

    const QN::BaseAudioProcessor::ExclusiveScope scope (owner, QN::BaseAudioProcessor::ExclusiveScope::suspended);

    const int newFactor = factorFor (*ovsp);
    const int exponent = juce::roundToInt (std::log2 ((double) newFactor));
    const int channels = owner.getChannelCountOfBus (false, 0);

    // The new oversampler is finished before the old one is let go, so a failed allocation here
    // leaves the old one in place.
    auto fresh = std::make_unique<juce::dsp::Oversampling<double>> (
        (size_t) channels, (size_t) exponent, juce::dsp::Oversampling<double>::filterHalfBandPolyphaseIIR,
        false, false);
    fresh->initProcessing ((size_t) maxInputBlock);

    oversampler = std::move (fresh);
    factor = newFactor;
    numOversampledChannels = channels;
    // Rounds a fractional latency up to whole samples, so 3.2 becomes 4. The small subtraction
    // keeps rounding noise from adding a sample: 3.0000000001 stays 3.
    latency = (int) std::ceil ((double) oversampler->getLatencyInSamples() - 1.0e-9);
    // Channels lie one after another: with 2 channels and a latency of 4, the second starts at
    // index 4 of 8.
    dryRing.assign ((size_t) (channels * latency), 0.0);
    dryPosition = 0;

    // Before the host's first preparation there is no rate to build the DSP for.
    if (owner.getSampleRate() > 0.0)
        owner.sampleRateChanged();
    owner.reset();
    owner.updateLatency();
}

void OwnOversampling::reset() noexcept
{
    if (oversampler != nullptr)
        oversampler->reset();
    std::fill (dryRing.begin(), dryRing.end(), 0.0);
    dryPosition = 0;
}

// Delays in place by swapping each sample with the oldest in the ring. With a latency of 3 and a
// cleared ring, the input 1, 2, 3, 4 comes out as 0, 0, 0, 1.
template <typename Sample>
void OwnOversampling::delayChannels (Sample* const* channels, int numChannels, std::size_t n) noexcept
{
    // With no latency the ring is empty, so indexing it would be out of bounds.
    if (latency <= 0)
        return;
    const int used = juce::jmin (numChannels, numOversampledChannels);
    int position = dryPosition;
    for (int c = 0; c < used; ++c)
    {
        double* ring = dryRing.data() + (size_t) (c * latency);
        Sample* x = channels[c];
        // The channels share one position, so each starts from the same place and it is stored
        // only after the last.
        position = dryPosition;
        for (std::size_t i = 0; i < n; ++i)
        {
            const double delayed = ring[position];
            ring[position] = (double) x[i];
            x[i] = (Sample) delayed;
            if (++position == latency)
                position = 0;
        }
    }
    dryPosition = position;
}

void OwnOversampling::delayDry (double* const* channels, int numChannels, std::size_t n) noexcept
{
    delayChannels (channels, numChannels, n);
}

void OwnOversampling::delayDry (float* const* channels, int numChannels, std::size_t n) noexcept
{
    delayChannels (channels, numChannels, n);
}
