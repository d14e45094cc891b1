#pragma once
// FFTW's planners are state of the whole process: one copy of the library serves every
// plug-in a host has loaded, ours and anyone's.

namespace QN
{
/** Installs FFTW's own planner lock for the single- and double-precision planners (once
    per process is enough; later calls do nothing). A mutex of our own would only order the
    plans of this module, not those of another plug-in planning at the same moment. Call
    before making or destroying a plan; executing plans needs no lock. */
void makeFftwPlannersThreadSafe() noexcept;
} // namespace QN
