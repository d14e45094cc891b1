/*
 * Routes the replaced global new operators through one helper that adds to a per-thread tally
 * while a counter is open on that thread. A counter remembers the tally at its construction and
 * reports the difference, so counters can nest and the tally never needs a reset. Memory comes
 * from malloc or aligned_alloc, which is why the delete forms can hand their pointer to std::free.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local std::size_t allocations = 0;
thread_local int openCounters = 0;

void* allocate (std::size_t size, std::size_t alignment)
{
    if (openCounters > 0)
        ++allocations;

    if (size == 0)
        size = 1;

    // aligned_alloc wants a size that is a multiple of the alignment, so 100 bytes at 64 become
    // 128. The unaligned operators pass 0 and take the malloc branch.
    void* p = alignment > alignof (std::max_align_t)
                ? std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment)
                : std::malloc (size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
} // namespace

AllocationCounter::AllocationCounter() : start (allocations) { ++openCounters; }
AllocationCounter::~AllocationCounter() { --openCounters; }
std::size_t AllocationCounter::count() const { return allocations - start; }

void* operator new (std::size_t size) { return allocate (size, 0); }
void* operator new[] (std::size_t size) { return allocate (size, 0); }
void* operator new (std::size_t size, std::align_val_t a) { return allocate (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocate (size, static_cast<std::size_t> (a)); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size, 0); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size, 0); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
