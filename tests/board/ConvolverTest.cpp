/*
 * Checks a two-channel convolver that works in place and answers one block of B samples late.
 * Seeded signals are copied, the copies are overwritten block by block, and the untouched
 * originals then give the expected output: a plain convolution sum, a bare delay or silence. Where
 * a response is loaded, that happens before audio runs, except in the last test, where a second
 * thread swaps responses during processing. Each test builds its own convolvers, so the tests
 * share no state and may run in any order.
 */
#include "board/dsp/Convolver.h"
#include "resources/impulses/Impulses.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
using Conv = QN::Convolver<2, float, 0>;
using Signal = std::vector<float>;

// Independent reference: plain linear convolution, in double, skipping zero
// input samples so that sparse inputs stay cheap with long responses.
std::vector<double> directConvolution (const Signal& x, const Signal& h, std::size_t outLength)
{
    std::vector<double> y (outLength, 0.0);
    for (std::size_t i = 0; i < x.size() && i < outLength; ++i)
    {
        if (x[i] == 0.0f)
            continue;
        // The response is cut where the output ends: with outLength 10 and i = 8, two taps at most
        // are added. The subtraction can't wrap, because the loop stops at outLength.
        const auto n = std::min (h.size(), outLength - i);
        for (std::size_t k = 0; k < n; ++k)
            y[i + k] += static_cast<double> (x[i]) * h[k];
    }
    return y;
}

// Runs both channels through the convolver in host blocks of random sizes.
void processInRandomBlocks (Conv& conv, Signal& left, Signal& right, unsigned seed, std::size_t maxBlock)
{
    std::mt19937 rng (seed);
    std::uniform_int_distribution<std::size_t> size (1, maxBlock);
    std::size_t done = 0;
    while (done < left.size())
    {
        // The final block is trimmed to what is left: 264 samples and draws of 200 and 150 give
        // calls of 200 and 64. Only left is measured, so right must be at least as long.
        const auto n = std::min (size (rng), left.size() - done);
        float* channels[] = { left.data() + done, right.data() + done };
        conv.process (channels, n);
        done += n;
    }
}

Signal noise (std::size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::normal_distribution<float> d (0.0f, 0.5f);
    Signal s (n);
    for (auto& v : s)
        v = d (rng);
    return s;
}

// A burst of noise followed by isolated impulses: every partition of every
// segment sees input, while the reference stays cheap for long responses.
Signal sparseInput (std::size_t n, unsigned seed)
{
    Signal s (n, 0.0f);
    auto burst = noise (std::min<std::size_t> (n, 300), seed);
    std::copy (burst.begin(), burst.end(), s.begin());
    std::mt19937 rng (seed + 1);
    std::uniform_real_distribution<float> amp (-1.0f, 1.0f);
    // Gaps run from 677 to 1316 samples, redrawn at each step. For the built-in reverb at B = 64
    // the input is 156936 samples long, yet only about 460 of them are non-zero and cost a pass
    // over the response. With n up to 300 the loop adds nothing.
    for (std::size_t i = 300; i < n; i += 677 + rng() % 640)
        s[i] = amp (rng);
    return s;
}

void expectDelayedConvolution (const Signal& out, const Signal& in, const Signal& h, std::size_t latency, const char* what)
{
    // Delaying the input delays its convolution equally, so the latency is applied here and the
    // sum needs no offset. With a latency of 64, in[0] lands at index 64 and the 64 samples before
    // it stay zero.
    Signal delayed (out.size(), 0.0f);
    for (std::size_t i = 0; i + latency < out.size() && i < in.size(); ++i)
        delayed[i + latency] = in[i];
    const auto ref = directConvolution (delayed, h, out.size());

    double peak = 1e-9, worst = 0.0;
    std::size_t worstAt = 0;
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        peak = std::max (peak, std::abs (ref[i]));
        const auto err = std::abs (out[i] - ref[i]);
        if (err > worst)
        {
            worst = err;
            worstAt = i;
        }
    }
    // Single-precision rounding grows with the overall level, so the bound follows the loudest
    // reference sample instead of each sample's own value. The fixed 1e-6 keeps a usable bound
    // when the reference is all zero, as for an empty response.
    EXPECT_LT (worst, 2e-5 * peak + 1e-6) << what << ": worst error at sample " << worstAt
                                           << " (ref " << ref[worstAt] << ", got " << out[worstAt] << ")";
}

