// The update manager's worker, results, change broadcasts and shutdown.
#include "QNModules/QNWebServices/LazyBackgroundThread.h"
#include "QNModules/QNWebServices/UpdateManager.h"
#include "WebTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>

using namespace QN;
using namespace QN::WebTest;
using nlohmann::json;

namespace
{
/** A gate a job waits at until the test opens it (bounded, so a fault cannot hang the test). */
class Gate
{
public:
    void open()
    {
        const std::lock_guard<std::mutex> l (m);
        isOpen = true;
        cv.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> l (m);
        cv.wait_for (l, std::chrono::seconds (10), [this] { return isOpen; });
    }

private:
    std::mutex m;
    std::condition_variable cv;
    bool isOpen = false;
};

bool waitFor (std::function<bool()> predicate, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! predicate())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return predicate();
        juce::Thread::sleep (2);
    }
    return true;
}
} // namespace

//============================================================================== worker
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
    EXPECT_EQ (order, (std::vector<int> { 1, 2, 3, 4 }));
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
    Gate gate;
    std::atomic<bool> firstDone { false }, queuedRan { false };
    {
        LazyBackgroundThread worker ("QNWS Upd");
        worker.addJob ([&] { gate.wait(); firstDone = true; });
        worker.addJob ([&] { queuedRan = true; });
        juce::Thread::sleep (20);
        gate.open();
        worker.stop (1000);
        EXPECT_FALSE (worker.isWorking());
        worker.addJob ([&] { queuedRan = true; }); // ignored once stopped
    }
    EXPECT_TRUE (firstDone) << "a running job is finished, never killed";
    EXPECT_FALSE (queuedRan);
}

//============================================================================== manager
class UpdateManagerTest : public ::testing::Test
{
protected:
    TestServer server;
    juce::File root = freshFolder ("manager");

    struct CountingListener : juce::ChangeListener
    {
        std::atomic<int> calls { 0 };
        std::atomic<bool> onMessageThread { true };
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
            ++calls;
        }
    };

    /** Posts a check and waits (pumping messages) for its callback. */
    UpdateManager::CheckResult postAndWait (UpdateManager& m, int channel, bool force = true)
    {
        std::mutex lock;
        std::optional<UpdateManager::CheckResult> result;
        std::atomic<bool> onMessageThread { true };
        m.checkForUpdates (static_cast<UpdateChannel> (channel), force, [&] (const UpdateManager::CheckResult& r) {
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            const std::lock_guard<std::mutex> l (lock);
            result = r;
        });
        EXPECT_TRUE (QN::Test::pumpUntil ([&] { const std::lock_guard<std::mutex> l (lock); return result.has_value(); }, 10000));
        EXPECT_FALSE (onMessageThread) << "the callback runs on the worker";
        const std::lock_guard<std::mutex> l (lock);
        return result.value_or (UpdateManager::CheckResult (makeError (ErrorCode::couldNotConnect, "no callback")));
    }
};

TEST_F (UpdateManagerTest, ResultsReachListenersOnTheMessageThread)
{
    UpdateManager manager (makeConfig (server.getEndpoint(), root));
    CountingListener listener;
    manager.addChangeListener (&listener);
    EXPECT_FALSE (manager.isUpdateAvailable());
    EXPECT_FALSE (manager.getUpdateInfo().has_value());

    server.answerWith (makeDocument (1, true));
    ASSERT_TRUE (postAndWait (manager, 1).has_value());
    EXPECT_TRUE (QN::Test::pumpUntil ([&] { return listener.calls == 1; }));
    EXPECT_TRUE (listener.onMessageThread);
    EXPECT_TRUE (manager.isUpdateAvailable());
    EXPECT_EQ (manager.getUpdateInfo()->version, "1.6.0");

    // A failure changes nothing and tells nobody.
    server.setScenario ({ { "mode", "raw" }, { "raw", R"({"error":1,"error_txt":"Down"})" } });
    const auto failed = postAndWait (manager, 1);
    ASSERT_FALSE (failed.has_value());
    EXPECT_EQ (errorTextOf (failed.error()), "Server error: \"Down\"");
    QN::Test::pumpMessages (100);
    EXPECT_EQ (listener.calls, 1);
    EXPECT_TRUE (manager.isUpdateAvailable());

    // "No update" after "update" ends the availability and is told.
    server.answerWith (makeDocument (1, false));
    ASSERT_TRUE (postAndWait (manager, 1).has_value());
    EXPECT_TRUE (QN::Test::pumpUntil ([&] { return listener.calls == 2; }));
    EXPECT_FALSE (manager.isUpdateAvailable());
    ASSERT_TRUE (manager.getUpdateInfo().has_value());
    EXPECT_FALSE (manager.getUpdateInfo()->avail);

    manager.removeChangeListener (&listener);
}

TEST_F (UpdateManagerTest, InstancesStartingTogetherShareOneManagerAndOneRequest)
{
    UpdateManager::setDefaultConfigForTesting (makeConfig (server.getEndpoint(), root));
    server.answerWith (makeDocument (1, true));
    {
        std::atomic<int> succeeded { 0 };
        juce::SharedResourcePointer<UpdateManager> a, b, c;
        EXPECT_EQ (&*a, &*b);
        EXPECT_EQ (&*b, &*c);
        for (auto* m : { &*a, &*b, &*c })
            m->checkForUpdates (UpdateChannel::release, false, [&] (const UpdateManager::CheckResult& r) { succeeded += r.has_value() ? 1 : 0; });
        EXPECT_TRUE (QN::Test::pumpUntil ([&] { return succeeded == 3; }, 10000));
        EXPECT_EQ (server.requestCount(), 1u) << "the later checks end at the cache";
        EXPECT_TRUE (a->isUpdateAvailable());
    }
    UpdateManager::setDefaultConfigForTesting (std::nullopt);
}

TEST_F (UpdateManagerTest, GoingAwayDuringASlowRequestNeitherKillsNorWaitsItOut)
{
    server.setScenario ({ { "mode", "hang" }, { "hang_seconds", 30 } });
    std::atomic<int> firstCalls { 0 }, queuedCalls { 0 };
    std::optional<UpdateManager::CheckResult> firstResult;
    auto manager = std::make_unique<UpdateManager> (makeConfig (server.getEndpoint(), root)); // 7000 ms time-out
    manager->checkForUpdates (UpdateChannel::release, false, [&] (const UpdateManager::CheckResult& r) {
        firstResult = r;
        ++firstCalls;
    });
    manager->checkForUpdates (UpdateChannel::release, false, [&] (const UpdateManager::CheckResult&) { ++queuedCalls; });
    ASSERT_TRUE (waitFor ([&] { return server.requestCount() == 1; })) << "the request is in flight";

    const auto start = juce::Time::getMillisecondCounter();
    manager.reset();
    const auto took = juce::Time::getMillisecondCounter() - start;

    // The request is cancelled, so the worker ends well within the 1000 ms wait plus one
    // network poll step, far short of the 7000 ms request time-out.
    EXPECT_LT (took, 3000u);
    EXPECT_EQ (firstCalls, 1);
    ASSERT_TRUE (firstResult.has_value());
    ASSERT_FALSE (firstResult->has_value());
    EXPECT_EQ (errorCodeOf (firstResult->error()), ErrorCode::couldNotConnect);
    EXPECT_EQ (queuedCalls, 0) << "queued checks are dropped with the manager";
}
