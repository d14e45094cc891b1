/*
 * Derives one gain per sample from the input level, applies it to every channel and then brightens
 * the result. The gain computer sees neither the output gain nor the shelf, so these do not alter
 * the amount of compression.
 */
#include "pedals/QZ04/OptoCell.h"

#include "dsp/FilterDesign.h"
#include "dsp/MsToSamples.h"
#include "dsp/ScratchArena.h"
#include "dsp/VectorOps.h"

template <int NumChannels>
OptoCell<NumChannels>::OptoCell (double fs)
    : sampleRate (fs), gainComputer (fs)
{
    if (fs > 0.0)
        outputFilter.init ({ designHighShelfSection (3260.0, 6.0, 2.0, fs) });
}

template <int NumChannels>
void OptoCell<NumChannels>::setOutputGain (double gain)
{
    outputGain.setTarget (gain, msToSamples (10.0, sampleRate));
}

template <int NumChannels>
void OptoCell<NumChannels>::process (double* const* channels, std::size_t n) noexcept
{
    if (n == 0)
        return;

    ScratchVector<double> level (n);
    ScratchVector<double> gain (n);

    if constexpr (NumChannels == 1)
    {
        vecops::abs (channels[0], level, n);
    }
    else
    {
        vecops::add (channels[0], channels[1], level, n);
        // Averaging precedes abs, so opposite signals cancel: 0.8 and -0.8 give a level of 0.
        vecops::multiplyConstant (level, 0.5, level, n);
        vecops::abs (level, level, n);
    }

    gainComputer.process (level, gain, n, threshold.load (std::memory_order_relaxed));
    // Applied after the gain computer has stored its own gain, so Output never feeds back into the
    // threshold comparison.
    outputGain.applyGainMono (gain, n);

    for (int c = 0; c < NumChannels; ++c)
        vecops::multiply (channels[c], gain, channels[c], n);

    if constexpr (NumChannels == 1)
        outputFilter.process (channels[0], n);
    else
        outputFilter.process (channels, n);
}

template <int NumChannels>
void OptoCell<NumChannels>::reset() noexcept
{
    outputFilter.reset();
    outputGain.snap();
    gainComputer.setGain (1.0);
}

// The template bodies are in this source file, so another channel count would need its own
// instantiation here.
template class OptoCell<1>;
template class OptoCell<2>;
