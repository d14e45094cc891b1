#pragma once

#include <atomic>
#include <mutex>
#include <thread>

/** Hands a small record from setting threads to the audio thread without
    either side waiting on a lock.

    A writer copies the record it published last into a fresh one, lets the
    caller change it, and swaps it in with a compare-and-swap against the
    old one. The audio thread takes the record by exchanging the published
    pointer with null and puts it back the same way; while it holds it, the
    writer's compare-and-swap fails and is retried, so a record is never
    freed while it is being read, and the reader never sees a half-written
    one. Records are only allocated and freed on the writer side.

    R must be a small copyable plain record. */
template <typename R>
class RealtimeValue
{
public:
    explicit RealtimeValue (const R& initial = R {})
        : owned (new R (initial))
    {
        published.store (owned);
    }

    ~RealtimeValue()
    {
        // The audio thread may still hold the record for a moment.
        while (published.load() == nullptr)
            std::this_thread::yield();

        // No writer may still be inside publish.
        { std::lock_guard<std::mutex> lock (writerLock); }

        delete pending;
        delete owned;
    }

    /** Writer side (any thread but the audio thread): copies the current
        record, lets `modify` change the copy and publishes it.
        Throws std::system_error when the lock fails. */
    template <typename Modify>
    void publishWith (Modify&& modify)
    {
        std::lock_guard<std::mutex> lock (writerLock);

        delete pending;
        pending = new R (*owned);
        modify (*pending);

        for (;;)
        {
            R* expected = owned;
            if (published.compare_exchange_strong (expected, pending))
                break;
            // Fails only while the audio thread holds the record, which it
            // does for a few instructions per block.
        }

        R* previous = owned;
        owned = pending;
        pending = nullptr;
        delete previous;
    }

    /** Writer side: publishes `value` as the new record. */
    void publish (const R& value)
    {
        publishWith ([&value] (R& r) { r = value; });
    }

    /** Audio thread: takes the record. Must be followed by release() before
        the audio call returns; in between, only read the record. */
    const R& acquire() noexcept
    {
        held = published.exchange (nullptr);
        return *held;
    }

    /** Audio thread: gives the record back. */
    void release() noexcept
    {
        published.exchange (held);
    }

    /** Audio thread: acquire for the lifetime of the object. */
    class ScopedRead
    {
    public:
        explicit ScopedRead (RealtimeValue& v) noexcept : value (v), record (v.acquire()) {}
        ~ScopedRead() { value.release(); }
        const R& operator*() const noexcept { return record; }
        const R* operator->() const noexcept { return &record; }

        ScopedRead (const ScopedRead&) = delete;
        ScopedRead& operator= (const ScopedRead&) = delete;

    private:
        RealtimeValue& value;
        const R& record;
    };

    RealtimeValue (const RealtimeValue&) = delete;
    RealtimeValue& operator= (const RealtimeValue&) = delete;

private:
    R* owned;
    std::atomic<R*> published { nullptr };
    std::mutex writerLock;
    R* pending = nullptr;
    R* held = nullptr;
};
