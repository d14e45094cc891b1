#pragma once
// Slow work that a user waits for (the update check they asked for) runs on a
// thread of its own while a small always-on-top window with a message and a
// spinner blocks the editor; the outcome is shown on the message thread.
#include "QNModules/QNWebServices/UpdateManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace QN
{
class Spinner : public juce::Component,
                public juce::Timer
{
public:
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void timerCallback() override { repaint(); }

    /** Draws the spokes for a given millisecond count (paint uses the clock). */
    void paintAt (juce::Graphics&, juce::uint32 milliseconds);
};

class TaskWindow : public juce::TopLevelWindow
{
public:
    TaskWindow (const juce::String& message, juce::Component* centreOn);
    ~TaskWindow() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    int getDesktopWindowStyleFlags() const override;

    juce::Label& getLabel() noexcept { return *label; }
    Spinner& getSpinner() noexcept { return *spinner; }

private:
    std::unique_ptr<juce::Label> label;
    std::unique_ptr<Spinner> spinner;
};

class TaskThread : public juce::Thread,
                   private juce::Timer
{
public:
    TaskThread (const juce::String& message, juce::Component* centreOn);
    ~TaskThread() override;

    /** The work (task thread). */
    void run() override {}
    /** After the work (message thread). */
    virtual void finished() {}

    /** Starts the work and returns once it is done and finished() has run. */
    void launch();

    bool isLaunching() const noexcept { return launching; }
    /** True when the window was closed from outside (its modal state ended, as when the
        application quits) before the work was done: nobody waits for the outcome any more. */
    bool wasStoppedEarly() const noexcept { return stoppedEarly; }
    /** For an owner that goes while launch() still runs: the task deletes itself when
        launch() returns. */
    void deleteWhenFinished() noexcept { selfDelete = true; }

    TaskWindow& getWindow() noexcept { return *window; }

private:
    void timerCallback() override;

    std::unique_ptr<TaskWindow> window;
    bool launching = false, selfDelete = false, stoppedEarly = false;
};

class CheckUpdateTask : public TaskThread,
                        private juce::Thread::Listener
{
public:
    CheckUpdateTask (const juce::String& message, juce::Component* centreOn, UpdateChannel channelToCheck);
    ~CheckUpdateTask() override;

    void run() override;
    void finished() override;

    const UpdateManager::CheckResult& getResult() const noexcept { return result; }

private:
    /** Asked to stop (the window closed, or the task going): the request in flight is
        aborted, so the wait for the thread ends at once instead of at the time-out. */
    void exitSignalSent() override { requestCanceller.cancelAll(); }

    juce::SharedResourcePointer<UpdateManager> updateManager;
    UpdateChannel channel;
    UpdateManager::CheckResult result;
    RequestCanceller requestCanceller;
};

/** The stored "updateChannel" preference (default 1). */
int getPreferredUpdateChannel();
} // namespace QN
