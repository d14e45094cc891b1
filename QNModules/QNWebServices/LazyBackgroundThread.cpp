#include "QNModules/QNWebServices/LazyBackgroundThread.h"

namespace QN
{
LazyBackgroundThread::LazyBackgroundThread (const juce::String& threadName) : juce::Thread (threadName) {}

LazyBackgroundThread::~LazyBackgroundThread()
{
    stop (1000);
}

void LazyBackgroundThread::addJob (Job job)
{
    bool mustStart = false;
    {
        const std::lock_guard<std::mutex> lock (queueMutex);
        if (stopped)
            return;
        jobs.push_back (std::move (job));
        if (! running)
            running = mustStart = true;
    }

    if (mustStart)
    {
        const std::lock_guard<std::mutex> lock (startMutex);
        {
            const std::lock_guard<std::mutex> queueLock (queueMutex);
            if (stopped)
                return;
        }
        // A thread that has just found the queue empty may still be returning from run();
        // it no longer touches the queue, so wait for it to end and start a fresh one.
        waitForThreadToExit (-1);
        startThread();
    }
}

void LazyBackgroundThread::run()
{
    std::unique_lock<std::mutex> lock (queueMutex);
    for (;;)
    {
        if (threadShouldExit() || jobs.empty())
        {
            running = false;
            return;
        }

        auto job = std::move (jobs.front());
        jobs.pop_front();
        lock.unlock();
        try
        {
            job();
        }
        catch (...)
        {
            // A job reports its failures through its own result; nothing may end the worker.
            jassertfalse;
        }
        job = nullptr;
        lock.lock();
    }
}

void LazyBackgroundThread::stop (int timeoutMs, const std::function<void()>& cancelRunningJob)
{
    std::deque<Job> discarded;
    {
        const std::lock_guard<std::mutex> lock (queueMutex);
        stopped = true;
        discarded.swap (jobs);
    }
    discarded.clear(); // destroyed unrun, outside the lock (a job may own heavy captures)

    const std::lock_guard<std::mutex> lock (startMutex);
    signalThreadShouldExit();
    if (cancelRunningJob)
        cancelRunningJob();
    if (! waitForThreadToExit (timeoutMs))
    {
        // Never kill: a killed thread can leave locks held and memory half-written.
        juce::Logger::writeToLog ("Worker \"" + getThreadName() + "\" is still finishing a job; waiting for it");
        waitForThreadToExit (-1);
    }
}
} // namespace QN
