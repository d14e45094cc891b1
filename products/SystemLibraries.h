#pragma once
// What a plug-in module shares with every other module in its host's process.

namespace QN
{
/** Each of our plug-in modules carries its own JUCE, its own libraries and its own
    process-wide objects, and shows none of them to the dynamic loader; what it still
    shares with the other modules of the host (ours and anyone's) is the system's shared
    libraries, of which a process has one copy each. Two of those need care:

    - FFTW's planner is state of the process that only one thread may use at a time. A
      module serialises its own planning with a mutex of its own, which does not stop
      another module planning at the same moment; FFTW's own planner lock (installed by
      its threads libraries) does, for every module.
    - A library that another one calls back into (FFTW's planner lock lives in the
      threads libraries) or that keeps threads of its own (the OpenMP runtime under the
      resampler) must not leave the process while something may still call it. These
      stay loaded once loaded, whatever order the host unloads its plug-ins in.

    Called before the module's first processor is made; the rest of the calls do nothing. */
void shareSystemLibrariesSafely();
} // namespace QN
