// The update manager's results, change broadcasts and shutdown.
#include "QNModules/QNWebServices/UpdateManager.h"
#include "WebTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ThreadGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace QN;
using namespace QN::WebTest;
using QN::Test::Gate;
using QN::Test::opensWhenDropped;
using QN::Test::waitFor;
using nlohmann::json;

//============================================================================== manager
class UpdateManagerTest : public ::testing::Test
{
protected:
    TestServer server;
    juce::File root = freshFolder ("manager");

    // Both members are atomic because the thread that calls back is itself under test and cannot
    // be assumed.
    struct CountingListener : juce::ChangeListener
    {
        std::atomic<int> calls { 0 };
        std::atomic<bool> onMessageThread { true };
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            // Once false the flag stays false, so a single callback on a wrong thread is still
            // seen after later correct ones.
            onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
            ++calls;
        }
    };

    /** Posts a check and waits (pumping messages) for its callback. */
    UpdateManager::CheckResult postAndWait (UpdateManager& m, int channel, bool force = true)
    {
        std::mutex lock;
        std::optional<UpdateManager::CheckResult> result;
        // Starts as true, the value the check below rejects, so it passes only if the callback ran
        // and wrote false. The callback writes it before the result, so it is settled once the
        // result is visible.
        std::atomic<bool> onMessageThread { true };
        m.checkForUpdates (static_cast<UpdateChannel> (channel), force, [&] (const UpdateManager::CheckResult& r) {
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            const std::lock_guard<std::mutex> l (lock);
            result = r;
        });
        // EXPECT rather than ASSERT, because the fatal form needs a function returning void. On a
        // timeout the failure is recorded and the fallback error below is returned.
        EXPECT_TRUE (QN::Test::pumpUntil ([&] { const std::lock_guard<std::mutex> l (lock); return result.has_value(); }));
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
    // The broadcast arrives through the message queue, possibly after the check's own callback, so
    // messages are pumped again until it is counted.
    EXPECT_TRUE (QN::Test::pumpUntil ([&] { return listener.calls == 1; }));
    EXPECT_TRUE (listener.onMessageThread);
    EXPECT_TRUE (manager.isUpdateAvailable());
    EXPECT_EQ (manager.getUpdateInfo()->version, "1.6.0");

    // A failure changes nothing and tells nobody.
    server.setScenario ({ { "mode", "raw" }, { "raw", R"({"error":1,"error_txt":"Down"})" } });
    // Forced by the helper's default; an unforced check could end at the cached first answer and
    // not meet the error.
    const auto failed = postAndWait (manager, 1);
    ASSERT_FALSE (failed.has_value());
    EXPECT_EQ (errorTextOf (failed.error()), "Server error: \"Down\"");
    // An absent broadcast cannot be waited for, so a stray one gets 100 ms to arrive before the
    // count is compared.
    QN::Test::pumpMessages (100);
    EXPECT_EQ (listener.calls, 1);
    EXPECT_TRUE (manager.isUpdateAvailable());

    // "No update" after "update" ends the availability and is told.
    server.answerWith (makeDocument (1, false));
    ASSERT_TRUE (postAndWait (manager, 1).has_value());
    // The count is cumulative: one from the first answer, none from the failure, one from this
    // answer.
    EXPECT_TRUE (QN::Test::pumpUntil ([&] { return listener.calls == 2; }));
    EXPECT_FALSE (manager.isUpdateAvailable());
    // A "no update" answer leaves a record with avail false, unlike the empty optional before the
    // first check.
    ASSERT_TRUE (manager.getUpdateInfo().has_value());
    EXPECT_FALSE (manager.getUpdateInfo()->avail);

    // The listener is declared after the manager and so destroyed first; it must be unregistered
    // before that.
    manager.removeChangeListener (&listener);
}

TEST_F (UpdateManagerTest, InstancesStartingTogetherShareOneManagerAndOneRequest)
{
    // Must come before the first shared pointer, which default-constructs the manager.
    UpdateManager::setDefaultConfigForTesting (makeConfig (server.getEndpoint(), root));
    server.answerWith (makeDocument (1, true));
    {
        // Declared before the pointers so that it outlives the manager whose callbacks increment
        // it.
        std::atomic<int> succeeded { 0 };
        juce::SharedResourcePointer<UpdateManager> a, b, c;
        EXPECT_EQ (&*a, &*b);
        EXPECT_EQ (&*b, &*c);
        for (auto* m : { &*a, &*b, &*c })
            m->checkForUpdates (UpdateChannel::release, false, [&] (const UpdateManager::CheckResult& r) { succeeded += r.has_value() ? 1 : 0; });
        EXPECT_TRUE (QN::Test::pumpUntil ([&] { return succeeded == 3; }));
        EXPECT_EQ (server.requestCount(), 1u) << "the later checks end at the cache";
        EXPECT_TRUE (a->isUpdateAvailable());
    }
    // Runs after the block has released its pointers, so later tests do not inherit this server's
    // endpoint.
    UpdateManager::setDefaultConfigForTesting (std::nullopt);
}

TEST_F (UpdateManagerTest, GoingAwayDuringASlowRequestNeitherKillsNorWaitsItOut)
{
    server.setScenario ({ { "mode", "hang" }, { "hang_seconds", 90 } });
    std::atomic<int> firstCalls { 0 }, queuedCalls { 0 };
    std::optional<UpdateManager::CheckResult> firstResult;
    Gate queuedDropped;
    // Not atomic, like the result above: the first callback writes them and the test reads them
    // only after the manager is destroyed.
    bool droppedWhenFirstEnded = false;
    // A time-out far beyond the bound below, so that a loaded machine's pauses cannot be
    // taken for a request that ran into it.
    auto config = makeConfig (server.getEndpoint(), root);
    config.connectionTimeoutMs = 40000;
    auto manager = std::make_unique<UpdateManager> (config);
    manager->checkForUpdates (UpdateChannel::release, false, [&] (const UpdateManager::CheckResult& r) {
        // Only the manager's going away ends this request (the server never answers).
        droppedWhenFirstEnded = queuedDropped.opened();
        firstResult = r;
        ++firstCalls;
    });
    // The capture ties the gate to this callback's lifetime: it opens when the callback is
    // destroyed, even if it never ran.
    manager->checkForUpdates (UpdateChannel::release, false,
                              [&, dropped = opensWhenDropped (queuedDropped)] (const UpdateManager::CheckResult&) { ++queuedCalls; });
    // Without this wait the manager could go away before the request started, and the test would
    // not exercise an abort in flight.
    ASSERT_TRUE (waitFor ([&] { return server.requestCount() == 1; })) << "the request is in flight";

    const auto start = juce::Time::getMillisecondCounter();
    manager.reset();
    const auto took = juce::Time::getMillisecondCounter() - start;

    // The request is cancelled, so the worker ends within the 1000 ms wait plus one
    // network poll step, far short of the request's time-out.
    EXPECT_LT (took, (juce::uint32) config.connectionTimeoutMs / 2);
    EXPECT_EQ (firstCalls, 1);
    // The outer optional tells that the callback ran, the inner result that the check failed.
    ASSERT_TRUE (firstResult.has_value());
    ASSERT_FALSE (firstResult->has_value());
    EXPECT_EQ (errorCodeOf (firstResult->error()), ErrorCode::couldNotConnect);
    EXPECT_EQ (queuedCalls, 0) << "queued checks are dropped with the manager";
    EXPECT_TRUE (droppedWhenFirstEnded) << "the request was aborted while a queued check could still start";
}
