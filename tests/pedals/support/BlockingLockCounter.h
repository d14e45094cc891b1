#pragma once

#include <cstddef>

/** Counts blocking mutex locks made by the calling thread while a Scope is alive.
    The test program replaces pthread_mutex_lock, in which std::mutex and JUCE's
    critical sections end; a try-lock is not counted, as it never waits.

    Locks of the mutexes that a post to the message thread takes (JUCE's message
    queue) are told apart from all others: a parameter's change message has to go
    that way, any other lock is a wait that the audio thread must not make. */
namespace PedalTest
{
struct BlockingLockCounter
{
    static std::size_t& count();
    static std::size_t& otherCount();
    static bool& active();

    struct Scope
    {
        Scope() { count() = 0; otherCount() = 0; active() = true; }
        ~Scope() { active() = false; }
        /** Every blocking lock. */
        std::size_t locks() const { return count(); }
        /** Blocking locks of mutexes other than those of a message post. */
        std::size_t otherLocks() const { return otherCount(); }
    };

    /** Locks that one post of a message to the message thread takes on the calling
        thread (JUCE's message queue has a lock): a parameter's change message goes
        that way, and so does a reaction handed over to the message thread. */
    static std::size_t locksOfOneMessagePost();

    /** Called by the replaced lock (for the calling thread). */
    static void noteLock (const void* mutex) noexcept;
};
} // namespace PedalTest
