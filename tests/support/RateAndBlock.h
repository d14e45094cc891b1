#pragma once
// One row of the sample rate × block size tables that the DSP and board tests run over.
#include <cstddef>
#include <ostream>

namespace QN::Test
{
struct RateAndBlock
{
    double rate;
    std::size_t block;
};

/** How gtest (and so CTest's test names) shows a row. */
inline void PrintTo (const RateAndBlock& c, std::ostream* os) { *os << c.rate << " Hz, blocks of " << c.block; }
} // namespace QN::Test
