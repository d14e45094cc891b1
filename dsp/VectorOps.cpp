/*
 * Implements the element-wise vector arithmetic, conversions and block statistics used by the
 * signal code, in single and double precision. Many functions hand over to JUCE's vector
 * operations; the others run through plain loops or the small templates at the top, which take the
 * operation as a lambda. No state is kept and nothing is allocated, so the caller owns all vectors
 * and must make them at least n elements long. What differs between functions is the aliasing they
 * allow: some accept an output that is also an input, while restrict-qualified ones need separate
 * memory. multiplyAdd chooses its method by which input the output aliases.
 */
#include "dsp/VectorOps.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// Loops are written plainly with restrict-qualified pointers so that g++
// vectorises them; this file is compiled with the full vectoriser.
#define QN_RESTRICT __restrict

namespace
{
using FVO = juce::FloatVectorOperations;


// Reverses the element order, so 1, 2, 3 becomes 3, 2, 1. The vectors must be identical or fully
// separate: with a partial overlap the forward loop would read elements it had already
// overwritten.
template <typename T>
inline void flipImpl (const T* src, T* dst, std::size_t n) noexcept
{
    if (src == dst)
    {
        // In place, the copying loop would lose the first half before reading it; swapping from
        // both ends keeps every element.
        std::reverse (dst, dst + n);
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = src[n - 1 - i];
}

template <typename T>
inline void slopeImpl (T offset, T step, T* QN_RESTRICT dst, std::size_t n) noexcept
{
    // Each value is computed from its index instead of by adding step repeatedly, so rounding
    // errors do not build up along the vector. Offset 1 and step 0.5 give 1, 1.5, 2.
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = offset + static_cast<T> (i) * step;
}

// Applies op to each element. The pointer test recognises only an exact match, so src and out must
// not overlap partially.
template <typename T, typename Op>
inline void unary (const T* src, T* out, std::size_t n, Op op) noexcept
{
    // Element-wise: in place is fine; separate vectors get the faster form.
    if (src == out)
    {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = op (out[i]);
    }
    else
    {
        // The restrict promise holds only in this branch, where the two pointers differ; making it
        // for an in-place call would be undefined behaviour.
        const T* QN_RESTRICT s = src;
        T* QN_RESTRICT o = out;
        for (std::size_t i = 0; i < n; ++i)
            o[i] = op (s[i]);
    }
}

// Without restrict, because out may be a or b: both operands of an element are read before its
// result is stored.
template <typename T, typename Op>
inline void binary (const T* a, const T* b, T* out, std::size_t n, Op op) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = op (a[i], b[i]);
}
} // namespace

