/*
 * Checks a time of day held as milliseconds since midnight, with -1 for no time. Values come from
 * OLE dates, from text read by a pattern, or from arithmetic that wraps at midnight and reports
 * the days carried or borrowed. Formatting and parsing share one pattern language, so their tables
 * cover many of the same patterns.
 */
#include "XTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Milliseconds in an hour, a minute and a second, so the tables can spell out times as sums.
constexpr int H = XTime::kMsPerHour;
constexpr int N = XTime::kMsPerMinute;
constexpr int S = XTime::kMsPerSecond;

TEST(XTimeTest, OleDates)
{
    // The fraction is the time: 0.25 of a day is 6 hours, and -1.25 gives the same, as its
    // fraction counts without the sign. Exactly 0.0 means no time, whereas 1.0 is midnight. A
    // value just below a whole day stops at the last millisecond instead of rounding up to 24:00.
    struct Case { double ole; int ms; } cases[] = {
        {0.0, -1}, {45296.5, 12 * H}, {0.25, 6 * H}, {1.0, 0}, {-1.25, 6 * H},
        {std::nextafter(1.0, 0.0), XTime::kMsPerDay - 1}, {45296.99999999999, XTime::kMsPerDay - 1}, {std::nan(""), -1}, {INFINITY, -1},
        // 12:34:56.789 is no exact binary fraction of a day: it rounds, never cuts.
        {45296.0 + (12 * H + 34 * N + 56 * S + 789) / double(XTime::kMsPerDay), 12 * H + 34 * N + 56 * S + 789},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XTime(c.ole).ms, c.ms) << c.ole;
}

TEST(XTimeTest, Format)
{
    // The hour drops its leading zero where a colon follows: 9 hours gives "9:05:07", but "0905"
    // and "09" without one. Runs of a marker letter with the wrong length are copied as they
    // stand. On the 12-hour clock hour 0 is written as 12.
    struct Case { int ms; const char* pattern; const char* expected; } cases[] = {
        {9 * H + 5 * N + 7 * S, "HH:NN:SS", "9:05:07"},
        {9 * H + 5 * N, "HHNN", "0905"},
        {9 * H, "HH", "09"},
        {5 * N, "HH:NN:SS AA", "12:05:00 AM"},
        {12 * H, "HH:NN AA", "12:00 PM"},
        {13 * H + 1 * N, "HH:NN AA", "1:01 PM"},
        {23 * H + 59 * N, "HH:NN:SS AA", "11:59:00 PM"},
        {14 * H + 30 * N, "hh:nn:ss", "14:30:00"},
        // Only the upper-case marker switches to the 12-hour clock.
        {14 * H, "HH aa", "14 PM"},
        {20 * N + 34 * S + 567, "HH:NN:SS.LLL", "0:20:34.567"},
        {7, "LLL", "007"},
        {9 * H, "H HHH N NNN S SSS L LL LLLL A AAA", "H HHH N NNN S SSS L LL LLLL A AAA"},
        {9 * H, "at HH", "at 09"},
        {-1, "HH:NN", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(XTime(c.ms).Format(c.pattern), c.expected) << c.pattern;
    EXPECT_STREQ(XTime(9 * H).Format(XString("HH:NN")), "9:00");
}

TEST(XTimeTest, Parse)
{
    // With AA, 12 AM becomes hour 0, 1 PM becomes 13 and 12 PM stays 12; a missing or cut-off
    // marker is refused. Text may end early, and the parts not reached count as zero, but a
    // pattern without hours fails.
    struct Case { const char* pattern; const char* text; int ms; } cases[] = {
        {"HH:NN:SS AA", "12:05:00 AM", 5 * N},
        {"HH:NN:SS AA", "12:00:00 PM", 12 * H},
        {"HH:NN:SS AA", "1:30:00 pm", 13 * H + 30 * N},
        {"HH:NN:SS AA", "11:59:59 PM", 23 * H + 59 * N + 59 * S},
        {"HH:NN AA", "14:05", -1},
        {"HH:NN AA", "02:05 P", -1},
        {"HH:NN:SS", "9:05:07", 9 * H + 5 * N + 7 * S},
        {"hh:nn:ss", "14:30:00", 14 * H + 30 * N},
        {"HHNN", "0905", 9 * H + 5 * N},
        {"HH:NN:SS.LLL", "14:30:15.250", 14 * H + 30 * N + 15 * S + 250},
        {"HH:NN:SS.LLL", "14:30", 14 * H + 30 * N},
        {"HH:NN", "7", 7 * H},
        {"NN:SS", "05:07", -1},
        {"HH:NN", "xx:30", -1},
        {"HH:NN", "", -1},
        {"", "12:00", -1},
        // Digits past what fits in a day's worth of int are refused, not wrapped.
        {"HHHHHHHHHHHHHHHHHHHHHHHH", "999999999999999999999999", -1},
    };
    for (const Case& c : cases) {
        // Starts from a valid time, so a refusal has to overwrite it with -1 and cannot pass by
        // leaving it alone.
        XTime t(42);
        EXPECT_EQ(XTime::Parse(&t, c.pattern, c.text), c.ms != -1) << c.pattern << " / " << c.text;
        EXPECT_EQ(t.ms, c.ms) << c.pattern << " / " << c.text;
    }
    XTime t(42);
    EXPECT_FALSE(XTime::Parse(&t, "HH:NN", nullptr));
    EXPECT_EQ(t.ms, -1);
}

TEST(XTimeTest, AddCarryAndSubtractBorrow)
{
    // The second operand receives the result. 49 + 23 hours is 72, so 0 remains and 3 days are
    // carried. Subtraction takes p from q: 1 - 26 is -25 hours, which is 23:00 after borrowing 2
    // days. A missing time counts as zero.
    struct Case { bool add; int p, q, expectedQ, expectedDays; } cases[] = {
        {true, 12 * H, 12 * H, 0, 1},
        {true, 1 * H, 2 * H, 3 * H, 0},
        {true, 25 * H, 1 * H, 2 * H, 1},
        {true, 49 * H, 23 * H, 0, 3},
        {true, -1, 5 * H, 5 * H, 0},
        {true, 1 * H, -1, 1 * H, 0},
        {false, 2 * H, 1 * H, 23 * H, 1},
        {false, 0, 12 * H, 12 * H, 0},
        {false, 1 * H, -1, 23 * H, 1},
        {false, 26 * H, 1 * H, 23 * H, 2},
        {false, -1, 5 * H, 5 * H, 0},
    };
    for (const Case& c : cases) {
        XTime q(c.q);
        // An impossible start value shows that the day count is written even when it is 0.
        int days = -7;
        if (c.add)
            XTime::AddCarry(XTime(c.p), q, &days);
        else
            XTime::SubtractBorrow(XTime(c.p), q, &days);
        EXPECT_EQ(q.ms, c.expectedQ) << (c.add ? "add " : "subtract ") << c.p << " / " << c.q;
        EXPECT_EQ(days, c.expectedDays) << (c.add ? "add " : "subtract ") << c.p << " / " << c.q;
    }
    // The operator takes its right side from its left, the reverse of SubtractBorrow's argument
    // order, and drops the borrowed day.
    EXPECT_EQ((XTime(1 * H) - XTime(2 * H)).ms, 23 * H);
    EXPECT_EQ((XTime(5 * H) - XTime(2 * H)).ms, 3 * H);
    EXPECT_TRUE(XTime(5) == XTime(5));
    EXPECT_TRUE(XTime(5) != XTime());
}

} // namespace
