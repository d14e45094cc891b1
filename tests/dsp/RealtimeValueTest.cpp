#include "dsp/RealtimeValue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{
/** A record whose fields must always agree: a torn or half-written record
    shows as a check that does not match. */
struct Record
{
    std::int64_t writer;
    std::int64_t sequence;
    std::int64_t check;
    double padding[5];
};

Record makeRecord (std::int64_t writer, std::int64_t sequence)
{
    Record r { writer, sequence, writer * 1000003 + sequence * 7919, {} };
    for (int i = 0; i < 5; ++i)
        r.padding[i] = (double) (sequence + i);
    return r;
}

bool consistent (const Record& r)
{
    if (r.check != r.writer * 1000003 + r.sequence * 7919)
        return false;
    for (int i = 0; i < 5; ++i)
        if (r.padding[i] != (double) (r.sequence + i))
            return false;
    return true;
}
} // namespace

TEST (RealtimeValue, TwoWritersAndAnAudioThreadNeverSeeATornOrOlderRecord)
{
    constexpr std::int64_t perWriter = 20000;
    RealtimeValue<Record> value (makeRecord (0, 0));
    std::atomic<bool> stop { false };
    std::atomic<int> failures { 0 };
    std::int64_t reads = 0;

    Record final1 {};
    std::thread audio ([&] {
        std::int64_t lastSeen[3] = { 0, 0, 0 };
        for (bool last = false; ! last;)
        {
            last = stop.load();   // one more read after the writers are done
            const Record& r = value.acquire();
            const Record copy = r;
            value.release();
            ++reads;
            if (! consistent (copy) || copy.writer < 0 || copy.writer > 2 || copy.sequence < lastSeen[copy.writer])
                failures.fetch_add (1);
            else
                lastSeen[copy.writer] = copy.sequence;
            final1 = copy;
        }
    });

    std::vector<std::thread> writers;
    for (std::int64_t w = 1; w <= 2; ++w)
        writers.emplace_back ([&value, w] {
            for (std::int64_t s = 1; s <= perWriter; ++s)
                value.publish (makeRecord (w, s));
        });
    for (auto& t : writers)
        t.join();

    // Both writers finished: the last publish, whichever writer made it, is
    // what the audio thread sees now.
    stop = true;
    audio.join();

    EXPECT_EQ (failures.load(), 0);
    EXPECT_GT (reads, 0);
    EXPECT_TRUE (consistent (final1));
    EXPECT_EQ (final1.sequence, perWriter);
}

TEST (RealtimeValue, PublishDoesNotWaitWhileTheAudioThreadHoldsTheRecord)
{
    RealtimeValue<Record> value (makeRecord (0, 0));
    const Record& held = value.acquire();

    // More publishes than the pool has records, while one is held: the
    // writer finishes without the audio thread letting go.
    std::thread writer ([&] {
        for (std::int64_t s = 1; s <= 3 * (std::int64_t) RealtimeValue<Record>::poolSize; ++s)
            value.publishWith ([s] (Record& r) { r = makeRecord (1, s); });
    });
    writer.join();

    // The held record is untouched until it is given back.
    EXPECT_TRUE (consistent (held));
    EXPECT_EQ (held.sequence, 0);
    value.release();

    RealtimeValue<Record>::ScopedRead read (value);
    EXPECT_EQ (read->sequence, 3 * (std::int64_t) RealtimeValue<Record>::poolSize);
}

TEST (RealtimeValue, TheAudioThreadPublishesBetweenBlocksWhileOtherThreadsPublishToo)
{
    // A host may apply automation on the audio thread: it publishes between
    // its reads while two other threads publish. Every read is whole, no
    // writer's records go backwards, and the last publish wins.
    constexpr std::int64_t perWriter = 20000;
    RealtimeValue<Record> value (makeRecord (0, 0));
    std::atomic<int> failures { 0 };

    std::thread audio ([&] {
        std::int64_t lastSeen[4] = { 0, 0, 0, 0 };
        for (std::int64_t s = 1; s <= perWriter; ++s)
        {
            value.publish (makeRecord (3, s));
            RealtimeValue<Record>::ScopedRead read (value);
            const Record copy = *read;
            if (! consistent (copy) || copy.writer < 0 || copy.writer > 3 || copy.sequence < lastSeen[copy.writer])
                failures.fetch_add (1);
            else
                lastSeen[copy.writer] = copy.sequence;
        }
    });

    std::vector<std::thread> writers;
    for (std::int64_t w = 1; w <= 2; ++w)
        writers.emplace_back ([&value, w] {
            for (std::int64_t s = 1; s <= perWriter; ++s)
                value.publishWith ([w, s] (Record& r) { r = makeRecord (w, s); });
        });
    for (auto& t : writers)
        t.join();
    audio.join();

    value.publish (makeRecord (2, perWriter + 1));
    RealtimeValue<Record>::ScopedRead read (value);
    EXPECT_EQ (failures.load(), 0);
    EXPECT_TRUE (consistent (*read));
    EXPECT_EQ (read->writer, 2);
    EXPECT_EQ (read->sequence, perWriter + 1);
}

TEST (RealtimeValue, RacingChangesOfDifferentFieldsAreAllKept)
{
    // publishWith builds on the newest record: two threads changing different
    // fields at once never undo each other's change.
    RealtimeValue<Record> value (makeRecord (0, 0));
    constexpr int perWriter = 20000;
    std::thread first ([&] {
        for (int i = 1; i <= perWriter; ++i)
            value.publishWith ([i] (Record& r) { r.writer = i; });
    });
    std::thread second ([&] {
        for (int i = 1; i <= perWriter; ++i)
            value.publishWith ([i] (Record& r) { r.check = i; });
    });
    first.join();
    second.join();

    RealtimeValue<Record>::ScopedRead read (value);
    EXPECT_EQ (read->writer, perWriter);
    EXPECT_EQ (read->check, perWriter);
}

TEST (RealtimeValue, PublishWithStartsFromTheLastPublishedRecord)
{
    RealtimeValue<Record> value (makeRecord (2, 9));
    value.publishWith ([] (Record& r) { r.padding[0] = 42.0; });
    RealtimeValue<Record>::ScopedRead read (value);
    EXPECT_EQ (read->sequence, 9);
    EXPECT_EQ (read->padding[0], 42.0);
}

TEST (RealtimeValue, DestructionWaitsUntilTheAudioThreadGivesTheRecordBack)
{
    auto* value = new RealtimeValue<Record> (makeRecord (0, 3));
    std::atomic<bool> holding { false }, destroyed { false }, letGo { false };

    std::thread audio ([&] {
        const Record& r = value->acquire();
        holding = true;
        while (! letGo.load())
            std::this_thread::yield();
        EXPECT_TRUE (consistent (r));   // still alive while held
        value->release();
    });

    while (! holding.load())
        std::this_thread::yield();
    std::thread owner ([&] {
        delete value;
        destroyed = true;
    });

    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_FALSE (destroyed.load());
    letGo = true;
    audio.join();
    owner.join();
    EXPECT_TRUE (destroyed.load());
}
