/*
 * Merges further terms into one range and checks that its ends widen when needed, its count grows
 * and its key stays.
 */
#include "TermRange.h"

#include <gtest/gtest.h>

namespace {

TEST(TermRangeTest, MergeWidensTheRangeAndCountsEveryTerm)
{
    TermRange range("T1", XDate(1000), XDate(1100));
    EXPECT_EQ(range.count, 1);

    range.Merge(XDate(1010), XDate(1090));  // inside: only the count grows
    EXPECT_EQ(range.firstStart.day, 1000);
    EXPECT_EQ(range.lastEnd.day, 1100);
    EXPECT_EQ(range.count, 2);

    // Starts before 1000 and ends after 1100, so both ends move in one call.
    range.Merge(XDate(900), XDate(1200));
    EXPECT_EQ(range.firstStart.day, 900);
    EXPECT_EQ(range.lastEnd.day, 1200);
    EXPECT_EQ(range.count, 3);
    EXPECT_EQ(std::string(range.key), "T1");
}

}  // namespace
