/*
 * Checks that a pinned time replaces the system clock until UseSystem is called, and that the tick
 * count does not decrease between two reads.
 */
#include "XClock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

TEST(XClockTest, FixedValueUntilTheSystemClockIsRestored)
{
    XDate day;
    day.SetYMD(2026, 3, 14);
    XClock::SetFixed(XDateTime(day, XTime(1234)));
    EXPECT_EQ(XClock::Now().date, day);
    EXPECT_EQ(XClock::Now().time.ms, 1234);

    XClock::UseSystem();
    const XDateTime now = XClock::Now();
    // Read after Now(), so today may be one day ahead of now.date but not behind it, which is why
    // the difference must be 0 or 1.
    const time_t seconds = time(nullptr);
    tm local{};
    localtime_r(&seconds, &local);
    XDate today;
    today.SetYMD(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // Tolerate the run crossing midnight between the two reads.
    EXPECT_LE(today - now.date, 1);
    EXPECT_GE(today - now.date, 0);
    EXPECT_GE(now.time.ms, 0);
    EXPECT_LT(now.time.ms, XTime::kMsPerDay);
}

TEST(XClockTest, TickCountNeverGoesBack)
{
    const std::uint64_t first = XGetTickCount();
    const std::uint64_t second = XGetTickCount();
    EXPECT_GE(second, first);
}

} // namespace
