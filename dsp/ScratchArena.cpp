#include "dsp/ScratchArena.h"

#include <cstdlib>
#include <new>

ScratchArena& ScratchArena::forThisThread()
{
    thread_local ScratchArena arena;
    return arena;
}

ScratchArena::ScratchArena()
{
    block = static_cast<std::byte*> (std::aligned_alloc (alignment, blockSize));
    capacity = block != nullptr ? blockSize : 0;
    // Room for a few out-of-block requests so that an overrun, should one
    // ever happen, does not also grow this list on the audio thread.
    overflow.reserve (16);
}

ScratchArena::~ScratchArena()
{
    for (auto* p : overflow)
        std::free (p);

    std::free (block);
}

void* ScratchArena::take (std::size_t bytes)
{
    const auto size = roundedSize (bytes);
    const auto start = offset;
    offset += size;

    if (offset <= capacity)
        return block + start;

    // Beyond the block: a request whose end lies past the capacity is a heap
    // request; giveBack recognises it by the same test, since requests come
    // back in reverse order.
    void* p = std::aligned_alloc (alignment, size == 0 ? alignment : size);
    if (p == nullptr)
    {
        offset = start;
        throw std::bad_alloc();
    }
    overflow.push_back (p);
    return p;
}

void ScratchArena::giveBack (std::size_t bytes) noexcept
{
    const auto size = roundedSize (bytes);

    if (offset > capacity && ! overflow.empty())
    {
        std::free (overflow.back());
        overflow.pop_back();
    }

    offset = size <= offset ? offset - size : 0;
}
