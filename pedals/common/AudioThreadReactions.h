#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

/** Parameter reactions that may run on a host's audio thread.

    A VST3 wrapper applies automation inside its process call, so a reaction runs
    there, where nothing may wait. A reaction that needs a lock shared with the
    setting threads (a rate change replacing the DSP objects holds it) only tries
    it on the audio thread; when it is taken, the reaction is marked and runs
    again on the message thread, so the change is never lost. Work that must not
    happen on the audio thread at all (a rebuild) is handed over the same way.

    The audio thread is the one that last ran a block; the message thread is the
    one that made this object, when it was the message thread. Both are noted as
    ids and compared: asking JUCE which thread is the message thread takes a lock.

    Reactions are numbered 0 to 63; `rerun` is called on the message thread with
    each marked number, lowest first. */
class AudioThreadReactions : private juce::AsyncUpdater
{
public:
    explicit AudioThreadReactions (std::function<void (int)> rerun);
    ~AudioThreadReactions() override;

    /** Audio thread, at the start of each block: notes it as the audio thread. */
    void noteAudioThread() noexcept
    {
        audioThreadId.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
    }

    /** True on the thread that runs the audio blocks (and is not the message thread). */
    bool isAudioThread() const noexcept;

    /** Takes `lock` (deferred, not yet owned) for reaction `index`. Elsewhere than on
        the audio thread it waits for it. On the audio thread it only tries; when the
        lock is held elsewhere, the reaction is marked to run again on the message
        thread and false is returned (the caller then leaves the reaction). */
    bool lockFor (std::unique_lock<std::mutex>& lock, int index);

    /** Marks reaction `index` to run on the message thread (any thread; the audio
        thread included: it neither allocates nor waits, apart from JUCE's post of one
        message when none is pending yet). */
    void defer (int index) noexcept;

    /** Message thread: forgets every marked reaction (the owner is going away). */
    void cancel() noexcept
    {
        cancelPendingUpdate();
        pending.store (0);
    }

    static constexpr int maxReactions = 64;

private:
    void handleAsyncUpdate() override;

    std::function<void (int)> rerun;
    std::atomic<std::uint64_t> pending { 0 };
    std::atomic<juce::Thread::ThreadID> audioThreadId { nullptr };
    std::atomic<juce::Thread::ThreadID> messageThreadId { nullptr };

    JUCE_DECLARE_NON_COPYABLE (AudioThreadReactions)
};
