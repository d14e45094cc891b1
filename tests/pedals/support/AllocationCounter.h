#pragma once

#include <cstddef>

/** Counts heap allocations made by the calling thread while a Scope is alive
    (this test program replaces the global operator new). */
namespace PedalTest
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
} // namespace PedalTest
