#include "SystemLibraries.h"

#include <fftw3.h>

#include <dlfcn.h>

namespace QN
{
namespace
{
    /** Marks the loaded library that holds `symbol` as never to be unloaded. */
    void keepLoaded (const void* symbol)
    {
        Dl_info info {};
        if (symbol == nullptr || ::dladdr (symbol, &info) == 0 || info.dli_fname == nullptr)
            return;
        if (void* handle = ::dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
            ::dlclose (handle); // the library stays: the mark outlives this handle
    }

    void keepLoaded (const char* soname)
    {
        if (void* handle = ::dlopen (soname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
            ::dlclose (handle);
    }
} // namespace

void shareSystemLibrariesSafely()
{
    static const bool done = []
    {
        keepLoaded (reinterpret_cast<const void*> (&fftw_make_planner_thread_safe));
        keepLoaded (reinterpret_cast<const void*> (&fftwf_make_planner_thread_safe));
        keepLoaded ("libgomp.so.1");
        return true;
    }();
    (void) done;
}
} // namespace QN
