// The value formatters against worked examples.
#include "QNModules/core/Decorators.h"

#include <gtest/gtest.h>

#include <limits>

using namespace QN::Decorators;

// Checks the four text formatters against exact strings, including where the unit changes and what
// NaN gives. No state is shared, so each line stands alone.
TEST (Decorators, Decibels)
{
    EXPECT_EQ (decibelText (6.0f), "+6.0 dB");
    EXPECT_EQ (decibelText (-12.0f), "-12.0 dB");
    EXPECT_EQ (decibelText (0.0f), "0.0 dB");
    EXPECT_EQ (decibelText (std::numeric_limits<float>::quiet_NaN()), "0.0 dB");
    // The sign follows the value before rounding: 0.04 shows as +0.0, while an exact zero has no
    // plus.
    EXPECT_EQ (decibelText (0.04f), "+0.0 dB");
}

TEST (Decorators, Frequency)
{
    EXPECT_EQ (frequencyText (1000.0f), "1.0 kHz");
    // Whole hertz are cut, not rounded, so 999.9 never reads as 1000 Hz.
    EXPECT_EQ (frequencyText (999.9f), "999 Hz");
    EXPECT_EQ (frequencyText (1.0f), "1 Hz");
    EXPECT_EQ (frequencyText (0.5f), "0.5 Hz");
    EXPECT_EQ (frequencyText (12500.0f), "12.5 kHz");
    EXPECT_EQ (frequencyText (std::numeric_limits<float>::quiet_NaN()), "0 Hz");
}

TEST (Decorators, Time)
{
    EXPECT_EQ (timeText (2500.0f), "2.5 s");
    EXPECT_EQ (timeText (999.9f), "999 ms");
    EXPECT_EQ (timeText (1.0f), "1 ms");
    EXPECT_EQ (timeText (0.5f), "0.5 ms");
    EXPECT_EQ (timeText (0.05f), "0.05 ms");
    // Two decimals are the limit: 0.05 survives, but 0.005 drops to a bare 0.
    EXPECT_EQ (timeText (0.005f), "0 ms");
    EXPECT_EQ (timeText (-3.0f), "0 ms");
    EXPECT_EQ (timeText (std::numeric_limits<float>::quiet_NaN()), "0 ms");
}

TEST (Decorators, Pan)
{
    EXPECT_EQ (panText (-0.5f), "0.5 L");
    EXPECT_EQ (panText (0.25f), "0.25 R");
    EXPECT_EQ (panText (0.0f), "C");
    EXPECT_EQ (panText (std::numeric_limits<float>::quiet_NaN()), "C");
}
