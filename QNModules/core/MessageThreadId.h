#pragma once
// Which thread is the message thread, asked without a lock.
#include <juce_core/juce_core.h>

namespace QN
{
/** The message thread as this module last saw it: noted by code that runs there (a
    message delivery, an object made there). JUCE's own test takes a mutex, which a
    reaction on the audio thread must not; a thread never noted counts as another thread. */
struct MessageThreadId
{
    /** Notes the calling thread as the message thread. */
    static void noteCurrent() noexcept;
    /** Notes the calling thread when JUCE says it is the message thread (it asks under
        JUCE's lock: not on the audio thread). */
    static void noteIfCurrent() noexcept;
    /** True on the thread noted last. */
    static bool isCurrent() noexcept;
};
} // namespace QN
