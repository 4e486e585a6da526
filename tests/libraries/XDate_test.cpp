/*
 * Checks a calendar date stored as one day number, where 1600-01-01 is 0, 3999-12-31 is 876581 and
 * -1 means unset. Conversion to and from year, month and day is compared with fixed values and
 * with the standard chrono calendar; the later tests build on it through Ymd. Formatting and
 * parsing are driven by patterns in which the length of a run of letters picks the form of a
 * field. The century window, the month and day names and the clock are process-wide state, so
 * tests that change them set them up again before they end.
 */
#include "XDate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include "TestDates.h"
#include "XClock.h"

namespace {

// Copies the formatted text into a std::string for the failure messages; an unset date gives an
// empty string.
std::string Iso(const XDate& date)
{
    return std::string(date.Format("YYYY-MM-DD"));
}

TEST(XDateTest, SetYMDGivesTheReferenceDayNumbers)
{
    // The day before 1600-01-01 gives -1, the same value as a zero month or day, so dates before
    // the epoch cannot be told from unset ones. 1600 is a leap year, which puts February 29 at 59
    // and March 1 at 60.
    struct Case { int y, m, d, day; } cases[] = {
        {1599, 12, 31, -1}, {1600, 1, 1, 0},     {1600, 1, 31, 30},    {1600, 2, 1, 31},
        {1600, 2, 29, 59},  {1600, 3, 1, 60},    {1899, 12, 30, 109571}, {1900, 1, 1, 109573},
        {2024, 1, 5, 154867}, {3999, 12, 31, 876581}, {2024, 0, 5, -1}, {2024, 1, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ymd(c.y, c.m, c.d).day, c.day) << c.y << "-" << c.m << "-" << c.d;
}

TEST(XDateTest, GetYMDAgreesWithTheStandardCalendarAndInvertsSetYMD)
{
    using namespace std::chrono;
    const sys_days epoch = year(1600) / January / 1;
    // A step of 7 keeps the run short over 24 centuries but ends at 876575, so the loop below adds
    // the last days by hand. The asserts stop at the first wrong day instead of reporting
    // thousands.
    for (int n = 0; n <= 876581; n += 7) {
        const year_month_day expected(epoch + days(n));
        int y = 0, m = 0, d = 0;
        XDate(n).GetYMD(&y, &m, &d);
        ASSERT_EQ(y, int(expected.year())) << n;
        ASSERT_EQ(m, int(unsigned(expected.month()))) << n;
        ASSERT_EQ(d, int(unsigned(expected.day()))) << n;
        ASSERT_EQ(Ymd(y, m, d).day, n);
    }
    // The last day and the days around the January/February special case.
    for (int n : {58, 59, 60, 61, 876580, 876581}) {
        int y = 0, m = 0, d = 0;
        XDate(n).GetYMD(&y, &m, &d);
        EXPECT_EQ(Ymd(y, m, d).day, n);
    }
}

TEST(XDateTest, DaysInMonthAndLeapYears)
{
    // Months outside 1 to 12 roll into neighbouring years: month 14 of 2023 is February 2024, and
    // month -10 of 2025 counts back from month 0, December 2024, to February 2024, so both have 29
    // days.
    struct Case { int month, year, days; } cases[] = {
        {1, 2023, 31}, {2, 2023, 28}, {2, 2024, 29}, {2, 1900, 28}, {2, 2000, 29}, {4, 2024, 30},
        {12, 2024, 31}, {13, 2024, 31}, {14, 2023, 29}, {0, 2024, 31}, {-10, 2025, 29},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XDate::DaysInMonth(c.month, c.year), c.days) << c.month << "/" << c.year;
    EXPECT_TRUE(XDate::IsLeapYear(2000));
    EXPECT_TRUE(XDate::IsLeapYear(2024));
    EXPECT_FALSE(XDate::IsLeapYear(1900));
    EXPECT_FALSE(XDate::IsLeapYear(2023));
}

TEST(XDateTest, OleDates)
{
    // The fraction is cut towards zero, so -1.25 is one day before 1899-12-30 (109571 - 1 =
    // 109570) and -109571.5 is still day 0. Exactly 0.0 means unset although 0.5 gives 109571.
    // Values outside the range, and NaN, also give unset.
    struct Case { double ole; int day; } cases[] = {
        {0.0, -1},         {45296.5, 154867}, {1.0, 109572},  {0.5, 109571},
        {-1.25, 109570},   {-109571.5, 0},    {-109572.0, -1}, {-1e300, -1},
        {1e300, -1},       {std::nan(""), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XDate(c.ole).day, c.day) << c.ole;
}

TEST(XDateTest, AddAndSubtract)
{
    // Spans are years, months, days, and the days go last: March 5 less one month is February 5,
    // and five days less is January 31, whereas days first would end in January 29. A day the
    // target month lacks runs on into the next, so January 31 plus a month is March 2 in 2024 and
    // March 3 in 2023. Adding to an unset date counts from day 0.
    struct Case { XDate start; bool add; XDateSpan span; XDate expected; } cases[] = {
        {Ymd(2024, 1, 31), true, {0, 1, 0}, Ymd(2024, 3, 2)},
        {Ymd(2023, 1, 31), true, {0, 1, 0}, Ymd(2023, 3, 3)},
        {Ymd(2024, 1, 5), true, {0, 0, 40}, Ymd(2024, 2, 14)},
        {Ymd(2024, 2, 29), true, {1, 0, 0}, Ymd(2025, 3, 1)},
        {Ymd(2024, 12, 15), true, {0, 1, 20}, Ymd(2025, 2, 4)},
        {Ymd(2024, 11, 30), true, {0, 14, 0}, Ymd(2026, 1, 30)},
        {XDate(), true, {0, 0, 1}, XDate(1)},
        {Ymd(2024, 3, 5), false, {0, 1, 5}, Ymd(2024, 1, 31)},
        {Ymd(2024, 1, 5), false, {0, 0, 40}, Ymd(2023, 11, 26)},
        {Ymd(2024, 1, 15), false, {0, 13, 0}, Ymd(2022, 12, 15)},
        {Ymd(2024, 3, 31), false, {0, 0, 31}, Ymd(2024, 2, 29)},
        {Ymd(2024, 3, 1), false, {1, 0, 1}, Ymd(2023, 2, 28)},
        // The run-state file relies on an unset date staying unset.
        {XDate(), false, {0, 0, 1}, XDate()},
        {Ymd(1600, 1, 5), false, {0, 1, 0}, XDate()},
    };
    for (const Case& c : cases) {
        XDate date = c.start;
        if (c.add)
            date.Add(c.span);
        else
            date.Subtract(c.span);
        EXPECT_EQ(date.day, c.expected.day) << Iso(c.start) << (c.add ? " + " : " - ") << c.span.years << "y "
                                            << c.span.months << "m " << c.span.days << "d -> " << Iso(date);
    }
}

TEST(XDateTest, DayArithmeticAndOrderingPutUnsetFirst)
{
    const XDate a = Ymd(2024, 1, 5);
    EXPECT_EQ((a + 30).day, Ymd(2024, 2, 4).day);
    EXPECT_EQ((a - 5).day, Ymd(2023, 12, 31).day);
    // Subtracting two dates gives a plain number of days, here 29 because February 2024 is a leap
    // month.
    EXPECT_EQ(Ymd(2024, 3, 1) - Ymd(2024, 2, 1), 29);

    const XDate unset;
    EXPECT_TRUE(unset >= unset);
    EXPECT_TRUE(unset < a);
    EXPECT_FALSE(unset > a);
    EXPECT_FALSE(unset > unset);
    EXPECT_TRUE(a > unset);
    EXPECT_TRUE(a != unset);
    EXPECT_TRUE(a == XDate(154867));
}

TEST(XDateTest, Format)
{
    const XDate friday = Ymd(2024, 1, 5);
    // One or two letters give numbers, longer runs of D, M or W give names, and runs past four
    // letters still give the full name. Year runs of three or five letters have no meaning and are
    // copied as they stand. Time letters are left untouched, which lets a date and time pattern
    // pass through here before the time is filled in.
    struct Case { XDate date; const char* pattern; const char* expected; } cases[] = {
        {friday, "DD-MMM-YYYY", "05-Jan-2024"},
        {friday, "dd-mmm-yyyy", "05-Jan-2024"},
        {friday, "D/M/YY", "5/1/24"},
        {friday, "YYYYMMDD", "20240105"},
        {friday, "Y", "4"},
        {friday, "YYY", "YYY"},
        {friday, "yyy-YYYYY", "yyy-YYYYY"},
        {friday, "W WW WWW WWWW", "F Fr Fri Friday"},
        {friday, "DDD DDDD DDDDD", "Fri Friday Friday"},
        {friday, "MMMM MMMMM", "January January"},
        {friday, "mm/dd/yyyy HH:NN:SS AA", "01/05/2024 HH:NN:SS AA"},
        {Ymd(2023, 9, 17), "WWW, MMM D", "Sun, Sep 17"},
        {XDate(0), "DDDD YYYY-MM-DD", "Saturday 1600-01-01"},
        {Ymd(3999, 12, 31), "YYYY-MM-DD", "3999-12-31"},
        {XDate(), "YYYY-MM-DD", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.date.Format(c.pattern), c.expected) << c.pattern;

    // The overload that fills a given string must replace its old content, not append to it.
    XString filled("old");
    friday.Format(filled, "YYYY");
    EXPECT_STREQ(filled, "2024");
    EXPECT_STREQ(friday.Format(XString("MM")), "01");
    EXPECT_STREQ(friday.ToString(), "2024-01-05");
}

TEST(XDateTest, Parse)
{
    // A month name is matched by its beginning, in calendar order, so "Ma" is March rather than
    // May, and text that matches no month counts as December. Text after the last field is
    // ignored. A missing field, a zero month or a two-digit year under YYYY makes the whole parse
    // fail.
    struct Case { const char* pattern; const char* text; int day; } cases[] = {
        {"DD-MMM-YYYY", "05-jan-2024", 154867},
        {"DD-MMM-YYYY", "05-JANUARY-2024", 154867},
        {"DD-MMM-YYYY", "05-xyz-2024", Ymd(2024, 12, 5).day},
        {"MMM DD YYYY", "Ma 1 2024", Ymd(2024, 3, 1).day},
        {"MMM DD YYYY", "Jan  5 2024", 154867},
        {"YYYYMMDD", "20240105", 154867},
        {"MM/DD/YYYY", "1/5/2024", 154867},
        {"DDMMMYYYY", "05JAN2024", 154867},
        {"YYYY-MM-DD", "2024-1-5 12:00", 154867},
        {"yyyy-mm-dd", "  2024-01-05", 154867},
        {"YYYY-MM-DD", "24-01-05", -1},
        {"YYYY-MM-DD", "2024-01", -1},
        {"MM/DD/YYYY", "00/05/2024", -1},
        {"YYYYMMDD", "202401", -1},
        {"YYYY-MM-DD", "", -1},
        {"", "2024-01-05", -1},
        // A digit in a pattern is skipped instead of stalling the walk.
        {"YYYY1MM-DD", "2024-01-05", 154867},
    };
    for (const Case& c : cases) {
        // Starts at a valid day so that a failed parse is seen to reset the date to -1, not merely
        // to leave it alone.
        XDate date(5);
        EXPECT_EQ(date.Parse(c.pattern, c.text), c.day != -1) << c.pattern << " / " << c.text;
        EXPECT_EQ(date.day, c.day) << c.pattern << " / " << c.text;
        EXPECT_EQ(XDate(c.pattern, c.text).day, c.day);
    }
    XDate date(5);
    EXPECT_FALSE(date.Parse("YYYY-MM-DD", nullptr));
    EXPECT_EQ(date.day, -1);
    EXPECT_TRUE(date.FromString("1899-12-30"));
    EXPECT_EQ(date.day, 109571);
}

// Patterns of digits and separators only take a shorter way; it must give what
// the general walk gives, which a trailing weekday letter (Format) or a
// leading blank (Parse) still takes.
TEST(XDateTest, NumericPatternsAgreeWithTheGeneralWalk)
{
    const char* patterns[] = {"YYYYMMDD", "yyyy-mm-dd", "DD/MM/YYYY", "MMDDYYYY", "YYYY.DD.MM"};
    for (const char* pattern : patterns) {
        for (int day = 0; day < 876582; day += 997) {
            const XDate date(day);
            // The added W appends one weekday letter, so "20240105F" loses its last character
            // before the two results are compared.
            const std::string general(date.Format((std::string(pattern) + "W").c_str()));
            EXPECT_EQ(std::string(date.Format(pattern)), general.substr(0, general.size() - 1)) << pattern;
        }
        EXPECT_STREQ(XDate().Format(pattern), "");
    }
    // Holds impossible dates, cut texts and surplus digits as well as good ones. Only agreement
    // between the two ways is checked here, not which of the texts should parse.
    const char* texts[] = {"20240229", "20230229", "20241301", "20240100", "00010101", "99991231", "2024-02-29",
                           "2024-2-29", "202402291", "2024022", "2024-13-01", "2024-00-10", "1600-01-01"};
    for (const char* pattern : {"YYYYMMDD", "YYYY-MM-DD"}) {
        for (const char* text : texts) {
            // Both start from the same set day, so a difference in how a failure resets the date
            // would show too.
            XDate fast(5), general(5);
            const bool parsed = fast.Parse(pattern, text);
            EXPECT_EQ(parsed, general.Parse(pattern, (std::string(" ") + text).c_str())) << pattern << " / " << text;
            EXPECT_EQ(fast.day, general.day) << pattern << " / " << text;
        }
    }
}

TEST(XDateTest, LongFieldsAreReadWholeWithoutOverrun)
{
    // The name field is 40 letters on both sides, "Feb" plus 37 fillers, far longer than a real
    // month name. It must be consumed whole for the year to be found, while the month is still
    // recognised by its beginning.
    const std::string pattern = "DD-" + std::string(40, 'M') + "-YYYY";
    const std::string text = "05-Feb" + std::string(37, 'x') + "-2024";
    XDate date;
    EXPECT_TRUE(date.Parse(pattern.c_str(), text.c_str()));
    EXPECT_EQ(date.day, Ymd(2024, 2, 5).day);

    // A run of 300 year letters is not a year field, so the parse has to fail however many digits
    // the text offers.
    const std::string letters(300, 'Y');
    const std::string digits(300, '7');
    EXPECT_FALSE(date.Parse(letters.c_str(), digits.c_str()));
}

TEST(XDateTest, TwoDigitYearsFollowTheEightyYearWindow)
{
    // The window reaches 20 years past the given year: for 2026 it spans 1947 to 2046, so 46 is
    // read as 2046 and 47 as 1947. A single digit is accepted too.
    XDate::InitCenturyWindow(2026);
    struct Case { const char* text; int year; } cases[] = {
        {"01/02/46", 2046}, {"01/02/47", 1947}, {"01/02/00", 2000}, {"01/02/99", 1999}, {"01/02/7", 2007},
    };
    for (const Case& c : cases) {
        XDate date;
        EXPECT_TRUE(date.Parse("DD/MM/YY", c.text)) << c.text;
        int y = 0, m = 0, d = 0;
        date.GetYMD(&y, &m, &d);
        EXPECT_EQ(y, c.year) << c.text;
        EXPECT_EQ(m, 2);
    }
    // Near a century's end the window crosses into the next one: it now spans 2021 to 2120, so 20
    // means 2120 but 21 means 2021.
    XDate::InitCenturyWindow(2100);
    EXPECT_EQ(XDate("YY-MM-DD", "20-01-01") == Ymd(2120, 1, 1), true);
    EXPECT_EQ(XDate("YY-MM-DD", "21-01-01") == Ymd(2021, 1, 1), true);
    // Called without a year so that later tests do not inherit the window around 2100.
    XDate::InitCenturyWindow();
}

TEST(XDateTest, NamesAreEnglishWhateverTheLocale)
{
    // Set before setlocale is called with an empty name, because that call takes the locale from
    // these variables.
    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, since the pointer setlocale returns may be overwritten by the calls that
    // follow.
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // may not be installed; English is expected either way
    std::setlocale(LC_ALL, "");
    // Loaded again after the switch, so names that depended on the locale would now come out in
    // German where it is installed.
    XDate::LoadNames();

    const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
    for (int m = 1; m <= 12; ++m) {
        EXPECT_STREQ(Ymd(2024, m, 1).Format("MMMM"), months[m - 1]);
        // The first three letters must be enough to find the month, which also proves that no two
        // months are confused.
        const std::string three(months[m - 1], 3);
        const XDate parsed("DD-MMM-YYYY", ("01-" + three + "-2024").c_str());
        EXPECT_EQ(parsed.day, Ymd(2024, m, 1).day) << three;
    }
    const char* days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(Ymd(2024, 1, 1 + i).Format("DDDD"), days[i]); // 2024-01-01 was a Monday
    EXPECT_STREQ(Ymd(2024, 1, 5).Format("DD-MMM-YYYY"), "05-Jan-2024");

    std::setlocale(LC_ALL, saved.c_str());
    unsetenv("LC_ALL");
}

TEST(XDateTest, SetTodayReadsTheClock)
{
    XClock::SetFixed(XDateTime(Ymd(2026, 3, 14), XTime(1000)));
    XDate today;
    today.SetToday();
    EXPECT_EQ(today.day, Ymd(2026, 3, 14).day);
    XClock::UseSystem();
    // Today's date is not known in advance, so once the clock is released only a lower bound on
    // the year can be checked.
    today.SetToday();
    int y = 0, m = 0, d = 0;
    today.GetYMD(&y, &m, &d);
    EXPECT_GE(y, 2024);
}

} // namespace
