/*
 * Checks OleDate::FromParts, which turns calendar parts into a day count with the time as
 * fraction, against known values and against parts that form no valid date.
 */
#include "OleDate.h"

#include <gtest/gtest.h>

using ado::OleDate;

namespace {

// The time is milliseconds over the day's 86400000: 13:45:12.345 is 46800000 + 2700000 + 12000 +
// 345 = 49512345.
TEST(OleDateTest, DaysSince18991230WithTheTimeAsFraction) {
    struct Case {
        int y, m, d, h, n, s, ms;
        double value;
    } cases[] = {
        {1899, 12, 30, 0, 0, 0, 0, 0.0},
        {1899, 12, 31, 12, 0, 0, 0, 1.5},
        // Before the epoch the fraction still counts forward in the day.
        {1899, 12, 29, 6, 0, 0, 0, -1.25},
        {1900, 1, 1, 0, 0, 0, 0, 2.0},
        {2014, 3, 5, 0, 0, 0, 0, 41703.0},
        {2014, 3, 5, 13, 45, 12, 345, 41703.0 + (49512345.0 / 86400000.0)},
        {100, 1, 1, 0, 0, 0, 0, -657434.0},
        {9999, 12, 31, 0, 0, 0, 0, 2958465.0},
    };
    for (const Case& c : cases) {
        // Starts far outside the range of dates, so a result that was never written cannot pass.
        double value = 1e9;
        ASSERT_TRUE(OleDate::FromParts(c.y, c.m, c.d, c.h, c.n, c.s, c.ms, value)) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_DOUBLE_EQ(value, c.value) << c.y << "-" << c.m << "-" << c.d;
    }
}

TEST(OleDateTest, RejectsWhatIsNoDate) {
    double value = 0;
    // Years 99 and 10000 lie just outside the accepted range.
    EXPECT_FALSE(OleDate::FromParts(99, 12, 31, 0, 0, 0, 0, value));
    EXPECT_FALSE(OleDate::FromParts(10000, 1, 1, 0, 0, 0, 0, value));
    // 1900 divides by 100 but not by 400, so it has no 29 February; 2000, below, has one.
    EXPECT_FALSE(OleDate::FromParts(1900, 2, 29, 0, 0, 0, 0, value));
    EXPECT_FALSE(OleDate::FromParts(0, 0, 0, 0, 0, 0, 0, value));
    EXPECT_FALSE(OleDate::FromParts(2014, 3, 5, 24, 0, 0, 0, value));
    EXPECT_TRUE(OleDate::FromParts(2000, 2, 29, 23, 59, 59, 999, value));
}

}  // namespace
