#pragma once

// Counts heap allocations made by the current thread while a ScopedCount is
// alive (this test program replaces the global operator new).

#include <cstddef>

namespace QN::Test
{
struct AllocationCounter
{
    static std::size_t& count();
    static bool& active();

    struct ScopedCount
    {
        ScopedCount() { count() = 0; active() = true; }
        ~ScopedCount() { active() = false; }
        std::size_t allocations() const { return count(); }
    };
};
}
