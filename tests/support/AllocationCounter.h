#pragma once

// Counts heap allocations made by the current thread while a Scope is alive.
// A test program that uses it compiles AllocationCounter.cpp, which replaces the
// global operator new.

#include <cstddef>

namespace QN::Test
{
struct AllocationCounter
{
    static std::size_t& count();
    static bool& active();

    struct Scope
    {
        Scope() { count() = 0; active() = true; }
        ~Scope() { active() = false; }
        std::size_t allocations() const { return count(); }
    };
};
}
