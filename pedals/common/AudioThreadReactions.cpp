#include "pedals/common/AudioThreadReactions.h"

AudioThreadReactions::AudioThreadReactions (std::function<void (int)> rerunReaction)
    : rerun (std::move (rerunReaction))
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        messageThreadId.store (juce::Thread::getCurrentThreadId());
}

AudioThreadReactions::~AudioThreadReactions()
{
    cancelPendingUpdate();
}

bool AudioThreadReactions::isAudioThread() const noexcept
{
    const auto id = audioThreadId.load (std::memory_order_relaxed);
    return id != nullptr && id == juce::Thread::getCurrentThreadId()
        && id != messageThreadId.load (std::memory_order_relaxed);
}

bool AudioThreadReactions::lockFor (std::unique_lock<std::mutex>& lock, int index)
{
    if (! isAudioThread())
    {
        lock.lock();
        return true;
    }
    if (lock.try_lock())
        return true;
    defer (index);
    return false;
}

void AudioThreadReactions::defer (int index) noexcept
{
    jassert (index >= 0 && index < maxReactions);
    pending.fetch_or (std::uint64_t { 1 } << index);
    triggerAsyncUpdate();
}

void AudioThreadReactions::handleAsyncUpdate()
{
    // A reaction marked again while this runs is taken by the next update.
    const auto marked = pending.exchange (0);
    for (int index = 0; index < maxReactions; ++index)
        if ((marked & (std::uint64_t { 1 } << index)) != 0 && rerun)
            rerun (index);
}
