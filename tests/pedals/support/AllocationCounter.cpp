/*
 * Replaces the global allocation functions so that a test can count the allocations of a stretch
 * of code. Each operator new goes through counted, which raises the calling thread's count while
 * that thread's flag is on; releases are not counted.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace PedalTest
{
std::size_t& AllocationCounter::count()
{
    // Per thread, so allocations on other threads don't disturb a measurement.
    static thread_local std::size_t n = 0;
    return n;
}

bool& AllocationCounter::active()
{
    static thread_local bool on = false;
    return on;
}
} // namespace PedalTest

namespace
{
void* counted (std::size_t size, std::size_t alignment)
{
    if (PedalTest::AllocationCounter::active())
        ++PedalTest::AllocationCounter::count();
    // malloc may return null for size 0, which would look like a failure, hence 1. aligned_alloc
    // gets a multiple of the alignment: 100 bytes at 64 become 128.
    void* p = alignment <= alignof (std::max_align_t)
                  ? std::malloc (size > 0 ? size : 1)
                  : std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
} // namespace

void* operator new (std::size_t size) { return counted (size, 0); }
void* operator new[] (std::size_t size) { return counted (size, 0); }
void* operator new (std::size_t size, std::align_val_t a) { return counted (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return counted (size, (std::size_t) a); }
// free takes memory from both malloc and aligned_alloc, so size and alignment can be ignored.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
