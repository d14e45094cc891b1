// The check the user asked for, behind its task window, against the local update server:
// a window closed from outside (quitting the application) calls the check off at once.
#include "QNModules/QNWebServices/UpdateManager.h"
#include "QNModules/gui/DesktopServices.h"
#include "QNModules/gui/TaskThread.h"
#include "WebTestSupport.h"
#include "tests/QNModules/core/RecordingMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace QN;
using namespace QN::WebTest;

namespace
{
/** Records the boxes a task would show instead of showing them. */
struct RecordingDesktop : DesktopServices
{
    RecordingDesktop() { setDesktopServices (this); }
    ~RecordingDesktop() override { setDesktopServices (nullptr); }

    bool openUrl (const juce::URL&) override { return true; }
    bool openDocument (const juce::File&) override { return true; }
    void revealFile (const juce::File&) override {}
    bool askOkCancel (juce::MessageBoxIconType, const juce::String& title, const juce::String&, const juce::String&,
                      const juce::String&) override
    {
        boxes.add (title);
        return false;
    }
    void showMessage (juce::MessageBoxIconType, const juce::String& title, const juce::String& message) override
    {
        boxes.add (title + "|" + message);
    }
    std::optional<juce::File> chooseFileToSave (const juce::String&, const juce::File&, const juce::String&, bool) override
    {
        return std::nullopt;
    }

    juce::StringArray boxes;
};

/** Runs `action` on the message thread once `ready` holds (polled every 10 ms). */
struct WhenReady : juce::Timer
{
    WhenReady (std::function<bool()> r, std::function<void()> a) : ready (std::move (r)), action (std::move (a)) { startTimer (10); }
    void timerCallback() override
    {
        if (! ready())
            return;
        stopTimer();
        action();
    }
    std::function<bool()> ready;
    std::function<void()> action;
};
} // namespace

TEST (CheckTask, ClosingTheWindowDuringARequestCallsTheCheckOffAtOnce)
{
    TestServer server;
    server.setScenario ({ { "mode", "hang" }, { "hang_seconds", 90 } }); // accepts, never answers
    const auto root = freshFolder ("task");
    auto config = makeConfig (server.getEndpoint(), root);
    // A time-out far beyond the bound below, so that a loaded machine's pauses cannot be
    // taken for a request that ran into it.
    config.connectionTimeoutMs = 40000;
    UpdateManager::setDefaultConfigForTesting (config);
    juce::SharedResourcePointer<UpdateManager> shared; // outlives both tasks
    RecordingDesktop desktop;
    QN::Test::RecordingMessageBoxes warnings;
    {
        CheckUpdateTask task ("Checking for updates...", nullptr, UpdateChannel::release);
        juce::uint32 closedAt = 0;
        // Once the request is in flight, the window's modal state is ended from outside, as
        // the standalone application does when it quits.
        WhenReady closer ([&] { return server.requestCount() == 1; },
                          [&] {
                              closedAt = juce::Time::getMillisecondCounter();
                              juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
                          });
        task.launch();
        const auto took = juce::Time::getMillisecondCounter() - closedAt;
        ASSERT_NE (closedAt, 0u) << "the request never reached the server";

        // Ended within one network poll step, far short of the request's time-out.
        EXPECT_LT (took, (juce::uint32) config.connectionTimeoutMs / 2);
        EXPECT_TRUE (task.wasStoppedEarly());
        EXPECT_FALSE (task.isThreadRunning());
        ASSERT_FALSE (task.getResult().has_value());
        EXPECT_EQ (errorCodeOf (task.getResult().error()), ErrorCode::couldNotConnect);
        // Nobody waits for the outcome of a check that was called off.
        EXPECT_TRUE (desktop.boxes.isEmpty()) << desktop.boxes.joinIntoString (", ");
        EXPECT_TRUE (warnings.getWarnings().empty());
    }
    // Only that check was called off, not the process-wide manager: the next one still asks.
    server.answerWith (makeDocument (1, true));
    {
        CheckUpdateTask task ("Checking for updates...", nullptr, UpdateChannel::release);
        task.launch();
        EXPECT_TRUE (task.getResult().has_value());
        EXPECT_FALSE (task.wasStoppedEarly());
        EXPECT_EQ (desktop.boxes, juce::StringArray { "Update available" });
    }
    UpdateManager::setDefaultConfigForTesting (std::nullopt);
}
