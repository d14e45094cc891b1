#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** Per-thread pool of temporary vectors for the audio paths.

    Each thread that processes audio gets one 8 MiB block on its first
    request; taking a vector is a pointer bump and giving it back is a
    subtraction, so the audio thread never reaches the heap. Vectors are
    given back in exactly the reverse order of taking. Every request is
    rounded up to 64 bytes so each vector starts on a cache line and
    suits the widest vector loads.

    The products stay far inside the block (the deepest user holds under
    4 MiB). Should a request ever not fit, it is served from the heap
    instead of overrunning the block, and given back to the heap when
    released: slow, but never memory corruption. */
class ScratchArena
{
public:
    static constexpr std::size_t blockSize = 8u * 1024u * 1024u;
    static constexpr std::size_t alignment = 64;

    /** Bytes a request of `bytes` occupies in the block. */
    static constexpr std::size_t roundedSize (std::size_t bytes) noexcept
    {
        return (bytes + (alignment - 1)) & ~(alignment - 1);
    }

    /** The calling thread's arena, created on the thread's first use and
        destroyed when the thread ends. */
    static ScratchArena& forThisThread();

    /** Takes `bytes` bytes (64-byte aligned). */
    void* take (std::size_t bytes);

    /** Gives back the most recent request still held, of `bytes` bytes. */
    void giveBack (std::size_t bytes) noexcept;

    template <typename T>
    T* take (std::size_t count) { return static_cast<T*> (take (count * sizeof (T))); }

    template <typename T>
    void giveBack (std::size_t count) noexcept { giveBack (count * sizeof (T)); }

    /** Bytes in use from the start of the block. */
    std::uint64_t getOffset() const noexcept { return offset; }

    const std::byte* getBlock() const noexcept { return block; }

    ScratchArena();
    ~ScratchArena();
    ScratchArena (const ScratchArena&) = delete;
    ScratchArena& operator= (const ScratchArena&) = delete;

private:
    std::byte* block = nullptr;
    std::uint64_t offset = 0;
    std::size_t capacity = 0;
    std::vector<void*> overflow;   // heap requests beyond the block, newest last
};

/** One temporary vector of `count` elements from the calling thread's arena,
    given back when the object goes out of scope. Declare several in the
    order they are taken: C++ destroys them in reverse, as the arena needs. */
template <typename T>
class ScratchVector
{
public:
    explicit ScratchVector (std::size_t count)
        : arena (ScratchArena::forThisThread()), size (count), data (arena.take<T> (count)) {}
    ~ScratchVector() { arena.giveBack<T> (size); }

    T* get() const noexcept { return data; }
    operator T*() const noexcept { return data; }
    T& operator[] (std::size_t i) const noexcept { return data[i]; }

    ScratchVector (const ScratchVector&) = delete;
    ScratchVector& operator= (const ScratchVector&) = delete;

private:
    ScratchArena& arena;
    std::size_t size;
    T* data;
};

/** A scoped two-channel block from the calling thread's arena: both
    channels are taken in the constructor (channel 0 first) and given back
    in the destructor. `ScratchBuffer` holds floats, `ScratchBuffer<double>`
    doubles. */
template <typename T = float>
class ScratchBuffer
{
public:
    static constexpr int numChannels = 2;

    explicit ScratchBuffer (std::uint64_t samples)
        : numSamples (samples)
    {
        auto& arena = ScratchArena::forThisThread();
        channels[0] = arena.take<T> (static_cast<std::size_t> (samples));
        channels[1] = arena.take<T> (static_cast<std::size_t> (samples));
    }

    ~ScratchBuffer()
    {
        // Both channels have the same rounded size, so the arena's offset is
        // restored exactly; channel 1 was taken last and goes back first.
        auto& arena = ScratchArena::forThisThread();
        for (int c = numChannels; --c >= 0;)
        {
            if (channels[c] != nullptr)
            {
                arena.giveBack<T> (static_cast<std::size_t> (numSamples));
                channels[c] = nullptr;
            }
        }
    }

    T* getChannel (int c) const noexcept { return channels[c]; }
    T* operator[] (int c) const noexcept { return channels[c]; }
    T* const* getChannels() const noexcept { return channels; }
    std::uint64_t getNumSamples() const noexcept { return numSamples; }

    ScratchBuffer (const ScratchBuffer&) = delete;
    ScratchBuffer& operator= (const ScratchBuffer&) = delete;

    std::uint64_t numSamples;
    T* channels[numChannels] {};
};
