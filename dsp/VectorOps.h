#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>

/** Plain vector arithmetic of the audio paths, in single and double
    precision. Each function works on n consecutive elements; unless a
    function says otherwise, the output may be the same vector as an input
    (element-wise in place), but no other overlap is allowed.

    The definitions live in VectorOps.cpp, compiled with the loop vectoriser
    on, and use juce::FloatVectorOperations where it already does the job. */
namespace vecops
{
// Filling and copying
void copy (const float* src, float* dst, std::size_t n) noexcept;   // dst = src (overlap allowed)
void copy (const double* src, double* dst, std::size_t n) noexcept;
void set (float value, float* dst, std::size_t n) noexcept;        // dst = value
void set (double value, double* dst, std::size_t n) noexcept;
void zero (float* dst, std::size_t n) noexcept;
void zero (double* dst, std::size_t n) noexcept;
void zero (std::complex<float>* dst, std::size_t n) noexcept;
void flip (const double* src, double* dst, std::size_t n) noexcept; // dst[i] = src[n-1-i] (dst may be src)
void flip (const float* src, float* dst, std::size_t n) noexcept;
void slope (float offset, float step, float* dst, std::size_t n) noexcept;  // dst[i] = offset + i*step
void slope (double offset, double step, double* dst, std::size_t n) noexcept;

// Conversion
void convert (const float* src, double* dst, std::size_t n) noexcept;
void convert (const double* src, float* dst, std::size_t n) noexcept;
void convertTruncated (const double* src, std::int32_t* dst, std::size_t n) noexcept; // towards zero

// Arithmetic
void add (const float* a, const float* b, float* out, std::size_t n) noexcept;        // out = a + b
void add (const double* a, const double* b, double* out, std::size_t n) noexcept;
void addConstant (const float* src, float c, float* out, std::size_t n) noexcept;     // out = src + c
void addConstant (const double* src, double c, double* out, std::size_t n) noexcept;
void subtract (const float* a, const float* b, float* out, std::size_t n) noexcept;   // out = a - b
void subtract (const double* a, const double* b, double* out, std::size_t n) noexcept;
void subtractFromConstant (double c, const double* src, double* out, std::size_t n) noexcept; // out = c - src
void subtractFromConstant (float c, const float* src, float* out, std::size_t n) noexcept;
void multiply (const float* a, const float* b, float* out, std::size_t n) noexcept;   // out = a * b
void multiply (const double* a, const double* b, double* out, std::size_t n) noexcept;
void multiplyConstant (const float* src, float c, float* out, std::size_t n) noexcept; // out = src * c
void multiplyConstant (const double* src, double c, double* out, std::size_t n) noexcept;
void divide (const double* num, const double* den, double* out, std::size_t n) noexcept; // out = num / den
void divide (const float* num, const float* den, float* out, std::size_t n) noexcept;
void reciprocal (const double* src, double* out, std::size_t n) noexcept;              // out = 1 / src
void reciprocal (const float* src, float* out, std::size_t n) noexcept;
void abs (const float* src, float* out, std::size_t n) noexcept;
void abs (const double* src, double* out, std::size_t n) noexcept;
void sqrt (const double* src, double* out, std::size_t n) noexcept;
void sqrt (const float* src, float* out, std::size_t n) noexcept;
void ln (const double* src, double* out, std::size_t n) noexcept;                      // natural log

/** acc += a * b */
void addProduct (const float* a, const float* b, float* acc, std::size_t n) noexcept;
void addProduct (const double* a, const double* b, double* acc, std::size_t n) noexcept;
/** acc += a * b, complex (products of spectra). */
void addProduct (const std::complex<float>* a, const std::complex<float>* b,
                 std::complex<float>* acc, std::size_t n) noexcept;

// Reductions (n >= 1)
float maxAbs (const float* src, std::size_t n) noexcept;   // largest |x|, the block's peak level
double maxAbs (const double* src, std::size_t n) noexcept;
float min (const float* src, std::size_t n) noexcept;
double min (const double* src, std::size_t n) noexcept;
float max (const float* src, std::size_t n) noexcept;
double max (const double* src, std::size_t n) noexcept;
double sum (const double* src, std::size_t n) noexcept;
float sum (const float* src, std::size_t n) noexcept;
float rms (const float* src, std::size_t n) noexcept;      // root mean square level
} // namespace vecops

/** out[i] = z[i] + x[i] * y[i]. Any of z, x and y may be the same vector as
    out; used by the pedals' output stage and every ramped crossfade. */
void multiplyAdd (const double* z, const double* x, const double* y, double* out, std::size_t n) noexcept;
void multiplyAdd (const float* z, const float* x, const float* y, float* out, std::size_t n) noexcept;
