/*
 * A function-local static installs FFTW's planner locks once, even when several threads arrive
 * together.
 */
#include "dsp/FftwPlanner.h"

#include <fftw3.h>

namespace QN
{
void makeFftwPlannersThreadSafe() noexcept
{
    static const bool installed = []
    {
        fftw_make_planner_thread_safe();
        fftwf_make_planner_thread_safe();
        return true;
    }();
    (void) installed;
}
} // namespace QN