struct ConvolutionCase
{
    // Also the delay in samples that the expected output is given.
    std::size_t blockSize;
    std::size_t irLength; // in samples; SIZE_MAX = the built-in reverb
    // Upper end of the random draw; 1 hands over the signal one sample at a time.
    std::size_t maxHostBlock;
};

void PrintTo (const ConvolutionCase& c, std::ostream* os)
{
    *os << "B " << c.blockSize << ", response " << (c.irLength == SIZE_MAX ? std::string ("reverb") : std::to_string (c.irLength))
        << ", host blocks up to " << c.maxHostBlock;
}

class ConvolverMatchesDirectConvolution : public testing::TestWithParam<ConvolutionCase>
{
};

TEST_P (ConvolverMatchesDirectConvolution, AtRandomHostBlockSizes)
{
    const auto param = GetParam();
    const auto B = param.blockSize;
    Signal h = param.irLength == SIZE_MAX
                   ? Signal (QN::Impulses::reverb, QN::Impulses::reverb + QN::Impulses::reverbLength)
                   : noise (param.irLength, 7u + static_cast<unsigned> (param.irLength));

    // Long enough for the last partition's output to come out completely.
    const auto length = h.size() + 2 * 128 * B + 3 * B;
    // Dense noise costs one response pass per input sample, so it is kept for short responses: at
    // B = 64 up to 256 taps, about 4.3 million products. The 241-tap case at B = 16 exceeds 64
    // taps and gets the sparse input.
    const bool dense = h.size() <= 4 * B;
    // The channels get different seeds, so swapped or mixed channels can't match their references.
    const Signal inL = dense ? noise (length, 11) : sparseInput (length, 11);
    const Signal inR = dense ? noise (length, 12) : sparseInput (length, 12);

    Conv conv (B);
    conv.load_IR (h.data(), h.size());
    auto outL = inL, outR = inR;
    processInRandomBlocks (conv, outL, outR, 99u + static_cast<unsigned> (B), param.maxHostBlock);

    expectDelayedConvolution (outL, inL, h, B, "left");
    expectDelayedConvolution (outR, inR, h, B, "right");
}

// Lengths such as 340 * 64 and 340 * 64 + 1 sit on either side of a block edge: the extra sample
// needs a 341st block of response. Host blocks range from a single sample to many times B, so
// calls both split and span internal blocks.
INSTANTIATE_TEST_SUITE_P (
    LengthsAndBlockSizes, ConvolverMatchesDirectConvolution,
    testing::Values (
        ConvolutionCase { 64, 0, 200 }, ConvolutionCase { 64, 1, 1 }, ConvolutionCase { 64, 64, 1024 },
        ConvolutionCase { 64, 256, 100 }, ConvolutionCase { 64, 340 * 64, 1024 },
        ConvolutionCase { 64, 340 * 64 + 1, 333 }, ConvolutionCase { 64, 5 * 128 * 64 + 17, 1024 },
        ConvolutionCase { 64, SIZE_MAX, 512 },
        ConvolutionCase { 16, 1, 7 }, ConvolutionCase { 16, 16, 16 }, ConvolutionCase { 16, 241, 61 },
        ConvolutionCase { 16, 340 * 16, 17 }, ConvolutionCase { 16, 340 * 16 + 1, 1024 },
        ConvolutionCase { 16, 3 * 128 * 16, 5 }));

TEST (Convolver, PassesInputThroughDelayedByOneBlockBeforeAnyLoad)
{
    for (std::size_t B : { 16u, 64u })
    {
        Conv conv (B);
        const auto in = noise (3000, 5);
        auto l = in, r = in;
        processInRandomBlocks (conv, l, r, 3, 100);
        for (std::size_t i = 0; i < in.size(); ++i)
        {
            // Compared for exact equality: without a response the samples may only be moved, so
            // any arithmetic that rounds them would fail here.
            const float expected = i < B ? 0.0f : in[i - B];
            ASSERT_EQ (l[i], expected) << "B " << B << " sample " << i;
            ASSERT_EQ (r[i], expected);
        }
        EXPECT_EQ (conv.blockSize(), B);
    }
}

