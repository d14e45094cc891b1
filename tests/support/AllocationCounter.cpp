/*
 * Routes the global operator new forms through two helpers, plain and aligned, which raise the
 * calling thread's count while its flag is on and then take memory from the C heap. Direct malloc
 * calls and frees leave the count alone.
 */
#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace QN::Test
{
std::size_t& AllocationCounter::count()
{
    // Constant-initialised and per thread, so reaching it from inside operator new needs no lock.
    static thread_local std::size_t n = 0;
    return n;
}

bool& AllocationCounter::active()
{
    static thread_local bool on = false;
    return on;
}
}

namespace
{
void* countedAllocation (std::size_t size)
{
    if (QN::Test::AllocationCounter::active())
        ++QN::Test::AllocationCounter::count();
    // malloc (0) may return null, which would look like exhaustion here, so a zero size asks for
    // one byte.
    if (void* p = std::malloc (size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* countedAlignedAllocation (std::size_t size, std::size_t alignment)
{
    if (QN::Test::AllocationCounter::active())
        ++QN::Test::AllocationCounter::count();
    // Rounds up to a multiple of the alignment for aligned_alloc: 100 bytes at 64 give 163 / 64 =
    // 2, so 128. Size zero stays 0 and takes one whole alignment below.
    const auto rounded = (size + alignment - 1) / alignment * alignment;
    if (void* p = std::aligned_alloc (alignment, rounded > 0 ? rounded : alignment))
        return p;
    throw std::bad_alloc();
}
}

void* operator new (std::size_t size) { return countedAllocation (size); }
void* operator new[] (std::size_t size) { return countedAllocation (size); }
void* operator new (std::size_t size, std::align_val_t a) { return countedAlignedAllocation (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return countedAlignedAllocation (size, static_cast<std::size_t> (a)); }
// free releases memory from both malloc and aligned_alloc, so every delete form can ignore size
// and alignment.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
