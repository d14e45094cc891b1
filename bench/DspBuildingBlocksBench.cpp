// Speed of the shared DSP blocks: ramps and gains, the vector layer against
// plain scalar loops, biquad cascades, the real FFT per size, filter design
// and the resampler.
#include "dsp/Fft.h"
#include "dsp/FilterDesign.h"
#include "dsp/Resampler.h"
#include "dsp/ScratchArena.h"
#include "dsp/SmoothedGain.h"
#include "dsp/SmoothedValue.h"
#include "dsp/SpinIirFilter.h"
#include "dsp/VectorOps.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Samples per channel in one iteration, except in the FFT, filter design and resampler cases,
// which set their own sizes.
constexpr std::size_t blockSize = 1024;

// A fixed sine of amplitude 0.5, so every run sees the same data. At 0.01 radians a sample one
// cycle takes about 628 samples, so a block of 1024 holds roughly 1.6 cycles. The value is
// computed in double and then cast, which gives the float and double cases the same wave.
template <typename T>
std::vector<T> signal (std::size_t n)
{
    std::vector<T> v (n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<T> (std::sin (0.01 * (double) i) * 0.5);
    return v;
}

// Kept out of line so the compiler cannot fold the scalar baselines into
// the benchmark loop differently from the library calls.
__attribute__ ((noinline)) void scalarMultiply (const float* a, const float* b, float* out, std::size_t n)
{
    // Being out of line does not stop the compiler from vectorising this loop itself, so the
    // baseline is plain source code, not necessarily scalar instructions.
    for (std::size_t i = 0; i < n; ++i)
        out[i] = a[i] * b[i];
}

__attribute__ ((noinline)) void scalarConvert (const float* a, double* out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = a[i];
}

__attribute__ ((noinline)) void scalarMultiplyAdd (const double* z, const double* x, const double* y, double* out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = z[i] + x[i] * y[i];
}
} // namespace

static void BM_SmoothedGainRamping (benchmark::State& state)
{
    SmoothedGain gain (1.0f);
    auto l = signal<float> (blockSize), r = signal<float> (blockSize);
    float* ch[2] = { l.data(), r.data() };
    float target = 0.5f;
    for (auto _ : state)
    {
        gain.setTarget (target, 4410);
        // Alternates between 0.5 and 1.0 (1.5 - 0.5 = 1.0, 1.5 - 1.0 = 0.5), so each iteration
        // asks for a value other than the last target and starts a new ramp.
        target = 1.5f - target;
        gain.process (ch, blockSize);
        benchmark::DoNotOptimize (l.data());
    }
}
BENCHMARK (BM_SmoothedGainRamping);

static void BM_PowerCrossfadeStereo (benchmark::State& state)
{
    SmoothedValue power (1.0);
    // Each vector is a copy with its own storage, so no channel overlaps another.
    auto dl = signal<double> (blockSize), dr = dl, wl = dl, wr = dl;
    const double* dry[2] = { dl.data(), dr.data() };
    double* wet[2] = { wl.data(), wr.data() };
    // Set once ahead of the loop, which then times the crossfade alone. The length, 2^30, is
    // 1,048,576 times blockSize.
    power.setTarget (0.0, 1u << 30);   // fading all the time: the expensive path
    for (auto _ : state)
    {
        // The wet pointers are passed twice, so the result is written over the wet buffers and the
        // dry ones stay as they were.
        PowerCrossfade::processStereo (power, dry, wet, wet, blockSize);
        benchmark::DoNotOptimize (wl.data());
    }
}
BENCHMARK (BM_PowerCrossfadeStereo);

static void BM_ScratchBufferTakeAndGiveBack (benchmark::State& state)
{
    for (auto _ : state)
    {
        // Both buffers are created and destroyed inside the loop, so the time covers taking and
        // giving back. The second is taken while the first is still held, and they are released in
        // reverse order.
        ScratchBuffer<double> a (blockSize);
        ScratchBuffer<double> b (blockSize);
        benchmark::DoNotOptimize (a[0]);
        benchmark::DoNotOptimize (b[1]);
    }
}
BENCHMARK (BM_ScratchBufferTakeAndGiveBack);

//==============================================================================
static void BM_VectorMultiply (benchmark::State& state)
{
    // Copying a only gives out its size; its contents are overwritten.
    auto a = signal<float> (blockSize), b = signal<float> (blockSize), out = a;
    for (auto _ : state)
    {
        // Argument 0 runs the library and 1 the baseline. The test sits inside the loop, so both
        // variants pay for it equally.
        if (state.range (0) == 0)
            vecops::multiply (a.data(), b.data(), out.data(), blockSize);
        else
            scalarMultiply (a.data(), b.data(), out.data(), blockSize);
        // Makes the output count as used, so the compiler cannot drop the work that produced it.
        benchmark::DoNotOptimize (out.data());
    }
}
BENCHMARK (BM_VectorMultiply)->Arg (0)->Arg (1)->ArgName ("scalar");

