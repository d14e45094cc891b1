#include "dsp/Fft.h"
#include "dsp/FftwPlanner.h"

#include <fftw3.h>

#include <cassert>
#include <cstring>
#include <new>
#include <stdexcept>

namespace QN
{

namespace
{
    bool isPowerOfTwo (std::size_t n) { return n >= 2 && (n & (n - 1)) == 0; }
}

void FftMemoryDeleter::operator() (void* p) const noexcept
{
    fftwf_free (p);
}

void* allocateFftMemory (std::size_t bytes)
{
    void* p = fftwf_malloc (bytes > 0 ? bytes : 1);
    if (p == nullptr)
        throw std::bad_alloc();
    std::memset (p, 0, bytes);
    return p;
}

RealFft::RealFft (std::size_t size) : length (size)
{
    if (! isPowerOfTwo (size))
        throw std::invalid_argument ("RealFft: size must be a power of two");

    // Plans are made with FFTW_ESTIMATE: instant, where measuring would cost
    // seconds when a plug-in is first opened, for transforms only slightly
    // faster. The plan is made on scratch arrays and executed later on the
    // caller's (equally aligned) arrays.
    auto in = makeFftArray<float> (size);
    auto out = makeFftArray<std::complex<float>> (size / 2 + 1);
    const auto n = static_cast<int> (size);

    makeFftwPlannersThreadSafe();
    forwardPlan = fftwf_plan_dft_r2c_1d (n, in.get(), reinterpret_cast<fftwf_complex*> (out.get()), FFTW_ESTIMATE);
    inversePlan = fftwf_plan_dft_c2r_1d (n, reinterpret_cast<fftwf_complex*> (out.get()), in.get(), FFTW_ESTIMATE);

    if (forwardPlan == nullptr || inversePlan == nullptr)
        throw std::runtime_error ("RealFft: FFTW could not plan the transform");
}

RealFft::~RealFft()
{
    if (forwardPlan != nullptr)
        fftwf_destroy_plan (static_cast<fftwf_plan> (forwardPlan));
    if (inversePlan != nullptr)
        fftwf_destroy_plan (static_cast<fftwf_plan> (inversePlan));
}

void RealFft::forward (const float* input, std::complex<float>* spectrum) const noexcept
{
    // r2c plans never write their input (FFTW guarantees this for 1-D r2c).
    fftwf_execute_dft_r2c (static_cast<fftwf_plan> (forwardPlan),
                           const_cast<float*> (input),
                           reinterpret_cast<fftwf_complex*> (spectrum));
}

void RealFft::inverse (std::complex<float>* spectrum, float* output) const noexcept
{
    fftwf_execute_dft_c2r (static_cast<fftwf_plan> (inversePlan),
                           reinterpret_cast<fftwf_complex*> (spectrum),
                           output);
}

} // namespace QN
