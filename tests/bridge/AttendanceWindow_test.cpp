/*
 * Checks how NextAttendanceWindow cuts a school year into date windows. Walk calls it repeatedly
 * with one cursor, which the function moves on, until it reports the last window. The fixture
 * holds the clock at 20 September 2024, 10:00, because the current day limits the windows as well
 * as the given end date.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AttendanceWindow.h"
#include "TestDates.h"
#include "XClock.h"

namespace {

class AttendanceWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { XClock::SetFixed(XDateTime(Ymd(2024, 9, 20), XTime(10 * XTime::kMsPerHour))); }
    // The fixed time is static state of XClock and would leak into later tests if it were not put
    // back.
    void TearDown() override { XClock::UseSystem(); }
};

struct Window {
    XDate from;
    XDate to;
    bool last;
};

std::vector<Window> Walk(XDate start, XDate end, bool extendEnd)
{
    std::vector<Window> windows;
    // An unset cursor makes the first window begin at start; later calls go on from where the
    // cursor was left.
    XDate cursor;
    // Bounds the loop, so a missing last window fails the size checks instead of hanging the test.
    constexpr int kGuard = 100;
    for (int i = 0; i < kGuard; ++i) {
        Window w;
        w.last = NextAttendanceWindow(cursor, w.from, w.to, start, end, extendEnd);
        windows.push_back(w);
        if (w.last)
            break;
    }
    return windows;
}

TEST_F(AttendanceWindowTest, WeeksFromStartToTodaySharingBoundaries)
{
    for (const bool extendEnd : {false, true}) {
        const auto windows = Walk(Ymd(2024, 9, 1), Ymd(2025, 6, 30), extendEnd);
        ASSERT_EQ(windows.size(), 4u);
        // Each window begins on the day the one before it ended, six days on. The fourth would
        // reach the 25th but is cut at today, the 20th, or at the 21st when extendEnd adds a day.
        const int days[][2] = {{1, 7}, {7, 13}, {13, 19}, {19, extendEnd ? 21 : 20}};
        for (size_t i = 0; i < windows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(windows[i].from, Ymd(2024, 9, days[i][0]));
            EXPECT_EQ(windows[i].to, Ymd(2024, 9, days[i][1]));
            EXPECT_EQ(windows[i].last, i == 3);
        }
    }
}

TEST_F(AttendanceWindowTest, EndBeforeTodayLimitsTheLastWindow)
{
    const auto windows = Walk(Ymd(2024, 9, 1), Ymd(2024, 9, 10), false);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1].from, Ymd(2024, 9, 7));
    EXPECT_EQ(windows[1].to, Ymd(2024, 9, 10));
}

// Day 0 means "everything up to today": one window without a lower bound. An
// unset start (a bad calendar row) must do the same, not walk from 1600.
TEST_F(AttendanceWindowTest, DayZeroOrUnsetStartGivesOneOpenWindow)
{
    for (const XDate start : {XDate(0), XDate()}) {
        const auto windows = Walk(start, Ymd(2025, 6, 30), true);
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0].from.day, XDate::kUnset);
        EXPECT_EQ(windows[0].to, Ymd(2024, 9, 21));
        EXPECT_TRUE(windows[0].last);
    }
}

TEST_F(AttendanceWindowTest, CursorPastTheLimitStartsAtTheLimit)
{
    // 5 October lies after today, so the window shrinks to the single day 20 September and the
    // cursor is pulled back to it.
    XDate cursor = Ymd(2024, 10, 5);
    XDate from, to;
    EXPECT_TRUE(NextAttendanceWindow(cursor, from, to, Ymd(2024, 9, 1), Ymd(2025, 6, 30), false));
    EXPECT_EQ(from, Ymd(2024, 9, 20));
    EXPECT_EQ(to, Ymd(2024, 9, 20));
    EXPECT_EQ(cursor, to);
}

} // namespace
