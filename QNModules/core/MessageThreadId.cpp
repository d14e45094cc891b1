/*
 * Keeps the last noted message thread's ID in one atomic shared by all callers, so isCurrent needs
 * only a load and a comparison. Relaxed order is enough because the ID publishes no other memory.
 */
#include "QNModules/core/MessageThreadId.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace QN
{
namespace
{
std::atomic<juce::Thread::ThreadID> noted { nullptr };
} // namespace

void MessageThreadId::noteCurrent() noexcept
{
    noted.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
}

void MessageThreadId::noteIfCurrent() noexcept
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        noteCurrent();
}

bool MessageThreadId::isCurrent() noexcept
{
    const auto id = noted.load (std::memory_order_relaxed);
    return id != nullptr && id == juce::Thread::getCurrentThreadId();
}
} // namespace QN
