#pragma once

// Two-channel partitioned convolution with a latency of one block.
//
// The impulse response is cut into five segments whose partition size doubles
// from segment to segment (B, 2B, 8B, 32B and 128B): the head of the response
// is convolved every block with short transforms, the long tail with few long
// transforms whose work is spread over many blocks. Each segment is an
// overlap-add FFT convolution over equal partitions with a frequency-domain
// delay line, fed through an input delay that lines its output up with the
// segments before it. The output is the exact linear convolution, B samples
// late.
//
// Threads: process() runs on the audio thread and only ever *tries* the spin
// flag, once per completed block; when a load, unload or reset holds it, that
// block comes out unconvolved (B samples late) instead of waiting. load_IR
// prepares both channels as one pool task each while its caller waits.

#include "dsp/Fft.h"

#include <atomic>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace QN
{

namespace ConvolverDetail
{
    using Complex = std::complex<float>;

    /** Transform state of one segment: N-sample partitions, 2N-point FFTs. */
    struct PartitionState
    {
        explicit PartitionState (std::size_t partitionSize);

        void loadImpulse (const float* ir, std::size_t n);
        void freeSpectra();
        void clearRunningState() noexcept;

        /** Transforms N input samples into the newest history slot and starts
            the sum of the products of history and partition spectra (the
            rest follows through accumulate, at the latest in inverseStep). */
        void forwardStep (const float* input) noexcept;
        /** Adds the products of up to `count` more partitions to the sum. */
        void accumulate (int count) noexcept;
        /** Turns the summed spectrum into N output samples (overlap-add). */
        void inverseStep (float* output) noexcept;

        void copyRunningStateFrom (const PartitionState& source) noexcept;

        std::size_t N, fftLength, numBins;
        std::size_t stride;              // complex values between two spectra (keeps each one aligned)
        RealFft fft;
        FftArray<Complex> summed;        // numBins
        FftArray<Complex> inverseWork;   // numBins, overwritten by the inverse transform
        FftArray<float> transformInput;  // 2N, second half stays zero
        FftArray<float> transformOutput; // 2N
        FftArray<float> overlap;         // N
        FftArray<Complex> partitions;    // P spectra
        FftArray<Complex> history;       // P spectra
        int P = 0;
        int historyIndex = 0;
        int nextPartition = 0; // partitions [0, nextPartition) are in the sum
    };

    struct Segment
    {
        Segment (std::size_t blockSize, std::size_t partitionSize, std::size_t inputDelay, int budget);

        void process (const float* x, float* accumulator) noexcept;
        void loadPartitions (const float* ir, std::size_t n);
        void clearRunningState() noexcept;

        /** The memory of the running state (history, overlap, sums, buffers, ring and
            delay line), as up to maxRunningStateRanges byte ranges: zeroed, with
            restartPositions, it is a silent segment. */
        struct Range
        {
            void* data;
            std::size_t bytes;
        };
        static constexpr int maxRunningStateRanges = 7;
        int runningStateRanges (Range* ranges) noexcept;
        /** Counters and positions back to the start of a silent segment. */
        void restartPositions() noexcept;
        void copyRunningStateFrom (const Segment& source) noexcept;

        std::size_t B, N, D;
        std::size_t forwardIndex, inverseIndex;
        PartitionState state;
        std::vector<float> ring;     // N samples of input, written B at a time
        std::size_t ringPosition = 0;
        std::vector<float> delayLine; // B + D samples
        std::size_t delayPosition = 0;
        FftArray<float> outputBuffer; // result of the current period
        FftArray<float> workBuffer;   // input of the period being transformed, later its result
        std::vector<float> scratch;   // B
        std::size_t counter = 0;
        int partitionsPerBlock = 1; // products summed on each block between the two transforms
        bool active = false;
        int budget;
    };

    struct Channel
    {
        explicit Channel (std::size_t blockSize);

        void loadIR (const float* ir, std::size_t length);
        void distribute (const float* ir, std::size_t length);
        void unload();
        void processBlock (float* io) noexcept;

        static const std::vector<int>& partitionPlan();

        std::size_t B;
        std::vector<std::unique_ptr<Segment>> segments;
        std::vector<float> accumulator;
        std::size_t irLength = 0;
        bool loaded = false;
    };
}

template <int NumChannels, typename Sample, int Variant>
class Convolver;

/** The board's convolver: two channels, single precision. */
template <>
class Convolver<2, float, 0>
{
public:
    explicit Convolver (std::uint64_t blockSize);
    ~Convolver();

    Convolver (const Convolver&) = delete;
    Convolver& operator= (const Convolver&) = delete;

    /** Prepares the same one-channel response (at the processing rate) for
        both channels. Never call from the audio thread: it allocates and
        waits for the two preparation tasks. */
    void load_IR (const float* ir, std::uint64_t length);

    /** Forgets the response; the convolver passes its input through, B late. */
    void unloadImpulse();

    /** Audio thread: convolves channels[0] and channels[1] in place. */
    void process (float* const* channels, std::uint64_t numSamples) noexcept;

    /** Silences the running state; the loaded response stays. */
    void reset() noexcept;

    /** Audio thread: starts silencing the running state a piece at a time (clearSome), so
        that no single block pays for megabytes of it. The convolver must not process until
        clearSome has answered true. */
    void beginClear() noexcept;
    /** Audio thread: zeroes up to `maxBytes` more of the running state; true once all of it
        is clear (or nothing was being cleared). Only tries the spin flag: while a load holds
        it, nothing is done and false comes back. */
    bool clearSome (std::size_t maxBytes) noexcept;
    bool isClearing() const noexcept { return clearing.load (std::memory_order_relaxed); }

    /** B, which is also the latency in samples. */
    std::uint64_t blockSize() const noexcept { return B; }

    /** Continues from the input history of another convolver of the same
        block size, so that a different response can take over without a
        gap. Both must be owned by the calling thread. */
    void copyStateFrom (const Convolver& source) noexcept;

    /** Length of the loaded response (0 when none). */
    std::uint64_t impulseLength() const noexcept { return channels[0].irLength; }
    bool isLoaded() const noexcept { return channels[0].loaded; }

private:
    void takeFlag() noexcept;
    void releaseFlag() noexcept { spinFlag.store (0, std::memory_order_release); }

    ConvolverDetail::Channel channels[2];
    std::atomic<std::int32_t> spinFlag { 0 };
    std::uint64_t B;
    std::uint64_t ioLength;
    std::vector<float> ioBuffers[2];
    std::uint64_t ioPosition = 0;

    // Where clearSome goes on: channel, segment, range within the segment, byte within it.
    struct ClearPosition
    {
        std::size_t channel = 0, segment = 0;
        int range = 0;
        std::size_t offset = 0;
    } clearPosition;
    std::atomic<bool> clearing { false };
};

} // namespace QN
