#pragma once
// What a plug-in module shares with every other module in its host's process.

namespace QN
{
/** Each of our plug-in modules carries its own JUCE, its own libraries and its own
    process-wide objects, and shows none of them to the dynamic loader; what it still
    shares with the other modules of the host (ours and anyone's) is the system's shared
    libraries, of which a process has one copy each. FFTW's planner is one of them, so
    the DSP library plans under FFTW's own process-wide lock (dsp/FftwPlanner.h). What is
    left for the module is this: a library that another one calls back into (that lock
    lives in FFTW's threads libraries) or that keeps threads of its own (the OpenMP runtime
    under the resampler) must not leave the process while something may still call it.
    These stay loaded once loaded, whatever order the host unloads its plug-ins in.

    Called before the module's first processor is made; the rest of the calls do nothing. */
void shareSystemLibrariesSafely();
} // namespace QN