namespace vecops
{
// memmove tolerates overlapping ranges, which memcpy would not. The n > 0 test keeps null pointers
// away from it when the vector is empty.
void copy (const float* src, float* dst, std::size_t n) noexcept   { if (src != dst && n > 0) std::memmove (dst, src, n * sizeof (float)); }
void copy (const double* src, double* dst, std::size_t n) noexcept { if (src != dst && n > 0) std::memmove (dst, src, n * sizeof (double)); }
void set (float value, float* dst, std::size_t n) noexcept         { FVO::fill (dst, value, n); }
void set (double value, double* dst, std::size_t n) noexcept       { FVO::fill (dst, value, n); }
// Clearing bytes works because an all-zero bit pattern is 0.0 in IEEE floating point.
void zero (float* dst, std::size_t n) noexcept                     { if (n > 0) std::memset (dst, 0, n * sizeof (float)); }
void zero (double* dst, std::size_t n) noexcept                    { if (n > 0) std::memset (dst, 0, n * sizeof (double)); }
// The cast to void* tells g++ that the bytewise write to a class type is intended; std::complex is
// laid out as two adjacent floats.
void zero (std::complex<float>* dst, std::size_t n) noexcept       { if (n > 0) std::memset (static_cast<void*> (dst), 0, n * sizeof (std::complex<float>)); }
void flip (const double* src, double* dst, std::size_t n) noexcept { flipImpl (src, dst, n); }
void flip (const float* src, float* dst, std::size_t n) noexcept   { flipImpl (src, dst, n); }
void slope (float offset, float step, float* dst, std::size_t n) noexcept    { slopeImpl (offset, step, dst, n); }
void slope (double offset, double step, double* dst, std::size_t n) noexcept { slopeImpl (offset, step, dst, n); }

// src and dst must not overlap: the elements differ in size, so a conversion in place would
// overwrite input not yet read.
void convert (const float* QN_RESTRICT src, double* QN_RESTRICT dst, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = static_cast<double> (src[i]);
}

void convert (const double* QN_RESTRICT src, float* QN_RESTRICT dst, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = static_cast<float> (src[i]);
}

// Drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2. The truncated value must fit
// in 32 bits; converting NaN or anything larger is undefined.
void convertTruncated (const double* QN_RESTRICT src, std::int32_t* QN_RESTRICT dst, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = static_cast<std::int32_t> (src[i]);
}

// JUCE takes the destination first, whereas these functions take it after the inputs, hence the
// reordered arguments in this group.
void add (const float* a, const float* b, float* out, std::size_t n) noexcept        { FVO::add (out, a, b, n); }
void add (const double* a, const double* b, double* out, std::size_t n) noexcept     { FVO::add (out, a, b, n); }
void addConstant (const float* src, float c, float* out, std::size_t n) noexcept     { FVO::add (out, src, c, n); }
void addConstant (const double* src, double c, double* out, std::size_t n) noexcept  { FVO::add (out, src, c, n); }
void subtract (const float* a, const float* b, float* out, std::size_t n) noexcept   { FVO::subtract (out, a, b, n); }
void subtract (const double* a, const double* b, double* out, std::size_t n) noexcept { FVO::subtract (out, a, b, n); }

// The constant is the minuend: c = 1 and x = 0.25 give 0.75. The opposite order, x - c, is
// addConstant with a negated c.
void subtractFromConstant (double c, const double* src, double* out, std::size_t n) noexcept
{
    unary (src, out, n, [c] (double x) { return c - x; });
}

void subtractFromConstant (float c, const float* src, float* out, std::size_t n) noexcept
{
    unary (src, out, n, [c] (float x) { return c - x; });
}

void multiply (const float* a, const float* b, float* out, std::size_t n) noexcept    { FVO::multiply (out, a, b, n); }
void multiply (const double* a, const double* b, double* out, std::size_t n) noexcept { FVO::multiply (out, a, b, n); }
void multiplyConstant (const float* src, float c, float* out, std::size_t n) noexcept    { FVO::multiply (out, src, c, n); }
void multiplyConstant (const double* src, double c, double* out, std::size_t n) noexcept { FVO::multiply (out, src, c, n); }

// Zero denominators are not filtered out; under IEEE rules they give an infinity, or NaN for 0 /
// 0. The caller must keep them out if the result has to be finite.
void divide (const double* num, const double* den, double* out, std::size_t n) noexcept
{
    binary (num, den, out, n, [] (double x, double y) { return x / y; });
}

void divide (const float* num, const float* den, float* out, std::size_t n) noexcept
{
    binary (num, den, out, n, [] (float x, float y) { return x / y; });
}

void reciprocal (const double* src, double* out, std::size_t n) noexcept { unary (src, out, n, [] (double x) { return 1.0 / x; }); }
void reciprocal (const float* src, float* out, std::size_t n) noexcept   { unary (src, out, n, [] (float x) { return 1.0f / x; }); }
void abs (const float* src, float* out, std::size_t n) noexcept          { FVO::abs (out, src, n); }
void abs (const double* src, double* out, std::size_t n) noexcept        { FVO::abs (out, src, n); }
void sqrt (const double* src, double* out, std::size_t n) noexcept       { unary (src, out, n, [] (double x) { return std::sqrt (x); }); }
void sqrt (const float* src, float* out, std::size_t n) noexcept         { unary (src, out, n, [] (float x) { return std::sqrt (x); }); }
// Natural logarithm. Zero gives minus infinity and a negative input gives NaN, so magnitudes that
// can reach zero need a floor beforehand.
void ln (const double* src, double* out, std::size_t n) noexcept         { unary (src, out, n, [] (double x) { return std::log (x); }); }

// Accumulates into acc instead of replacing it, so acc must hold valid values on entry.
void addProduct (const float* a, const float* b, float* acc, std::size_t n) noexcept    { FVO::addWithMultiply (acc, a, b, n); }
void addProduct (const double* a, const double* b, double* acc, std::size_t n) noexcept { FVO::addWithMultiply (acc, a, b, n); }

void addProduct (const std::complex<float>* a, const std::complex<float>* b,
                 std::complex<float>* acc, std::size_t n) noexcept
{
    // Interleaved real/imaginary floats; written out by hand because
    // std::complex's operator* handles infinities and does not vectorise.
    const float* QN_RESTRICT x = reinterpret_cast<const float*> (a);
    const float* QN_RESTRICT y = reinterpret_cast<const float*> (b);
    // acc must be separate from a and b, since restrict lets the compiler reorder its writes
    // against their reads.
    float* QN_RESTRICT z = reinterpret_cast<float*> (acc);
    for (std::size_t i = 0; i < n; ++i)
    {
        const float xr = x[2 * i], xi = x[2 * i + 1];
        const float yr = y[2 * i], yi = y[2 * i + 1];
        // Real part first, then imaginary: (1 + 2j) * (3 + 4j) adds 3 - 8 = -5 and 4 + 6 = 10.
        z[2 * i]     += xr * yr - xi * yi;
        z[2 * i + 1] += xr * yi + xi * yr;
    }
}

float maxAbs (const float* src, std::size_t n) noexcept
{
    const auto r = FVO::findMinAndMax (src, n);
    // The largest magnitude sits at one end of the value range, so comparing the two ends is
    // enough: a range of -0.8 to 0.5 gives 0.8.
    return std::max (std::abs (r.getStart()), std::abs (r.getEnd()));
}

double maxAbs (const double* src, std::size_t n) noexcept
{
    const auto r = FVO::findMinAndMax (src, n);
    return std::max (std::abs (r.getStart()), std::abs (r.getEnd()));
}

// Signed extremes, unlike maxAbs: for -0.8 and 0.5, min gives -0.8 and max gives 0.5.
float min (const float* src, std::size_t n) noexcept   { return FVO::findMinimum (src, n); }
double min (const double* src, std::size_t n) noexcept { return FVO::findMinimum (src, n); }
float max (const float* src, std::size_t n) noexcept   { return FVO::findMaximum (src, n); }
double max (const double* src, std::size_t n) noexcept { return FVO::findMaximum (src, n); }

double sum (const double* src, std::size_t n) noexcept
{
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        s += src[i];
    return s;
}

float sum (const float* src, std::size_t n) noexcept
{
    // Accumulated in double: a block sum in float loses the small samples.
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        s += src[i];
    return static_cast<float> (s);
}

float rms (const float* src, std::size_t n) noexcept
{
    // An empty block counts as silence; without this test 0 / 0 would return NaN.
    if (n == 0)
        return 0.0f;
    double s = 0.0;
    // The cast widens the whole product, so squares of very small samples do not underflow in
    // single precision. Samples 3 and 4 give sqrt (25 / 2), about 3.54.
    for (std::size_t i = 0; i < n; ++i)
        s += static_cast<double> (src[i]) * src[i];
    return static_cast<float> (std::sqrt (s / static_cast<double> (n)));
}
} // namespace vecops

