#pragma once
// A worker thread that exists only while it has work: posting a job starts it, it runs
// the queued jobs one after another and ends when the queue is empty.
#include <juce_core/juce_core.h>

#include <deque>
#include <functional>
#include <mutex>

namespace QN
{
class LazyBackgroundThread : private juce::Thread
{
public:
    using Job = std::function<void()>;

    explicit LazyBackgroundThread (const juce::String& threadName);
    /** stop (1000). */
    ~LazyBackgroundThread() override;

    /** Appends the job and starts the thread unless it is running. Ignored after stop(). */
    void addJob (Job job);

    /** Discards the queued jobs unrun, asks the thread to end after its current job and
        waits for it, at first up to timeoutMs. The thread is never killed: a job that
        outlives the wait is waited for further.

        cancelRunningJob, when given, is called once the queue is discarded and before the
        wait, to make a slow job end early (abort its request). Cancelling only after the
        queue is gone matters: a job cut short ends at once, and had the queue still held
        jobs the thread would start the next one in that moment. */
    void stop (int timeoutMs, const std::function<void()>& cancelRunningJob = {});

    bool isWorking() const { return isThreadRunning(); }
    using juce::Thread::getThreadName;

private:
    void run() override;

    std::mutex queueMutex;
    std::deque<Job> jobs;
    bool running = false;   // a thread owns the queue (set by addJob, cleared by run on exit)
    bool stopped = false;
    std::mutex startMutex;  // serialises starting the thread
};
} // namespace QN