TEST (Convolver, SingleImpulseResponsesDelayTheInput)
{
    for (std::size_t at : { 0u, 5000u })
    {
        // For at = 5000 the single tap lies in block 78 of the response at offset 8 (78 * 64 =
        // 4992). The first input sample must therefore appear at output 5064, which tests that a
        // far partition is placed to the exact sample.
        Signal h (at + 1, 0.0f);
        h[at] = 1.0f;
        Conv conv (64);
        conv.load_IR (h.data(), h.size());
        const auto in = noise (at + 4000, 9);
        auto l = in, r = in;
        processInRandomBlocks (conv, l, r, 1, 300);
        for (std::size_t i = 0; i < in.size(); ++i)
        {
            const float expected = i < 64 + at ? 0.0f : in[i - 64 - at];
            ASSERT_NEAR (l[i], expected, 1e-5f) << "impulse at " << at << ", sample " << i;
            ASSERT_NEAR (r[i], expected, 1e-5f);
        }
    }
}

TEST (Convolver, EmptyLoadGivesSilenceAfterTheNextBlock)
{
    Conv conv (64);
    // A load of length zero is still a load: the output must be silent, whereas a convolver with
    // nothing loaded passes its input through. The null pointer has to be accepted along with the
    // zero length.
    conv.load_IR (nullptr, 0);
    auto l = noise (1000, 1), r = noise (1000, 2);
    processInRandomBlocks (conv, l, r, 4, 50);
    for (std::size_t i = 64; i < l.size(); ++i)
        ASSERT_EQ (l[i], 0.0f) << i;
}

TEST (Convolver, UnloadReturnsToDelayedPassThrough)
{
    const auto h = noise (5000, 3);
    Conv conv (64);
    conv.load_IR (h.data(), h.size());
    auto l = noise (20000, 4), r = l;
    processInRandomBlocks (conv, l, r, 5, 256);

    // No audio runs between the unload and the reset, so the next block starts in pass-through
    // with the 20000 earlier samples gone. The check below starts after one block and is exact,
    // which leaves no room for a remainder of the old response.
    conv.unloadImpulse();
    conv.reset();
    EXPECT_FALSE (conv.isLoaded());
    const auto in = noise (2000, 6);
    auto l2 = in, r2 = in;
    processInRandomBlocks (conv, l2, r2, 6, 256);
    for (std::size_t i = 64; i < in.size(); ++i)
        ASSERT_EQ (l2[i], in[i - 64]) << i;
}

// After reset every segment is silent: no part of the old input comes back,
// and what follows is exactly what a fresh convolver would give.
TEST (Convolver, ResetLeavesEverySegmentSilent)
{
    for (std::size_t B : { 16u, 64u })
    {
        const auto h = noise (400 * B, 8);
        Conv used (B), fresh (B);
        used.load_IR (h.data(), h.size());
        fresh.load_IR (h.data(), h.size());

        // The extra 5 samples end the run inside a block (4805 = 300 * 16 + 5). The reset must
        // thus rewind the position within the block as well as clear the history, or the two
        // outputs would be shifted against each other.
        auto l = noise (300 * B + 5, 1), r = noise (300 * B + 5, 2);
        processInRandomBlocks (used, l, r, 7, 3 * B);
        used.reset();

        const auto in = sparseInput (h.size() + 300 * B, 21);
        auto a = in, a2 = in, b = in, b2 = in;
        // The two convolvers get different block sequences, so this also requires that the output
        // doesn't depend on how the host cuts the signal.
        processInRandomBlocks (used, a, a2, 8, 500);
        processInRandomBlocks (fresh, b, b2, 9, 77);
        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_NEAR (a[i], b[i], 1e-4f) << "B " << B << " sample " << i;
    }
}

