// The update manager's worker: a thread that exists only while it has jobs, and its stop
// (queued jobs dropped, the running one cancelled and waited for, never killed). Built with
// ThreadSanitizer: the worker's queue and its restart are checked for races as well.
#include "QNModules/QNWebServices/LazyBackgroundThread.h"
#include "tests/support/ThreadGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using QN::LazyBackgroundThread;
using QN::Test::Gate;
using QN::Test::opensWhenDropped;
using QN::Test::waitFor;

TEST (LazyBackgroundThread, StartsOnPostRunsJobsInOrderAndEndsWhenEmpty)
{
    LazyBackgroundThread worker ("QNWS Upd");
    EXPECT_FALSE (worker.isWorking()) << "no thread before the first job";

    Gate gate;
    std::mutex orderLock;
    std::vector<int> order;
    std::atomic<bool> ranOnWorker { false };
    worker.addJob ([&] {
        ranOnWorker = juce::Thread::getCurrentThread() != nullptr
                      && juce::Thread::getCurrentThread()->getThreadName() == "QNWS Upd";
        gate.wait();
        const std::lock_guard<std::mutex> l (orderLock);
        order.push_back (1);
    });
    for (int i = 2; i <= 4; ++i)
        worker.addJob ([&, i] { const std::lock_guard<std::mutex> l (orderLock); order.push_back (i); });
    EXPECT_TRUE (worker.isWorking());
    gate.open();

    ASSERT_TRUE (waitFor ([&] { return ! worker.isWorking(); })) << "the thread ends once the queue is empty";
    {
        // Under the jobs' lock: that the thread has ended is JUCE's word, which
        // ThreadSanitizer cannot see ordering anything.
        const std::lock_guard<std::mutex> l (orderLock);
        EXPECT_EQ (order, (std::vector<int> { 1, 2, 3, 4 }));
    }
    EXPECT_TRUE (ranOnWorker);

    // A later job starts a new thread; so do jobs posted right as the thread ends.
    for (int round = 0; round < 200; ++round)
    {
        std::atomic<bool> ran { false };
        worker.addJob ([&] { ran = true; });
        ASSERT_TRUE (waitFor ([&] { return ran.load(); })) << "round " << round;
    }
}

TEST (LazyBackgroundThread, StopDropsQueuedJobsAndWaitsForTheRunningOne)
{
    // Ordered by events alone: stop is called while the first job provably runs (it waits at
    // `release`), and the job is let go only once the queued one has been thrown away.
    Gate started, release, queuedDropped;
    std::atomic<bool> firstDone { false }, queuedRan { false }, stopReturned { false };
    bool firstDoneWhenStopReturned = false;
    {
        LazyBackgroundThread worker ("QNWS Upd");
        worker.addJob ([&] {
            started.open();
            release.wait();
            firstDone = true;
        });
        worker.addJob ([&, dropped = opensWhenDropped (queuedDropped)] { queuedRan = true; });
        EXPECT_TRUE (started.wait());

        std::thread stopper ([&] {
            worker.stop (1000);
            firstDoneWhenStopReturned = firstDone;
            stopReturned = true;
        });
        EXPECT_TRUE (queuedDropped.wait (5000)) << "stop throws the queued job away while the first one runs";
        // The first job is still held: stop must not return. (A bounded look, not an
        // ordering: a correct stop cannot return here however long we look.)
        EXPECT_FALSE (waitFor ([&] { return stopReturned.load(); }, 100)) << "stop returned before the running job ended";
        release.open();
        stopper.join();

        EXPECT_TRUE (firstDoneWhenStopReturned) << "a running job is finished, never killed, before stop returns";
        EXPECT_FALSE (worker.isWorking());
        worker.addJob ([&] { queuedRan = true; }); // ignored once stopped
    }
    EXPECT_FALSE (queuedRan);
}

TEST (LazyBackgroundThread, StopCancelsTheRunningJobOnlyOnceTheQueueIsDropped)
{
    // The cancel step ends the running job at once (as an aborted request does). Were the
    // queue still there, the thread would take the next job in that moment.
    Gate started, release, queuedDropped;
    std::atomic<bool> firstDone { false }, queuedRan { false };
    bool droppedWhenCancelled = false;
    int cancelCalls = 0;
    LazyBackgroundThread worker ("QNWS Upd");
    worker.addJob ([&] {
        started.open();
        release.wait();
        firstDone = true;
    });
    worker.addJob ([&, dropped = opensWhenDropped (queuedDropped)] { queuedRan = true; });
    ASSERT_TRUE (started.wait());

    worker.stop (1000, [&] {
        ++cancelCalls;
        droppedWhenCancelled = queuedDropped.opened();
        release.open();
    });
    EXPECT_EQ (cancelCalls, 1);
    EXPECT_TRUE (droppedWhenCancelled) << "the running job was cancelled while a queued one could still start";
    EXPECT_TRUE (firstDone);
    EXPECT_FALSE (queuedRan);
    EXPECT_FALSE (worker.isWorking());
}
