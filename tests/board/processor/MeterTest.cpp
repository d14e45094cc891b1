// Peak and reduction meters: held values, magnitudes, and resets that land at the next push.
#include "board/Meter.h"

#include <gtest/gtest.h>

namespace QN::Test
{
TEST (Meter, HoldsThePeakMagnitudeUntilTheNextPushAfterAReset)
{
    Meter m;
    EXPECT_EQ (m.getLevel(), 0.0f);
    m.push (-0.5f);
    m.push (0.25f);
    EXPECT_EQ (m.getLevel(), 0.5f);

    m.requestReset();
    EXPECT_EQ (m.getLevel(), 0.5f) << "the reader's reset lands at the next push";
    m.push (0.125f);
    EXPECT_EQ (m.getLevel(), 0.125f);

    m.pushStereo (0.5f, -0.1f);
    EXPECT_FLOAT_EQ (m.getLevel(), 0.2f);
}

TEST (Meter, ReductionMeterHoldsTheLowestGainAndRestsAtOne)
{
    ReductionMeter m;
    EXPECT_EQ (m.getLevel(), 1.0f);
    m.push (0.7f);
    m.push (0.9f);
    EXPECT_EQ (m.getLevel(), 0.7f);
    m.requestReset();
    m.push (0.95f);
    EXPECT_EQ (m.getLevel(), 0.95f);
    m.pushStereo (0.6f, 0.8f);
    EXPECT_EQ (m.getLevel(), 0.6f);
}
} // namespace QN::Test
