#pragma once
// Ordering for tests with threads: a gate one thread waits at until another opens it, a
// job capture that tells when the job is thrown away unrun, and a bounded poll. Tests
// order their threads by these events, never by how long something will surely take.
#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace QN::Test
{
/** Bounded, so a fault cannot hang the test. */
class Gate
{
public:
    void open()
    {
        const std::lock_guard<std::mutex> l (m);
        isOpen = true;
        cv.notify_all();
    }
    /** True once open; false when the wait ran out first. */
    bool wait (int timeoutMs = 10000)
    {
        std::unique_lock<std::mutex> l (m);
        return cv.wait_for (l, std::chrono::milliseconds (timeoutMs), [this] { return isOpen; });
    }
    bool opened()
    {
        const std::lock_guard<std::mutex> l (m);
        return isOpen;
    }

private:
    std::mutex m;
    std::condition_variable cv;
    bool isOpen = false;
};

/** A capture for a job that opens `gate` when the last copy of the job is destroyed: a
    queued job that is thrown away unrun says so at that moment. */
inline std::shared_ptr<void> opensWhenDropped (Gate& gate)
{
    return std::shared_ptr<void> (nullptr, [&gate] (void*) { gate.open(); });
}

/** Polls until `predicate` holds or `timeoutMs` has passed; returns the predicate's last value. */
inline bool waitFor (const std::function<bool()>& predicate, int timeoutMs = 5000)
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
} // namespace QN::Test
