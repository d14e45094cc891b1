#include "pedals/common/AudioThreadReactions.h"

#include "QNModules/core/BaseAudioProcessor.h"
#include "QNModules/core/MessageThreadId.h"

AudioThreadReactions::AudioThreadReactions (std::function<void (int)> rerunReaction, std::recursive_mutex& ownerExclusion)
    : rerun (std::move (rerunReaction)), exclusion (ownerExclusion)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        QN::MessageThreadId::noteCurrent();
        return;
    }
    // Made on a host thread: it goes on building the processor (reactions run once per
    // parameter there) before any block; the message thread makes itself known with the
    // first update.
    constructingThreadId.store (juce::Thread::getCurrentThreadId());
    triggerAsyncUpdate();
}

AudioThreadReactions::~AudioThreadReactions()
{
    cancelPendingUpdate();
}

bool AudioThreadReactions::isAudioThread() const noexcept
{
    if (QN::BaseAudioProcessor::isInsideExclusiveScope())
        return false;
    const auto id = juce::Thread::getCurrentThreadId();
    return ! QN::MessageThreadId::isCurrent()
        && id != constructingThreadId.load (std::memory_order_relaxed);
}

void AudioThreadReactions::defer (int index) noexcept
{
    if (index < 0 || index >= maxReactions)
        return; // not a reaction of this object (a parameter not yet added has no index)
    pending.fetch_or (std::uint64_t { 1 } << index);
    triggerAsyncUpdate();
}

void AudioThreadReactions::runPending()
{
    // A host call: the host is done building the processor.
    constructingThreadId.store (nullptr, std::memory_order_relaxed);
    runMarked();
}

void AudioThreadReactions::handleAsyncUpdate()
{
    QN::MessageThreadId::noteCurrent();
    runMarked();
}

void AudioThreadReactions::runMarked()
{
    // The marks are taken inside the exclusion: a host call that holds it has either run
    // them already or finds them still set. One marked again meanwhile runs next time.
    const std::lock_guard<std::recursive_mutex> hold (exclusion);
    const auto marked = pending.exchange (0);
    if (marked == 0)
        return;
    // Inside the exclusion, so only one thread reruns at a time; a rerun that reaches a host
    // call's runPending nests on the same thread.
    const auto outer = rerunningOn.exchange (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
    for (int index = 0; index < maxReactions; ++index)
        if ((marked & (std::uint64_t { 1 } << index)) != 0 && rerun)
            rerun (index);
    rerunningOn.store (outer, std::memory_order_relaxed);
}
