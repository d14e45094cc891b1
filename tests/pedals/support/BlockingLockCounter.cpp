#include "support/BlockingLockCounter.h"

#include <juce_events/juce_events.h>

#include <pthread.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <ctime>
#include <limits>

namespace PedalTest
{
std::size_t& BlockingLockCounter::count()
{
    static thread_local std::size_t n = 0;
    return n;
}

std::size_t& BlockingLockCounter::otherCount()
{
    static thread_local std::size_t n = 0;
    return n;
}

bool& BlockingLockCounter::active()
{
    static thread_local bool on = false;
    return on;
}

namespace
{
/** The mutexes a message post took on this thread (recorded by locksOfOneMessagePost). */
struct PostMutexes
{
    std::array<const void*, 8> addresses {};
    std::size_t size = 0;
    bool recording = false;

    bool contains (const void* m) const noexcept
    {
        return std::find (addresses.begin(), addresses.begin() + (std::ptrdiff_t) size, m)
            != addresses.begin() + (std::ptrdiff_t) size;
    }
};

PostMutexes& postMutexes()
{
    static thread_local PostMutexes m;
    return m;
}
} // namespace

void BlockingLockCounter::noteLock (const void* mutex) noexcept
{
    auto& post = postMutexes();
    if (post.recording && ! post.contains (mutex) && post.size < post.addresses.size())
        post.addresses[post.size++] = mutex;
    if (! active())
        return;
    ++count();
    if (! post.contains (mutex))
        ++otherCount();
}

std::size_t BlockingLockCounter::locksOfOneMessagePost()
{
    struct Nothing : juce::MessageManager::MessageBase
    {
        void messageCallback() override {}
    };
    postMutexes().recording = true;
    Scope scope;
    (new Nothing())->post();
    postMutexes().recording = false;
    return scope.locks();
}
} // namespace PedalTest

// The lock itself: a timed lock with a deadline that never comes waits exactly as the
// plain lock does (for normal and recursive mutexes alike).
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    PedalTest::BlockingLockCounter::noteLock (mutex);
    timespec never {};
    never.tv_sec = std::numeric_limits<time_t>::max() / 2;
    return pthread_mutex_timedlock (mutex, &never);
}
