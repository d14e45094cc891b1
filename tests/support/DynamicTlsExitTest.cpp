// A loaded module's thread-local block that starts 16 bytes into a page, and a leak check at
// exit. The sanitizer runtime of Debian's GCC 12 takes such a block for an old glibc's one with
// a header in front and, unless it is told not to look (SanitizerOptions.cpp), makes
// LeakSanitizer scan from an address read out of the heap's own chunk header; its tracer dies
// and the program fails after everything else passed. The whole-family hosting test met this
// only where the heap happened to put a plug-in's block there; here it is put there on purpose.
//
// Passes when the block was placed and the program ended cleanly; fails when the block could
// not be placed (the check would prove nothing) or when the leak check at exit fails.
#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace
{
constexpr std::uintptr_t pageSize = 4096;
constexpr std::uintptr_t hostileOffset = 16; // where the old glibc header would end

// Everything allocated to shape the heap stays reachable, so the leak check has nothing to
// report and its only way to fail is the one under test.
void* kept[1 << 16];

struct TlsSize
{
    const char* path;
    std::size_t size = 0;
};

int findTlsSize (dl_phdr_info* info, std::size_t, void* data)
{
    auto* wanted = static_cast<TlsSize*> (data);
    if (info->dlpi_name == nullptr || std::strstr (info->dlpi_name, wanted->path) == nullptr)
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_TLS)
            wanted->size = info->dlpi_phdr[i].p_memsz;
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <module with thread-local data>\n", argv[0]);
        return 2;
    }
    void* module = ::dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        std::fprintf (stderr, "cannot load %s: %s\n", argv[1], ::dlerror());
        return 1;
    }
    auto scratchOfThisThread = reinterpret_cast<void* (*)()> (::dlsym (module, "qnScratchOfThisThread"));
    TlsSize tls { argv[1] };
    ::dl_iterate_phdr (findTlsSize, &tls);
    if (scratchOfThisThread == nullptr || tls.size == 0)
    {
        std::fprintf (stderr, "%s has no thread-local block to place\n", argv[1]);
        return 1;
    }

    // The loader asks malloc for a block of the module's TLS size the first time this thread
    // touches the data. Same-size allocations come one after the other at a fixed stride;
    // allocate until the next one would start at the hostile offset.
    std::size_t count = 0;
    for (; count + 2 <= std::size (kept); count += 2)
    {
        kept[count] = std::malloc (tls.size);
        kept[count + 1] = std::malloc (tls.size);
        const auto last = reinterpret_cast<std::uintptr_t> (kept[count + 1]);
        const auto stride = last - reinterpret_cast<std::uintptr_t> (kept[count]);
        if ((last + stride) % pageSize == hostileOffset)
            break;
    }

    const auto block = reinterpret_cast<std::uintptr_t> (scratchOfThisThread());
    std::printf ("thread-local block of %zu bytes at %#lx (offset %lu in its page) after %zu allocations\n",
                 tls.size, (unsigned long) block, (unsigned long) (block % pageSize), count + 2);
    std::fflush (stdout);
    if (block % pageSize != hostileOffset)
    {
        std::fprintf (stderr, "the block could not be placed %lu bytes into a page; the check proves nothing\n",
                      (unsigned long) hostileOffset);
        return 1;
    }
    return 0; // the leak check runs now, at exit
}
