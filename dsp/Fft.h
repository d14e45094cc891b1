#pragma once

// Real-input FFT of a power-of-two length on FFTW (single precision).
//
// A RealFft owns its plans; they are made in the constructor (never on the
// audio thread: planning allocates and takes FFTW's process-wide planner lock,
// see FftwPlanner.h). forward() and inverse() only execute
// the plans on caller-owned arrays and are safe to call from any thread,
// including several threads on the same RealFft at once.
//
// Spectra are packed as size/2 + 1 complex values (bin 0 and bin size/2 have
// zero imaginary parts), so products of spectra are plain complex products.
// Neither direction is normalised: inverse(forward(x)) == size * x.

#include <complex>
#include <cstddef>
#include <memory>

namespace QN
{

/** Frees memory that came from allocateFftMemory. */
struct FftMemoryDeleter
{
    void operator() (void* p) const noexcept;
};

/** Memory aligned for the FFT's vector code, zeroed. Every array handed to
    RealFft must come from here (FFTW requires the alignment the plan was
    made for). */
void* allocateFftMemory (std::size_t bytes);

template <typename T>
using FftArray = std::unique_ptr<T[], FftMemoryDeleter>;

template <typename T>
FftArray<T> makeFftArray (std::size_t count)
{
    return FftArray<T> (static_cast<T*> (allocateFftMemory (count * sizeof (T))));
}

class RealFft
{
public:
    /** size: the transform length, a power of two >= 2. */
    explicit RealFft (std::size_t size);
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    std::size_t size() const noexcept { return length; }
    std::size_t numBins() const noexcept { return length / 2 + 1; }

    /** size real samples -> numBins() complex values. Input and output are
        distinct arrays from allocateFftMemory; the input is left intact. */
    void forward (const float* input, std::complex<float>* spectrum) const noexcept;

    /** numBins() complex values -> size real samples. The spectrum array is
        used as work space and is overwritten. */
    void inverse (std::complex<float>* spectrum, float* output) const noexcept;

private:
    std::size_t length;
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
};

} // namespace QN
