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

    Which thread may be the audio thread is not guessed from who ran the last
    block (a host may prepare on that very thread): every thread counts as the
    real-time context except our message thread, a thread inside a host's
    non-real-time call or a rebuild (QN::BaseAudioProcessor::ExclusiveScope),
    and the thread that made this object until the first block or host call
    (the host is still building the processor there). The message thread is
    noted as an id (QN::MessageThreadId; asking JUCE takes a lock): at construction
    when made there, else by the first update this object receives.

    Marked reactions run on the message thread inside the owner's exclusion, or
    earlier inside a host call that holds it (runPending). Reactions are
    numbered 0 to 63; `rerun` is called with each marked number, lowest first. */
class AudioThreadReactions : private juce::AsyncUpdater
{
public:
    /** `exclusion`: the owner's (QN::BaseAudioProcessor::getExclusion), taken around every
        rerun on the message thread. */
    AudioThreadReactions (std::function<void (int)> rerun, std::recursive_mutex& exclusion);
    ~AudioThreadReactions() override;

    /** Audio thread, at the start of each block: from now on the constructing thread is
        treated like any other. */
    void noteAudioThread() noexcept
    {
        if (constructingThreadId.load (std::memory_order_relaxed) != nullptr)
            constructingThreadId.store (nullptr, std::memory_order_relaxed);
    }

    /** True on a thread that may be the host's audio thread (see above). */
    bool isAudioThread() const noexcept;

    /** Takes `lock` (deferred, not yet owned) for reaction `index`. Elsewhere than on
        the audio thread it waits for it. On the audio thread it only tries; when the
        lock is held elsewhere, the reaction is marked to run again on the message
        thread and false is returned (the caller then leaves the reaction). */
    template <typename Mutex>
    bool lockFor (std::unique_lock<Mutex>& lock, int index)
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

    /** Marks reaction `index` to run on the message thread (any thread; the audio
        thread included: it neither allocates nor waits, apart from JUCE's post of one
        message when none is pending yet). An index outside 0 .. maxReactions - 1 is
        ignored. */
    void defer (int index) noexcept;

    /** A host call holding the owner's exclusion: runs every marked reaction now, on the
        calling thread, instead of later on the message thread. */
    void runPending();

    /** True on the thread that is running handed-over reactions right now (the message
        thread, or a host call that found them still marked). What such a reaction changes
        follows from an edit the host made on its audio thread. */
    bool isRerunningHandedOver() const noexcept
    {
        return rerunningOn.load (std::memory_order_relaxed) == juce::Thread::getCurrentThreadId();
    }

    /** True while a reaction is marked and has not run yet. */
    bool hasPending() const noexcept { return pending.load() != 0; }

    /** Message thread: forgets every marked reaction (the owner is going away). */
    void cancel() noexcept
    {
        cancelPendingUpdate();
        pending.store (0);
    }

    static constexpr int maxReactions = 64;

private:
    void handleAsyncUpdate() override;
    void runMarked();

    std::function<void (int)> rerun;
    std::recursive_mutex& exclusion;
    std::atomic<std::uint64_t> pending { 0 };
    std::atomic<juce::Thread::ThreadID> constructingThreadId { nullptr };
    std::atomic<juce::Thread::ThreadID> rerunningOn { nullptr };

    JUCE_DECLARE_NON_COPYABLE (AudioThreadReactions)
};
