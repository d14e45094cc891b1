/*
 * Polls for a tempo and reports changes: updateTempo picks the source, and applyTempo cleans the
 * value with sanitiseBpm, stores it and then calls bpmChanged. A null play head, a missing
 * position or a missing tempo leaves the last tempo in force.
 */
#include "dsp/BpmDependentEffect.h"

#include <cmath>

namespace QN
{
BpmDependentEffect::BpmDependentEffect (juce::AudioProcessor& ownerToUse)
    : BpmDependentEffect (ownerToUse, isStandaloneWrapper())
{
}

BpmDependentEffect::BpmDependentEffect (juce::AudioProcessor& ownerToUse, bool followPushedTempo)
    : usesPushedBpm (followPushedTempo), owner (ownerToUse)
{
}

bool BpmDependentEffect::isStandaloneWrapper() noexcept
{
    return juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone;
}

double BpmDependentEffect::sanitiseBpm (double bpm) noexcept
{
    if (! std::isfinite (bpm) || bpm <= 0.0)
        return 0.0;
    return juce::jlimit (minimumBpm, maximumBpm, bpm);
}

void BpmDependentEffect::applyTempo (double bpm)
{
    const double tempo = sanitiseBpm (bpm);
    // A rejected tempo arrives here as 0. The comparison uses the clamped value, so 1200 followed
    // by 1500 becomes 999 twice and is announced once.
    if (tempo <= 0.0 || tempo == currentBpm)
        return;
    currentBpm = tempo;
    bpmChanged (tempo);
}

void BpmDependentEffect::updateTempo()
{
    if (usesPushedBpm)
    {
        applyTempo (pushedBpm.load (std::memory_order_relaxed));
        return;
    }

    auto* playHead = owner.getPlayHead();
    if (playHead == nullptr)
        return;

    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return;

    if (const auto bpm = position->getBpm())
        applyTempo (*bpm);
}
} // namespace QN
