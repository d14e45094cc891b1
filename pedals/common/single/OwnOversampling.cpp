#include "pedals/common/single/OwnOversampling.h"

#include <cmath>

namespace
{
constexpr int rebuildPollMs = 20;
} // namespace

OwnOversampling::OwnOversampling (QN::BaseAudioProcessor& ownerToUse)
    : owner (ownerToUse)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        messageThreadId.store (juce::Thread::getCurrentThreadId());
}

bool OwnOversampling::onMessageThread() const noexcept
{
    // Compared with the message thread noted at construction: asking JUCE which thread is
    // the message thread takes a lock, and this runs on the audio thread too.
    if (const auto id = messageThreadId.load(); id != nullptr)
        return id == juce::Thread::getCurrentThreadId();
    // Made off the message thread: only without any message thread may this one rebuild.
    return juce::MessageManager::getInstanceWithoutCreating() == nullptr;
}

OwnOversampling::~OwnOversampling()
{
    stopTimer();
}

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
    // Factor changes that arrive off the message thread wait here for it.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (rebuildPollMs);
    return ovsp;
}

void OwnOversampling::onOversamplingChanged (QN::Parameter* parameter)
{
    if (oversampler != nullptr && factor == factorFor (*parameter))
        return;

    if (onMessageThread())
        rebuild();
    else
        rebuildPending.store (true, std::memory_order_release); // never rebuilt on the audio thread
}

void OwnOversampling::timerCallback()
{
    if (rebuildPending.exchange (false, std::memory_order_acq_rel))
    {
        auto* ovsp = owner.parameterList.findParameterByCode ("ovsp");
        if (ovsp != nullptr && (oversampler == nullptr || factor != factorFor (*ovsp)))
            rebuild();
    }
}

void OwnOversampling::rebuild()
{
    auto* ovsp = owner.parameterList.findParameterByCode ("ovsp");
    if (ovsp == nullptr)
        return; // during construction, before "ovsp" exists

    if (owner.getBusCount (false) < 1 || owner.getChannelCountOfBus (false, 0) < 1)
        return; // no output: keep the oversampler in use

    // A caller that already suspended (a layout change, a zero-rate preparation) keeps its
    // suspension; only ours is lifted at the end.
    const bool wasSuspended = owner.isSuspended();
    owner.suspendProcessing (true);

    const int newFactor = factorFor (*ovsp);
    const int exponent = juce::roundToInt (std::log2 ((double) newFactor));
    const int channels = owner.getChannelCountOfBus (false, 0);

    auto fresh = std::make_unique<juce::dsp::Oversampling<double>> (
        (size_t) channels, (size_t) exponent, juce::dsp::Oversampling<double>::filterHalfBandPolyphaseIIR,
        false, false);
    fresh->initProcessing ((size_t) maxInputBlock);

    oversampler = std::move (fresh);
    factor = newFactor;
    numOversampledChannels = channels;
    latency = (int) std::ceil ((double) oversampler->getLatencyInSamples() - 1.0e-9);
    dryRing.assign ((size_t) (channels * latency), 0.0);
    dryPosition = 0;

    // Before the host's first preparation there is no rate to build the DSP for.
    if (owner.getSampleRate() > 0.0)
        owner.sampleRateChanged();
    owner.reset();
    owner.updateLatency();

    if (! wasSuspended)
        owner.suspendProcessing (false);
}

void OwnOversampling::reset() noexcept
{
    if (oversampler != nullptr)
        oversampler->reset();
    std::fill (dryRing.begin(), dryRing.end(), 0.0);
    dryPosition = 0;
}

template <typename Sample>
void OwnOversampling::delayChannels (Sample* const* channels, int numChannels, std::size_t n) noexcept
{
    if (latency <= 0)
        return;
    const int used = juce::jmin (numChannels, numOversampledChannels);
    int position = dryPosition;
    for (int c = 0; c < used; ++c)
    {
        double* ring = dryRing.data() + (size_t) (c * latency);
        Sample* x = channels[c];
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