static void BM_VectorConvertFloatToDouble (benchmark::State& state)
{
    auto a = signal<float> (blockSize);
    std::vector<double> out (blockSize);
    for (auto _ : state)
    {
        if (state.range (0) == 0)
            vecops::convert (a.data(), out.data(), blockSize);
        else
            scalarConvert (a.data(), out.data(), blockSize);
        benchmark::DoNotOptimize (out.data());
    }
}
BENCHMARK (BM_VectorConvertFloatToDouble)->Arg (0)->Arg (1)->ArgName ("scalar");

static void BM_MultiplyAdd (benchmark::State& state)
{
    auto z = signal<double> (blockSize), x = z, y = z, out = z;
    for (auto _ : state)
    {
        if (state.range (0) == 0)
            multiplyAdd (z.data(), x.data(), y.data(), out.data(), blockSize);
        else
            scalarMultiplyAdd (z.data(), x.data(), y.data(), out.data(), blockSize);
        benchmark::DoNotOptimize (out.data());
    }
}
BENCHMARK (BM_MultiplyAdd)->Arg (0)->Arg (1)->ArgName ("scalar");

//==============================================================================
template <typename T>
static void BM_BiquadCascadeStereo (benchmark::State& state)
{
    SpinIirFilterPair<T> filter;
    // The design happens before the loop and is not timed. The argument is passed on doubled: Arg
    // (1) gives 2 and Arg (4) gives 8. The filter object is shared by all iterations, so its state
    // carries on from block to block.
    filter.init (designFilterCascade (0, (int) state.range (0) * 2, FilterKind::lowPass, 2000, 1, 0, 48000));
    auto l = signal<T> (blockSize), r = signal<T> (blockSize);
    for (auto _ : state)
    {
        filter.process (l.data(), r.data(), blockSize);
        benchmark::DoNotOptimize (l.data());
    }
    // Counts the samples of both channels, 2048 an iteration, so the reported rate is samples per
    // second over the stereo pair.
    state.SetItemsProcessed (state.iterations() * (int64_t) blockSize * 2);
}
BENCHMARK_TEMPLATE (BM_BiquadCascadeStereo, double)->Arg (1)->Arg (4);
BENCHMARK_TEMPLATE (BM_BiquadCascadeStereo, float)->Arg (1)->Arg (4);

//==============================================================================
static void BM_RealFftForwardInverse (benchmark::State& state)
{
    const auto n = (std::size_t) state.range (0);
    QN::RealFft fft (n);
    auto in = QN::makeFftArray<float> (n);
    auto out = QN::makeFftArray<float> (n);
    // A real signal of n samples has n / 2 + 1 distinct bins, since the rest are complex
    // conjugates of these: 17 bins for n = 32.
    auto spectrum = QN::makeFftArray<std::complex<float>> (n / 2 + 1);
    for (std::size_t i = 0; i < n; ++i)
        in[i] = (float) std::sin (0.1 * (double) i);
    for (auto _ : state)
    {
        fft.forward (in.get(), spectrum.get());
        // Writes to out and leaves in alone, so every iteration transforms the same input and no
        // scaling can build up. The reported time is for both directions together.
        fft.inverse (spectrum.get(), out.get());
        benchmark::DoNotOptimize (out.get());
    }
}
// Doubles from 32 to 16384, which makes ten sizes, all powers of two.
BENCHMARK (BM_RealFftForwardInverse)->RangeMultiplier (2)->Range (32, 16384);

//==============================================================================
static void BM_ResponseMatchedDesign (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (designFilterCascade (1, 2, FilterKind::highShelf, 12925, 0.84, -0.87, 44100));
}
BENCHMARK (BM_ResponseMatchedDesign)->Unit (benchmark::kMicrosecond);

static void BM_ResampleOneSecond (benchmark::State& state)
{
    const double inRate = 48000, outRate = (double) state.range (1);
    const auto channels = (std::uint64_t) state.range (0);
    // One second of output, whatever the rate: 44100 samples for 44100 and 96000 for 96000.
    // Rounding, not truncating, keeps a quotient just below a whole number from losing a sample.
    const std::uint64_t inLength = 48000, outLength = (std::uint64_t) std::llround (inLength * outRate / inRate);
    std::vector<std::vector<float>> in (channels, signal<float> (inLength)), out (channels, std::vector<float> (outLength));
    std::vector<const float*> ip;
    std::vector<float*> op;
    for (std::uint64_t c = 0; c < channels; ++c)
    {
        // These pointers stay valid because in and out are complete by now and are not resized
        // afterwards.
        ip.push_back (in[c].data());
        op.push_back (out[c].data());
    }
    for (auto _ : state)
        QN::Resampler::resampleParallel<float> (channels, ip.data(), inLength, inRate, op.data(), outLength, outRate);
}
// Each pair is the channel count and the output rate: mono and stereo down to 44100, then mono up
// to 96000.
BENCHMARK (BM_ResampleOneSecond)->Args ({ 1, 44100 })->Args ({ 2, 44100 })->Args ({ 1, 96000 })->Unit (benchmark::kMillisecond);
