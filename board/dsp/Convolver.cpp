#include "board/dsp/Convolver.h"

#include "dsp/VectorOps.h"


#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>

namespace QN
{

namespace ConvolverDetail
{

namespace
{
    // Complex values per stored spectrum, rounded up so that every spectrum
    // in an array starts on the same alignment as the array itself (FFTW
    // executes a plan only on arrays aligned like those it was planned on).
    std::size_t spectrumStride (std::size_t numBins)
    {
        return (numBins + 7) & ~std::size_t (7);
    }

    void zero (float* p, std::size_t n) noexcept { std::fill (p, p + n, 0.0f); }
    void zero (Complex* p, std::size_t n) noexcept { std::fill (p, p + n, Complex {}); }
}

//==============================================================================
PartitionState::PartitionState (std::size_t partitionSize)
    : N (partitionSize),
      fftLength (2 * partitionSize),
      numBins (partitionSize + 1),
      stride (spectrumStride (partitionSize + 1)),
      fft (2 * partitionSize),
      summed (makeFftArray<Complex> (stride)),
      inverseWork (makeFftArray<Complex> (stride)),
      transformInput (makeFftArray<float> (2 * partitionSize)),
      transformOutput (makeFftArray<float> (2 * partitionSize)),
      overlap (makeFftArray<float> (partitionSize))
{
}

void PartitionState::loadImpulse (const float* ir, std::size_t n)
{
    const auto count = static_cast<int> (std::ceil (static_cast<float> (n) / static_cast<float> (N)));
    // Allocate before touching the state, so that a failed allocation leaves
    // a consistent (if stale) segment behind.
    auto newPartitions = makeFftArray<Complex> (static_cast<std::size_t> (count) * stride);
    auto newHistory = makeFftArray<Complex> (static_cast<std::size_t> (count) * stride);
    partitions = std::move (newPartitions);
    history = std::move (newHistory);
    P = count;

    // The transforms are unnormalised both ways; 1 / 2N on the partitions is
    // the only scaling anywhere.
    auto buffer = makeFftArray<float> (fftLength);
    const float scale = 1.0f / static_cast<float> (fftLength);

    for (int k = 0; k < P; ++k)
    {
        const auto start = static_cast<std::size_t> (k) * N;
        const auto count = std::min (N, n - start);
        zero (buffer.get(), fftLength);
        for (std::size_t i = 0; i < count; ++i)
            buffer[i] = ir[start + i] * scale;
        fft.forward (buffer.get(), partitions.get() + static_cast<std::size_t> (k) * stride);
    }

    clearRunningState();
}

void PartitionState::freeSpectra()
{
    partitions.reset();
    history.reset();
    P = 0;
    historyIndex = 0;
    nextPartition = 0;
}

void PartitionState::clearRunningState() noexcept
{
    if (history != nullptr)
        zero (history.get(), static_cast<std::size_t> (P) * stride);
    zero (overlap.get(), N);
    // The summed spectrum is cleared as well: otherwise a segment whose first
    // inverse step comes before its first forward step after a reset would
    // play out the old sum once.
    zero (summed.get(), numBins);
    historyIndex = 0;
    nextPartition = P;
}

void PartitionState::forwardStep (const float* input) noexcept
{
    std::memcpy (transformInput.get(), input, N * sizeof (float));
    Complex* newest = history.get() + static_cast<std::size_t> (historyIndex) * stride;
    fft.forward (transformInput.get(), newest);

    zero (summed.get(), numBins);
    nextPartition = 0;
    accumulate (1);
}

void PartitionState::accumulate (int count) noexcept
{
    // Partition i meets the input spectrum of i periods ago. Only partition 0
    // needs this period's transform; the others use spectra that stay put
    // until the next forward step, so their products may be summed on any
    // block before the inverse step, which spreads a long segment's work.
    const int end = std::min (P, nextPartition + count);
    for (int i = nextPartition; i < end; ++i)
    {
        const auto h = static_cast<std::size_t> ((historyIndex + i) % P);
        vecops::addProduct (history.get() + h * stride,
                            partitions.get() + static_cast<std::size_t> (i) * stride,
                            summed.get(), numBins);
    }
    nextPartition = std::max (nextPartition, end);
}

void PartitionState::inverseStep (float* output) noexcept
{
    accumulate (P);

    // FFTW's inverse real transform uses its input as work space; keep the
    // sum intact for the segments that run their inverse step twice between
    // two forward steps (never in the fixed plan, but cheap to guarantee).
    std::memcpy (inverseWork.get(), summed.get(), numBins * sizeof (Complex));
    fft.inverse (inverseWork.get(), transformOutput.get());

    vecops::add (transformOutput.get(), overlap.get(), output, N);
    std::memcpy (overlap.get(), transformOutput.get() + N, N * sizeof (float));

    historyIndex = (historyIndex <= 0 ? P : historyIndex) - 1;
}

void PartitionState::copyRunningStateFrom (const PartitionState& source) noexcept
{
    const int common = std::min (P, source.P);
    for (int l = 0; l < common; ++l)
    {
        const auto from = static_cast<std::size_t> ((source.historyIndex + l) % source.P);
        std::memcpy (history.get() + static_cast<std::size_t> (l) * stride,
                     source.history.get() + from * source.stride,
                     numBins * sizeof (Complex));
    }
    for (int l = common; l < P; ++l)
        zero (history.get() + static_cast<std::size_t> (l) * stride, numBins);

    std::memcpy (overlap.get(), source.overlap.get(), N * sizeof (float));
    std::memcpy (summed.get(), source.summed.get(), numBins * sizeof (Complex));
    historyIndex = 0;
    nextPartition = std::min (source.nextPartition, P);
}

//==============================================================================
Segment::Segment (std::size_t blockSize, std::size_t partitionSize, std::size_t inputDelay, int partitionBudget)
    : B (blockSize),
      N (partitionSize),
      D (inputDelay),
      forwardIndex (partitionSize / (4 * blockSize)),
      inverseIndex (3 * partitionSize / (4 * blockSize)),
      state (partitionSize),
      ring (partitionSize, 0.0f),
      delayLine (blockSize + inputDelay, 0.0f),
      outputBuffer (makeFftArray<float> (partitionSize)),
      workBuffer (makeFftArray<float> (partitionSize)),
      scratch (blockSize, 0.0f),
      budget (partitionBudget)
{
}

void Segment::process (const float* x, float* accumulator) noexcept
{
    if (! active)
        return;

    if (N == B)
    {
        // The head is computed on every block; it runs first and so may store
        // straight into the (zeroed) accumulator.
        state.forwardStep (x);
        state.inverseStep (accumulator);
        return;
    }

    vecops::add (accumulator, outputBuffer.get() + counter * B, accumulator, B);

    const float* input = x;
    if (D > 0)
    {
        const auto size = B + D;
        std::memcpy (delayLine.data() + (delayPosition + D) % size, x, B * sizeof (float));
        std::memcpy (scratch.data(), delayLine.data() + delayPosition, B * sizeof (float));
        delayPosition = (delayPosition + B) % size;
        input = scratch.data();
    }

    std::memcpy (ring.data() + ringPosition, input, B * sizeof (float));
    ringPosition = (ringPosition + B) % N;

    if (ringPosition == 0)
    {
        counter = 0;
        std::memcpy (outputBuffer.get(), workBuffer.get(), N * sizeof (float));
        std::memcpy (workBuffer.get(), ring.data(), N * sizeof (float));
    }
    else
    {
        ++counter;
    }

    // The two long transforms of a period fall on different blocks (and on
    // different blocks from the other segments' transforms).
    if (counter == forwardIndex)
        state.forwardStep (workBuffer.get());
    else if (counter == inverseIndex)
        state.inverseStep (workBuffer.get());
    else if (counter > forwardIndex && counter < inverseIndex)
        state.accumulate (partitionsPerBlock);
}

void Segment::loadPartitions (const float* ir, std::size_t n)
{
    state.loadImpulse (ir, n);
    // Spread the products of partitions 1 .. P-1 evenly over the blocks
    // between the forward and the inverse transform.
    const auto gap = inverseIndex > forwardIndex + 1 ? static_cast<int> (inverseIndex - forwardIndex - 1) : 0;
    partitionsPerBlock = gap > 0 ? std::max (1, (state.P - 1 + gap - 1) / gap) : state.P;
}

void Segment::clearRunningState() noexcept
{
    // The same memory as a piecewise clear (Convolver::clearSome), all at once.
    Range ranges[maxRunningStateRanges];
    const int count = runningStateRanges (ranges);
    for (int i = 0; i < count; ++i)
        std::memset (ranges[i].data, 0, ranges[i].bytes);
    restartPositions();
}

int Segment::runningStateRanges (Range* ranges) noexcept
{
    int n = 0;
    auto add = [&] (void* data, std::size_t bytes) {
        if (data != nullptr && bytes > 0)
            ranges[n++] = { data, bytes };
    };
    add (state.history.get(), static_cast<std::size_t> (state.P) * state.stride * sizeof (Complex));
    add (state.overlap.get(), state.N * sizeof (float));
    add (state.summed.get(), state.numBins * sizeof (Complex));
    add (outputBuffer.get(), N * sizeof (float));
    add (workBuffer.get(), N * sizeof (float));
    add (ring.data(), ring.size() * sizeof (float));
    add (delayLine.data(), delayLine.size() * sizeof (float));
    return n;
}

void Segment::restartPositions() noexcept
{
    counter = 0;
    ringPosition = 0;
    delayPosition = 0;
    state.historyIndex = 0;
    state.nextPartition = state.P;
}

void Segment::copyRunningStateFrom (const Segment& source) noexcept
{
    state.copyRunningStateFrom (source.state);
    ring = source.ring; // same size: no allocation
    ringPosition = source.ringPosition;
    delayLine = source.delayLine;
    delayPosition = source.delayPosition;
    std::memcpy (outputBuffer.get(), source.outputBuffer.get(), N * sizeof (float));
    std::memcpy (workBuffer.get(), source.workBuffer.get(), N * sizeof (float));
    counter = source.counter;
}

//==============================================================================
const std::vector<int>& Channel::partitionPlan()
{
    // Partitions per size B, 2B, 4B, ... 128B: 0 = no segment of that size,
    // -1 = everything that remains.
    static const std::vector<int> plan { 4, 8, 0, 8, 0, 8, 0, -1 };
    return plan;
}

Channel::Channel (std::size_t blockSize) : B (blockSize), accumulator (blockSize, 0.0f)
{
    std::size_t size = B, covered = 0, delay = 0;
    for (int entry : partitionPlan())
    {
        if (entry != 0)
            segments.push_back (std::make_unique<Segment> (B, size, delay, entry));
        if (entry == -1)
            break;
        covered += size * static_cast<std::size_t> (entry);
        size *= 2;
        // A segment's result reaches the accumulator 2N after its input period
        // began; the input delay shifts that onto the segment's offset.
        delay = covered - 2 * size;
    }
}

void Channel::loadIR (const float* ir, std::size_t length)
{
    try
    {
        distribute (ir, length);
    }
    catch (...)
    {
        // Half a response is worse than none: pass through until the next load.
        unload();
        throw;
    }
}

void Channel::distribute (const float* ir, std::size_t length)
{
    std::size_t used = 0;
    for (auto& segment : segments)
    {
        auto& s = *segment;
        if (s.budget == -1)
        {
            if (used == length)
            {
                s.state.freeSpectra();
                s.active = false;
            }
            else
            {
                s.active = true;
                s.loadPartitions (ir + used, length - used);
                s.clearRunningState();
            }
            break;
        }

        const auto taken = std::min (static_cast<std::size_t> (s.budget) * s.N, length - used);
        if (taken > 0)
        {
            s.active = true;
            s.loadPartitions (ir + used, taken);
            s.clearRunningState();
        }
        else
        {
            s.state.freeSpectra();
            s.active = false;
        }
        used += taken;
    }

    irLength = length;
    loaded = true;
}

void Channel::unload()
{
    for (auto& segment : segments)
    {
        segment->state.freeSpectra();
        segment->active = false;
    }
    loaded = false;
    irLength = 0;
}

void Channel::processBlock (float* io) noexcept
{
    std::fill (accumulator.begin(), accumulator.end(), 0.0f);
    for (auto& segment : segments)
        segment->process (io, accumulator.data());
    std::memcpy (io, accumulator.data(), B * sizeof (float));
}

} // namespace ConvolverDetail

//==============================================================================
namespace
{
    // The two channel preparations of a load run side by side, one task
    // each. Loads are rare (a new sample rate or amp model), so a task per
    // call costs nothing worth pooling threads for, and no worker outlives
    // the call.
    void runBothAndWait (const std::function<void()>& first, const std::function<void()>& second)
    {
        auto a = std::async (std::launch::async, first);
        auto b = std::async (std::launch::async, second);
        a.get();
        b.get();
    }
}

Convolver<2, float, 0>::Convolver (std::uint64_t blockSize)
    : channels { ConvolverDetail::Channel (blockSize), ConvolverDetail::Channel (blockSize) },
      B (blockSize),
      ioLength (blockSize),
      ioBuffers { std::vector<float> (blockSize, 0.0f), std::vector<float> (blockSize, 0.0f) }
{
}

Convolver<2, float, 0>::~Convolver() = default;

void Convolver<2, float, 0>::takeFlag() noexcept
{
    while (spinFlag.exchange (1, std::memory_order_acquire) != 0)
        while (spinFlag.load (std::memory_order_relaxed) != 0)
        {
        }
}

void Convolver<2, float, 0>::load_IR (const float* ir, std::uint64_t length)
{
    takeFlag();
    // Released on every path: should a preparation fail (out of memory), the
    // audio thread must not be locked out for good.
    struct Release
    {
        Convolver& c;
        ~Release() { c.releaseFlag(); }
    } release { *this };

    const auto n = static_cast<std::size_t> (length);
    runBothAndWait ([this, ir, n] { channels[0].loadIR (ir, n); },
                    [this, ir, n] { channels[1].loadIR (ir, n); });
}

void Convolver<2, float, 0>::unloadImpulse()
{
    takeFlag();
    channels[0].unload();
    channels[1].unload();
    releaseFlag();
}

void Convolver<2, float, 0>::process (float* const* io, std::uint64_t numSamples) noexcept
{
    std::uint64_t done = 0;
    while (done < numSamples)
    {
        // Swap the next run of samples with the I/O buffers: out comes the
        // result of the last block, in goes the input of the current one.
        const auto run = std::min (numSamples - done, ioLength - ioPosition);
        for (int c = 0; c < 2; ++c)
            std::swap_ranges (io[c] + done, io[c] + done + run, ioBuffers[c].data() + ioPosition);

        done += run;
        ioPosition += run;
        if (ioPosition < ioLength)
            break;

        ioPosition = 0;
        if (spinFlag.exchange (1, std::memory_order_acquire) == 0)
        {
            for (int c = 0; c < 2; ++c)
                if (channels[c].loaded)
                    channels[c].processBlock (ioBuffers[c].data());
            releaseFlag();
        }
        // When the flag is held the buffers keep their input: that block
        // comes out unconvolved rather than the audio thread waiting.
    }
}

void Convolver<2, float, 0>::reset() noexcept
{
    ioPosition = 0;
    for (auto& b : ioBuffers)
        std::fill (b.begin(), b.end(), 0.0f);

    takeFlag();
    for (auto& channel : channels)
        for (auto& segment : channel.segments)
            segment->clearRunningState();
    clearing.store (false, std::memory_order_relaxed);
    releaseFlag();
}

void Convolver<2, float, 0>::beginClear() noexcept
{
    ioPosition = 0;
    for (auto& b : ioBuffers)
        std::fill (b.begin(), b.end(), 0.0f); // one block: small
    clearPosition = {};
    clearing.store (true, std::memory_order_relaxed);
}

bool Convolver<2, float, 0>::clearSome (std::size_t maxBytes) noexcept
{
    if (! isClearing())
        return true;
    if (spinFlag.exchange (1, std::memory_order_acquire) != 0)
        return false;

    auto& at = clearPosition;
    std::size_t budget = maxBytes;
    while (at.channel < 2)
    {
        auto& segments = channels[at.channel].segments;
        if (at.segment >= segments.size())
        {
            ++at.channel;
            at.segment = 0;
            continue;
        }
        auto& segment = *segments[at.segment];
        ConvolverDetail::Segment::Range ranges[ConvolverDetail::Segment::maxRunningStateRanges];
        const int count = segment.runningStateRanges (ranges);
        // (A response loaded meanwhile may have shortened a range.)
        if (at.range < count && at.offset >= ranges[at.range].bytes)
        {
            ++at.range;
            at.offset = 0;
            continue;
        }
        if (at.range >= count)
        {
            segment.restartPositions();
            ++at.segment;
            at.range = 0;
            at.offset = 0;
            continue;
        }
        if (budget == 0)
            break;
        const auto& range = ranges[at.range];
        const auto bytes = std::min (budget, range.bytes - at.offset);
        std::memset (static_cast<char*> (range.data) + at.offset, 0, bytes);
        at.offset += bytes;
        budget -= bytes;
        if (at.offset == range.bytes)
        {
            ++at.range;
            at.offset = 0;
        }
    }
    const bool done = at.channel >= 2;
    if (done)
        clearing.store (false, std::memory_order_relaxed);
    releaseFlag();
    return done;
}

void Convolver<2, float, 0>::copyStateFrom (const Convolver& source) noexcept
{
    // The I/O buffers and position come along too: they hold the input
    // gathered since the last block boundary, and without them the two
    // convolvers would cut their blocks at different samples, which makes the
    // copied segment history meaningless.
    ioPosition = source.ioPosition;
    for (int c = 0; c < 2; ++c)
    {
        ioBuffers[c] = source.ioBuffers[c];
        for (std::size_t k = 0; k < channels[c].segments.size(); ++k)
            channels[c].segments[k]->copyRunningStateFrom (*source.channels[c].segments[k]);
    }
}

} // namespace QN