namespace
{
// Computes z + x * y per element, choosing the route by which input shares its pointer with out.
// Only equal pointers are detected, so out must either coincide with an input or lie clear of it.
template <typename T>
void multiplyAddImpl (const T* z, const T* x, const T* y, T* out, std::size_t n) noexcept
{
    if (out == z)
    {
        vecops::addProduct (x, y, out, n);             // out += x * y
    }
    else if (out != x && out != y)
    {
        vecops::copy (z, out, n);                       // out = z, then out += x * y
        vecops::addProduct (x, y, out, n);
    }
    else
    {
        // Copying z first would destroy the aliased factor. With z = 1, x = 2, y = 3 and out on x,
        // the result would be 1 + 1 * 3 = 4 instead of 7; here all three are read before the
        // store.
        for (std::size_t i = 0; i < n; ++i)             // out aliases x or y
            out[i] = z[i] + x[i] * y[i];
    }
}
} // namespace

// These two overloads sit outside vecops, so callers use them unqualified; the template behind
// them is visible only here.
void multiplyAdd (const double* z, const double* x, const double* y, double* out, std::size_t n) noexcept
{
    multiplyAddImpl (z, x, y, out, n);
}

void multiplyAdd (const float* z, const float* x, const float* y, float* out, std::size_t n) noexcept
{
    multiplyAddImpl (z, x, y, out, n);
}