// A convolver that takes over the input history of another (the cabinet's
// switch) continues exactly as if it had received the same input itself,
// even when the hand-over falls between two block boundaries.
TEST (Convolver, CopyStateFromContinuesTheSourceHistory)
{
    const std::size_t B = 16;
    const auto h1 = noise (241, 1), h2 = noise (241, 2);
    Conv source (B), target (B);
    source.load_IR (h1.data(), h1.size());
    target.load_IR (h2.data(), h2.size());

    const auto in = noise (6000, 3);
    auto l = in, r = in;
    // This gives 1007 samples, or 62 full blocks and 15 samples of the next, so the partly filled
    // input block must be handed over too.
    const std::size_t split = 1000 * B / 16 + 7; // not on a block boundary
    float* first[] = { l.data(), r.data() };
    source.process (first, split);
    // Only the running state moves across: the target goes on with its own response h2, as the
    // reference below demands.
    target.copyStateFrom (source);

    Signal tail (in.begin() + static_cast<std::ptrdiff_t> (split), in.end());
    auto tl = tail, tr = tail;
    float* rest[] = { tl.data(), tr.data() };
    target.process (rest, tail.size());

    Signal delayed (in.size(), 0.0f);
    std::copy (in.begin(), in.end() - static_cast<std::ptrdiff_t> (B), delayed.begin() + static_cast<std::ptrdiff_t> (B));
    // The reference covers the whole input, since outputs after the split still depend on samples
    // the source received before it. Output i of the tail is compared with ref[split + i], so
    // tl[128] meets ref[1135].
    const auto ref = directConvolution (delayed, h2, in.size());
    // The first blocks after the hand-over still carry the source's pending
    // results; from the longest period on, only the new response is heard.
    for (std::size_t i = 8 * B; i < tail.size(); ++i)
        ASSERT_NEAR (tl[i], ref[split + i], 1e-4) << i;
}

TEST (Convolver, AudioPathDoesNotAllocate)
{
    Conv conv (64);
    Conv other (64);
    conv.load_IR (QN::Impulses::reverb, QN::Impulses::reverbLength);
    // The second response is far shorter, so copying state between convolvers of unequal length is
    // covered as well.
    other.load_IR (QN::Impulses::reverb, 1000);
    auto l = noise (60000, 1), r = noise (60000, 2);

    // Counting starts only now, because loading and building the noise vectors allocate. The
    // second pass reuses the first one's output as input; only the allocation count matters.
    QN::Test::AllocationCounter::Scope counting;
    processInRandomBlocks (conv, l, r, 3, 1024);
    conv.reset();
    other.copyStateFrom (conv);
    processInRandomBlocks (conv, l, r, 4, 64);
    EXPECT_EQ (counting.allocations(), 0u);
}

// Loads and unloads from another thread while audio runs: every block is
// either fully convolved with one whole response or passed through, never a
// mix of two responses, and both channels always agree.
TEST (Convolver, LoadAndUnloadWhileAudioRunsNeverTearABlock)
{
    const std::size_t B = 64;
    const float one = 1.0f, two = 2.0f;
    Conv conv (B);
    conv.load_IR (&one, 1);

    std::atomic<bool> running { true };
    std::thread loader ([&] {
        for (int i = 0; i < 200; ++i)
        {
            // The pattern repeats every six steps: two, one, unload, one, two, unload. Both kinds
            // of load thus occur before and after an unload.
            if (i % 3 == 2)
                conv.unloadImpulse();
            else
                conv.load_IR (i % 2 == 0 ? &two : &one, 1);
        }
        running = false;
    });

    Signal l (B), r (B);
    std::size_t blocks = 0;
    // At least 100 blocks are processed even if the loader finishes first.
    while (running || blocks < 100)
    {
        std::fill (l.begin(), l.end(), 1.0f);
        std::fill (r.begin(), r.end(), 1.0f);
        float* ch[] = { l.data(), r.data() };
        // Exactly B samples per call keep each buffer equal to one internal block. A buffer
        // spanning two blocks could rightly hold two levels.
        conv.process (ch, B);
        // The first block is skipped because it holds the silence of the latency.
        if (++blocks > 1)
        {
            const float first = l[0];
            // With an input of ones, pass-through and the response `one` both give 1 and `two`
            // gives 2; a value between them would mean a mix.
            ASSERT_TRUE (std::abs (first - 1.0f) < 1e-5f || std::abs (first - 2.0f) < 1e-5f) << first;
            for (std::size_t i = 0; i < B; ++i)
            {
                ASSERT_NEAR (l[i], first, 1e-5f) << "torn block " << blocks;
                ASSERT_NEAR (r[i], first, 1e-5f);
            }
        }
    }
    loader.join();
}
} // namespace
