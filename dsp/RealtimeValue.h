#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

/** Hands a small record from setting threads to the audio thread without
    either side waiting, locking or allocating.

    Any thread may publish, the audio thread included (a host may apply
    automation there, between two blocks). The records live in a small pool
    inside the object; a slot is recycled once nothing refers to it.

    Each slot carries a reference count: one reference while it is the
    latest record, one while the audio thread holds it, one while a writer
    copies from it, one while a writer fills it. `latest` names the slot of
    the last published record together with a publish serial, so a stale
    look at it never matches again once the slot has been recycled.

    A writer claims a free slot (count 0 -> 1), copies the latest record into
    it, lets the caller change the copy and installs it with a compare-and-
    swap on `latest`; when another writer got there first it copies the newer
    record and applies the change again, so a newer value always replaces an
    older one and no change builds on a record that was already replaced.
    The audio thread pins the latest slot for the length of a block and reads
    it whole; writers meanwhile fill other slots and never wait for it.

    R must be a small copyable record whose copy does not allocate. */
template <typename R>
class RealtimeValue
{
public:
    explicit RealtimeValue (const R& initial = R {})
    {
        slots[0].record = initial;
        slots[0].references.store (1);   // the latest record's reference
        latest.store (pack (0, 0));
    }

    ~RealtimeValue()
    {
        // The audio thread may still hold the record for a moment.
        while (reading.load())
            std::this_thread::yield();
    }

    /** Any thread: copies the current record, lets `modify` change the copy
        and publishes it. `modify` may run more than once (on a fresh copy of
        a newer record each time) when writers race, so it must only set
        fields. */
    template <typename Modify>
    void publishWith (Modify&& modify) noexcept
    {
        const std::uint32_t mine = claim();
        Slot& target = slots[mine];

        for (;;)
        {
            const std::uint64_t current = latest.load();
            const std::uint32_t source = indexOf (current);

            // Pin the source, then make sure it is still the latest record:
            // only then can it not be recycled while it is copied.
            slots[source].references.fetch_add (1);
            if (latest.load() != current)
            {
                unreference (source);
                continue;
            }
            target.record = slots[source].record;
            unreference (source);

            modify (target.record);

            std::uint64_t expected = current;
            if (latest.compare_exchange_strong (expected, pack (mine, serialOf (current) + 1)))
            {
                // Our claim becomes the latest record's reference; the
                // replaced record loses its.
                unreference (source);
                return;
            }
        }
    }

    /** Any thread: publishes `value` as the new record. */
    void publish (const R& value) noexcept
    {
        publishWith ([&value] (R& r) { r = value; });
    }

    /** Audio thread: takes the latest record. Must be followed by release()
        before the audio call returns; in between, only read the record. */
    const R& acquire() noexcept
    {
        reading.store (true);
        for (;;)
        {
            const std::uint64_t current = latest.load();
            const std::uint32_t index = indexOf (current);
            slots[index].references.fetch_add (1);
            if (latest.load() == current)
            {
                held = index;
                return slots[index].record;
            }
            // A writer published in between: take the newer one.
            unreference (index);
        }
    }

    /** Audio thread: gives the record back. */
    void release() noexcept
    {
        unreference (held);
        reading.store (false);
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

    /** Records in the pool: the latest, the one the audio thread holds, and
        per writer publishing at the same moment one it fills and one it
        copies from. Six writers at once still find a free slot. */
    static constexpr std::uint32_t poolSize = 14;

private:
    struct Slot
    {
        R record {};
        std::atomic<std::uint32_t> references { 0 };
    };

    static constexpr std::uint64_t pack (std::uint32_t index, std::uint64_t serial) noexcept { return (serial << 8) | index; }
    static constexpr std::uint32_t indexOf (std::uint64_t packed) noexcept { return (std::uint32_t) (packed & 0xff); }
    static constexpr std::uint64_t serialOf (std::uint64_t packed) noexcept { return packed >> 8; }

    /** Takes a free slot for filling. A free slot is normally found on the
        first pass; a stale pin can make one look busy for an instant. */
    std::uint32_t claim() noexcept
    {
        for (;;)
            for (std::uint32_t i = 0; i < poolSize; ++i)
            {
                std::uint32_t expected = 0;
                if (slots[i].references.load() == 0
                    && slots[i].references.compare_exchange_strong (expected, 1))
                    return i;
            }
    }

    void unreference (std::uint32_t index) noexcept { slots[index].references.fetch_sub (1); }

    std::array<Slot, poolSize> slots;
    std::atomic<std::uint64_t> latest { 0 };
    std::atomic<bool> reading { false };
    std::uint32_t held = 0;
};
