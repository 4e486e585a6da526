/*
 * Checks a date and time of day held as two separate parts, a day number and milliseconds since
 * midnight, where -1 marks either part as unset. Arithmetic carries between the parts, while
 * parsing and ordering must cope with one of them missing. Formatting and parsing share one
 * pattern language in which M is the month and N the minute. Expected times are built from the H,
 * N and S constants, and day 154867 is 2024-01-05 throughout.
 */
#include "XDateTime.h"

#include <gtest/gtest.h>

#include "TestDates.h"
#include "XClock.h"

namespace {

constexpr int H = XTime::kMsPerHour;
constexpr int N = XTime::kMsPerMinute;
constexpr int S = XTime::kMsPerSecond;

TEST(XDateTimeTest, OleDates)
{
    // Zero means no value here, although as an OLE date it would name a real day.
    EXPECT_TRUE(XDateTime(0.0).IsUnset());
    // The whole part counts days from 1899-12-30, which is day 109571, so 109571 + 45296 = 154867;
    // the fraction .5 is half a day, or 12 hours.
    const XDateTime noon(45296.5);
    EXPECT_EQ(noon.date.day, 154867);
    EXPECT_EQ(noon.time.ms, 12 * H);
    EXPECT_TRUE(XDateTime().IsUnset());
    EXPECT_FALSE(XDateTime(Ymd(2024, 1, 5)).IsUnset());
    // A value with only a date is not unset, yet its time stays -1 rather than midnight.
    EXPECT_EQ(XDateTime(Ymd(2024, 1, 5)).time.ms, -1);
}

TEST(XDateTimeTest, AddAndSubtractCarryAcrossMidnight)
{
    // Years and months are applied before the time carries over. January 31 at 23:00 plus one
    // month is "February 31", which runs on to March 2; the 90 minutes then pass midnight and give
    // March 3 at 00:30. Several days can carry at once: 23:00 plus 49 hours is 72 hours, three
    // days on.
    struct Case { XDateTime start; bool add; XDateTimeSpan span; XDateTime expected; } cases[] = {
        {{Ymd(2024, 1, 5), 12 * H}, true, {.hours = 12}, {Ymd(2024, 1, 6), 0}},
        {{Ymd(2024, 1, 5), 1 * H}, false, {.hours = 2}, {Ymd(2024, 1, 4), 23 * H}},
        {{Ymd(2024, 1, 31), 23 * H}, true, {.months = 1, .minutes = 90}, {Ymd(2024, 3, 3), 30 * N}},
        {{Ymd(2024, 12, 31), 23 * H}, true, {.hours = 49, .milliseconds = 1}, {Ymd(2025, 1, 3), 1}},
        {{Ymd(2024, 3, 1), 0}, false, {.milliseconds = 1}, {Ymd(2024, 2, 29), XTime::kMsPerDay - 1}},
        {{Ymd(2024, 1, 1), 10 * H}, false, {.years = 1, .hours = 72}, {Ymd(2022, 12, 29), 10 * H}},
        // Unset parts count as day 0 and 0 ms, as the staging read-back expects.
        {XDateTime(), true, {.hours = 12}, {XDate(0), 12 * H}},
        {{Ymd(2024, 1, 5), XTime()}, true, {}, {Ymd(2024, 1, 5), 0}},
    };
    for (const Case& c : cases) {
        XDateTime value = c.start;
        if (c.add)
            value.Add(c.span);
        else
            value.Subtract(c.span);
        EXPECT_EQ(value.date.day, c.expected.date.day) << c.start.Format("YYYY-MM-DD HH:NN:SS.LLL");
        EXPECT_EQ(value.time.ms, c.expected.time.ms) << c.start.Format("YYYY-MM-DD HH:NN:SS.LLL");
    }
}

TEST(XDateTimeTest, LaterOrdersByDateThenTimeWithUnsetFirst)
{
    const XDate day = Ymd(2024, 1, 5);
    // An unset time sorts before midnight of the same day, and an unset date before a real one
    // whatever its time, so {XDate(), 23 * H} is not later than {day, 0}.
    struct Case { XDateTime a, b; bool later; } cases[] = {
        {{day, 2 * H}, {day, 1 * H}, true},
        {{day, 1 * H}, {day, 2 * H}, false},
        {{day, 1 * H}, {day, 1 * H}, false},
        {{day + 1, 0}, {day, 23 * H}, true},
        {{day, 0}, {day, XTime()}, true},
        {{day, XTime()}, {day, 0}, false},
        {{XDate(), 23 * H}, {day, 0}, false},
        {{day, 0}, XDateTime(), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a > c.b, c.later) << c.a.Format("YYYY-MM-DD HH:NN") << " > " << c.b.Format("YYYY-MM-DD HH:NN");
}

TEST(XDateTimeTest, FormatRunsTheDateLettersFirst)
{
    const XDateTime value(Ymd(2024, 1, 5), 14 * H + 30 * N + 5 * S + 7);
    // AA switches the hour to the 12-hour clock without a leading zero, so hour 14 prints as 2
    // with it and as 14 without it. LLL pads the 7 milliseconds to 007.
    struct Case { const char* pattern; const char* expected; } cases[] = {
        {"mm/dd/yyyy HH:NN:SS AA", "01/05/2024 2:30:05 PM"},
        {"dd/mm/yyyy|hh:nn:ss", "05/01/2024|14:30:05"},
        {"WWW, MMM DD, YYYY: HH:NN:SS AA", "Fri, Jan 05, 2024: 2:30:05 PM"},
        {"YYYY/MM/DD HH:NN:SS", "2024/01/05 14:30:05"},
        {"dd-mmm-yyyy hh:nn:ss", "05-Jan-2024 14:30:05"},
        {"YYYYMMDDHHNNSS", "20240105143005"},
        {"YYYY-MM-DD HH:NN:SS.LLL", "2024-01-05 14:30:05.007"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(value.Format(c.pattern), c.expected) << c.pattern;
    // The time formatter gives empty text for an unset time, and it runs last.
    EXPECT_STREQ(XDateTime(Ymd(2024, 1, 5)).Format("dd-mmm-yyyy hh:nn:ss"), "");
    EXPECT_STREQ(XDateTime().Format("YYYY"), "");
}

TEST(XDateTimeTest, Parse)
{
    // A pattern with only date or only time letters still succeeds and leaves the other part at
    // -1. Extra blanks in the text, as in "Jan  5", are accepted.
    struct Case { const char* pattern; const char* text; bool ok; int day, ms; } cases[] = {
        {"mm/dd/yyyy HH:NN:SS AA", "01/05/2024 2:30:00 PM", true, 154867, 14 * H + 30 * N},
        {"dd-mmm-yyyy hh:nn:ss", "05-Jan-2024 14:30:00", true, 154867, 14 * H + 30 * N},
        {"MMM DD YYYY HH:NN:SS", "Jan  5 2024 14:30:00", true, 154867, 14 * H + 30 * N},
        {"YYYY-MM-DD", "2024-01-05", true, 154867, -1},
        {"HH:NN", "14:30", true, -1, 14 * H + 30 * N},
        {"MMM DD YYYY HH:NN:SS", "not a date", false, -1, -1},
    };
    for (const Case& c : cases) {
        XDateTime value;
        EXPECT_EQ(value.Parse(c.pattern, c.text), c.ok) << c.text;
        EXPECT_EQ(value.date.day, c.day) << c.text;
        EXPECT_EQ(value.time.ms, c.ms) << c.text;
    }
}

TEST(XDateTimeTest, FromString)
{
    // A time that cannot be read does not spoil the date: "2024-01-05 xx" keeps its day and leaves
    // the time unset.
    struct Case { const char* text; int day, ms; } cases[] = {
        {"2024-01-05 14:30:15.250", 154867, 14 * H + 30 * N + 15 * S + 250},
        {"2024-01-05 14:30", 154867, 14 * H + 30 * N},
        {"2024-01-05", 154867, -1},
        {"2024-01-05T", 154867, -1},
        {"2024-01-05 xx", 154867, -1},
        {"", -1, -1},
    };
    for (const Case& c : cases) {
        // Starts from a set value so that parts missing from the text are seen to be cleared, not
        // left over.
        XDateTime value(Ymd(2000, 1, 1), 5);
        value.FromString(c.text);
        EXPECT_EQ(value.date.day, c.day) << c.text;
        EXPECT_EQ(value.time.ms, c.ms) << c.text;
    }
    XDateTime value(Ymd(2000, 1, 1), 5);
    value.FromString(nullptr);
    EXPECT_TRUE(value.IsUnset());
}

TEST(XDateTimeTest, SetNowReadsTheClock)
{
    const XDateTime fixed(Ymd(2026, 3, 14), 9 * H + 26 * N + 53 * S + 589);
    XClock::SetFixed(fixed);
    XDateTime now;
    now.SetNow();
    EXPECT_EQ(now.date, fixed.date);
    EXPECT_EQ(now.time, fixed.time);
    // The pinned time is shared by the whole process, so later tests would see it if it were not
    // released here.
    XClock::UseSystem();
}

} // namespace
