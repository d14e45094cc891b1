#pragma once

#include <cstddef>

/** Counts heap allocations made by the calling thread while a scope is
    open: the test program replaces the global operator new. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    std::size_t count() const;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t start;
};
