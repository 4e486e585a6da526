/*
 * Checks the text that the column formatters of DataAccessBase give for known field values.
 * ValueSource answers the typed readers from a map that the test fills, so the formatters run
 * without a database; LiveSource runs them over rows read from SQLite. In both, a getter goes to
 * the current column, from there to its source field, and then to a typed reader such as
 * GetString. The value must therefore be in place before the getter is called, and LiveSource also
 * needs a fetched record and a call to Read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "FakeDataAccess.h"
#include "QMXColumn.h"
#include "SourceDataAccess.h"
#include "XDate.h"
#include "XDateTime.h"
#include "XTime.h"

namespace {

// What one field of the current row holds, for each kind of reader.
struct FakeValue {
    std::string text;
    XDate date;
    XTime time;
    double number = 0;
    bool flag = false;
};

// The formatters over a fake row: each field reads from its FakeValue; a null
// field reads as empty, 0, false or unset, as the real readers do. GetString
// keeps its contract: trimmed, every TAB removed.
class ValueSource : public FakeDataAccess
{
public:
    // Members are built in declaration order and this list relies on it: table comes before the
    // two fields that take its address, and field before the column that points at it.
    ValueSource() : table("T", "t"), field(&table, "c", 0), other(&table, "d", 1), column(&field, "c", nullptr, 0)
    {
        // Points into this same object, so a copied ValueSource would still use the first one's
        // column.
        m_currentColumn = &column;
        SetDateFormat("YYYYMMDD");
        SetTimeFormat("HHNN");
    }

    // Fills the field behind the current column. The reference stays good while other fields are
    // added, since std::map does not move its nodes.
    FakeValue& Value() { return values[&field]; }
    // Here there is no column at all, while ComputedColumn keeps the column and takes away its
    // field. The formatters tell the two apart: ColumnInt gives "" here and "0" there.
    void NoCurrentColumn() { m_currentColumn = nullptr; }
    void ComputedColumn() { column.sourceField = nullptr; }
    void SetDateTimeFormat(const char* pattern) { m_dateTimeFormat = pattern; }

    // For "  ab\tc \r\n", Trim leaves "ab\tc" and removing the TAB leaves "abc". Line breaks
    // inside the text survive, so it is up to each formatter to keep or replace them.
    XString GetString(DataAccessField* f) override
    {
        if (!f)
            return XString();
        XString text(values[f].text.c_str());
        text.Trim();
        text.RemoveChars("\t");
        return text;
    }
    XDate GetDate(DataAccessField* f) override { return f ? values[f].date : XDate(); }
    XTime GetTime(DataAccessField* f) override { return f ? values[f].time : XTime(); }
    // Joins the two halves of one FakeValue. With an unset time ColumnDateTime gives empty text
    // even if the date is set, so a date-time test has to fill both.
    XDateTime GetDateTime(DataAccessField* f) override
    {
        return f ? XDateTime(values[f].date, values[f].time) : XDateTime();
    }
    // Cuts the fraction toward zero. The number must fit an int, as C++ leaves the cast of a
    // larger double undefined; 4294967298 fits GetInt64 but not this reader.
    int GetInt(DataAccessField* f) override { return f ? static_cast<int>(values[f].number) : 0; }
    std::int64_t GetInt64(DataAccessField* f) override { return f ? static_cast<std::int64_t>(values[f].number) : 0; }
    double GetDouble(DataAccessField* f) override { return f ? values[f].number : 0; }
    float GetFloat(DataAccessField* f) override { return f ? static_cast<float>(values[f].number) : 0; }
    bool GetBool(DataAccessField* f) override { return f ? values[f].flag : false; }

    ODBCTable table;
    ODBCField field;
    ODBCField other;
    QMXColumn column;
    // Keyed by the field's address, so field and other hold separate values. Reading a field that
    // was not filled adds a default entry.
    std::map<const DataAccessField*, FakeValue> values;
};

using Getter = XString (DataAccessBase::*)();

struct TextCase {
    const char* name;
    // Some formatters also have overloads that take an argument; the type of this member makes the
    // compiler pick the one without.
    Getter getter;
    const char* value;
    const char* expected;
};

XDate Ymd(int year, int month, int day)
{
    XDate date;
    date.SetYMD(year, month, day);
    return date;
}

// Adds the parts up to milliseconds since midnight: 14:30:05 gives 50400000 + 1800000 + 5000 =
// 52205000.
XTime Hms(int hours, int minutes, int seconds, int ms = 0)
{
    return XTime(hours * XTime::kMsPerHour + minutes * XTime::kMsPerMinute + seconds * XTime::kMsPerSecond + ms);
}

}  // namespace

TEST(DataAccessBaseColumns, TextFormatters)
{
    // Several cases mark where a rule stops. Only an exact "0" counts as zero, so "00" stays;
    // "N/A" is matched with its case, so "n/a" stays; upper-casing leaves the byte \xe9 alone. An
    // unknown flag such as "maybe" or "2" becomes empty, not "0", and a phone text without digits
    // comes back as it was.
    const TextCase cases[] = {
        // GetString has trimmed and dropped the TAB; the text's own CR LF become blanks.
        {"ColumnText", &DataAccessBase::ColumnText, "  ab\tc \r\n", "abc"},
        {"ColumnText", &DataAccessBase::ColumnText, " line1\r\nline2 ", "line1  line2"},
        {"ColumnMultiLineText", &DataAccessBase::ColumnMultiLineText, " line1\r\nline2\n", "line1\r\nline2"},
        {"ColumnUpperText", &DataAccessBase::ColumnUpperText, "Abc d\xe9", "ABC D\xe9"},
        {"ColumnQuotedText", &DataAccessBase::ColumnQuotedText, " a b ", "\"a b\""},
        {"ColumnNoZero", &DataAccessBase::ColumnNoZero, " 0 ", ""},
        {"ColumnNoZero", &DataAccessBase::ColumnNoZero, "00", "00"},
        {"ColumnBlankIfZero", &DataAccessBase::ColumnBlankIfZero, "0", ""},
        {"ColumnNoNA", &DataAccessBase::ColumnNoNA, "N/A", ""},
        {"ColumnNoNA", &DataAccessBase::ColumnNoNA, "n/a", "n/a"},
        {"ColumnMemo", &DataAccessBase::ColumnMemo, "line1\r\nline2", "line1  line2"},
        {"ColumnSingleLine", &DataAccessBase::ColumnSingleLine, "a\rb\nc", "a b c"},
        {"ColumnFlag", &DataAccessBase::ColumnFlag, "YES", "1"},
        {"ColumnFlag", &DataAccessBase::ColumnFlag, "y", "1"},
        {"ColumnFlag", &DataAccessBase::ColumnFlag, "N", "0"},
        {"ColumnFlag", &DataAccessBase::ColumnFlag, "No", "0"},
        {"ColumnFlag", &DataAccessBase::ColumnFlag, "1", "1"},
        {"ColumnFlag", &DataAccessBase::ColumnFlag, "0", "0"},
        {"ColumnFlag", &DataAccessBase::ColumnFlag, "", ""},
        {"ColumnFlag", &DataAccessBase::ColumnFlag, "maybe", ""},
        {"ColumnFlag", &DataAccessBase::ColumnFlag, "2", ""},
        {"ColumnGroupType", &DataAccessBase::ColumnGroupType, "LUNCH", "lunch"},
        {"ColumnGroupType", &DataAccessBase::ColumnGroupType, "Enrollment", "enrollment"},
        {"ColumnGroupType", &DataAccessBase::ColumnGroupType, "Lunchroom", "Lunchroom"},
        {"ColumnGsKey", &DataAccessBase::ColumnGsKey, " 42 ", "gs_42"},
        {"ColumnPhone", &DataAccessBase::ColumnPhone, "(604) 555-1234", "604 555-1234"},
        {"ColumnPhone", &DataAccessBase::ColumnPhone, "5551234 ext 12", "555-1234 x12"},
        {"ColumnPhone", &DataAccessBase::ColumnPhone, "call home", "call home"},
        {"ColumnPhoneNoNA", &DataAccessBase::ColumnPhoneNoNA, "N/A", ""},
        {"ColumnPhoneNoNA", &DataAccessBase::ColumnPhoneNoNA, "555 1234", "555-1234"},
    };
    for (const TextCase& c : cases) {
        ValueSource db;
        db.Value().text = c.value;
        EXPECT_STREQ((db.*c.getter)(), c.expected) << c.name << " of [" << c.value << "]";
    }
}

TEST(DataAccessBaseColumns, TextOverloadsAndIsColumnTrue)
{
    ValueSource db;
    EXPECT_STREQ(db.ColumnNoZero(XString("0")), "");
    // The XString overloads take the text as given. On the column path GetString trims " 0 " to
    // "0", which is then blanked, but here the leading blank stays and the text is not a zero.
    EXPECT_STREQ(db.ColumnNoZero(XString(" 0")), " 0");
    // Each control character becomes one blank, so the CR LF pair leaves two between b and c.
    EXPECT_STREQ(db.ColumnSingleLine(XString("a\tb\r\nc")), "a b  c");
    EXPECT_STREQ(db.ColumnGsKey(XString("x")), "gs_x");
    EXPECT_STREQ(db.ConstantYes(), "Yes");

    // A bool has no third state, so the empty text that ColumnFlag keeps apart from "0" counts as
    // false here. The whole text must match: "yes!" is not a yes.
    const std::pair<const char*, bool> truths[] = {{"1", true},  {"YES", true}, {"y", true},  {"0", false},
                                                   {"", false},  {"no", false}, {"yes!", false}};
    for (const auto& [text, expected] : truths) {
        db.Value().text = text;
        EXPECT_EQ(db.IsColumnTrue(), expected) << text;
    }
}

TEST(DataAccessBaseColumns, PhoneWarningIsLogged)
{
    ValueSource db;
    db.logs.clear();
    EXPECT_STREQ(db.FormatPhone(XString("12")), "12");
    ASSERT_EQ(db.logs.size(), 1u);
    // With start position 0, rfind can match only at the beginning, so this is a starts-with test
    // that leaves the tail of the log line open.
    EXPECT_EQ(db.logs[0].rfind("7|Phone number: 12, cannot parse", 0), 0u) << db.logs[0];
    db.logs.clear();
    EXPECT_STREQ(db.FormatPhone(XString("6045551234")), "604 555-1234");
    EXPECT_TRUE(db.logs.empty());
}

TEST(DataAccessBaseColumns, WithoutCurrentColumn)
{
    // The fallbacks differ: numbers and dates give empty text, ColumnYesNo and ColumnNoYes act as
    // if the flag were false, and formatters that add text still add it, as in "gs_" and the pair
    // of quotes.
    const std::pair<Getter, const char*> cases[] = {
        {&DataAccessBase::ColumnText, ""},          {&DataAccessBase::ColumnMultiLineText, ""},
        {&DataAccessBase::ColumnCurrency, ""},      {&DataAccessBase::ColumnDate, ""},
        {&DataAccessBase::ColumnDateNoSentinel, ""}, {&DataAccessBase::ColumnValidDate, ""},
        {&DataAccessBase::ColumnTime, ""},          {&DataAccessBase::ColumnDateTime, ""},
        {&DataAccessBase::ColumnDateTimeAsDate, ""}, {&DataAccessBase::ColumnInt, ""},
        {&DataAccessBase::ColumnIntNoZero, ""},     {&DataAccessBase::ColumnYesNo, "No"},
        {&DataAccessBase::ColumnNoYes, "Yes"},      {&DataAccessBase::ColumnYesBlank, ""},
        {&DataAccessBase::ColumnOneZero, "0"},      {&DataAccessBase::ColumnFlag, ""},
        {&DataAccessBase::ColumnWholeNumber, ""},   {&DataAccessBase::ColumnFloatText, ""},
        {&DataAccessBase::ColumnFloat, ""},         {&DataAccessBase::ColumnGsKey, "gs_"},
        {&DataAccessBase::ColumnPhone, ""},         {&DataAccessBase::ColumnQuotedText, "\"\""},
    };
    ValueSource db;
    // Fills the field first, so a formatter that still reached it would show "7", "20140315" or
    // "Yes" and fail.
    db.Value() = {"7", Ymd(2014, 3, 15), Hms(9, 5, 0), 7, true};
    db.NoCurrentColumn();
    for (const auto& [getter, expected] : cases)
        EXPECT_STREQ((db.*getter)(), expected);
    EXPECT_FALSE(db.ColumnBool(nullptr));
    EXPECT_FALSE(db.IsColumnTrue());
}

TEST(DataAccessBaseColumns, ComputedColumnReadsTheNullField)
{
    ValueSource db;
    db.ComputedColumn();
    // The column is there but its source field is null, so the readers answer 0, false or empty.
    // Currency and int therefore show a formatted zero, unlike the empty text they give without a
    // column.
    EXPECT_STREQ(db.ColumnYesNo(), "No");
    EXPECT_STREQ(db.ColumnNoYes(), "Yes");
    EXPECT_STREQ(db.ColumnText(), "");
    EXPECT_STREQ(db.ColumnCurrency(), "$0.00");
    EXPECT_STREQ(db.ColumnInt(), "0");
    EXPECT_STREQ(db.ColumnDate(), "");
}

TEST(DataAccessBaseColumns, DateFormatters)
{
    struct Case {
        const char* name;
        Getter getter;
        XDate date;
        const char* expected;
    };
    // Day 109573 is 1900-01-01 and day 109571 is 1899-12-30. ColumnDateNoSentinel blanks the first
    // and prints the second; ColumnValidDate blanks both, and day 0 too. Day 109572 lies between
    // them and must still be printed, so a range check in place of the single days would break the
    // last case.
    const Case cases[] = {
        {"ColumnDate", &DataAccessBase::ColumnDate, Ymd(2014, 3, 5), "20140305"},
        {"ColumnDate", &DataAccessBase::ColumnDate, XDate(), ""},
        {"ColumnDate", &DataAccessBase::ColumnDate, XDate(109573), "19000101"},
        {"ColumnDateNoZero", &DataAccessBase::ColumnDateNoZero, Ymd(1999, 12, 31), "19991231"},
        {"ColumnDateNoSentinel", &DataAccessBase::ColumnDateNoSentinel, XDate(109573), ""},
        {"ColumnDateNoSentinel", &DataAccessBase::ColumnDateNoSentinel, XDate(109571), "18991230"},
        {"ColumnDateNoSentinel", &DataAccessBase::ColumnDateNoSentinel, Ymd(2024, 1, 5), "20240105"},
        {"ColumnValidDate", &DataAccessBase::ColumnValidDate, XDate(109573), ""},
        {"ColumnValidDate", &DataAccessBase::ColumnValidDate, XDate(109571), ""},
        {"ColumnValidDate", &DataAccessBase::ColumnValidDate, XDate(0), ""},
        {"ColumnValidDate", &DataAccessBase::ColumnValidDate, XDate(), ""},
        {"ColumnValidDate", &DataAccessBase::ColumnValidDate, XDate(109572), "18991231"},
    };
    for (const Case& c : cases) {
        ValueSource db;
        db.Value().date = c.date;
        // Gives the field a set time, so that the date is the only thing that varies between
        // cases.
        db.Value().time = Hms(0, 0, 0);
        EXPECT_STREQ((db.*c.getter)(), c.expected) << c.name << " of day " << c.date.day;
    }

    // The field overloads read the given field, not the current one.
    ValueSource db;
    db.Value().date = Ymd(2014, 3, 15);
    db.values[&db.other].date = XDate(109571);
    EXPECT_STREQ(db.ColumnValidDate(&db.other), "");
    EXPECT_STREQ(db.ColumnDateNoSentinel(&db.other), "18991230");
    // The pattern counts at the moment the getter runs, so a change takes effect on the column
    // already in place.
    db.SetDateFormat("DD-MMM-YYYY");
    EXPECT_STREQ(db.ColumnDate(), "15-Mar-2014");
}

TEST(DataAccessBaseColumns, TimeAndDateTimeFormatters)
{
    ValueSource db;
    db.SetDateTimeFormat("mm/dd/yyyy HH:NN:SS AA");
    db.Value().date = Ymd(2014, 3, 15);
    db.Value().time = Hms(14, 30, 5);
    EXPECT_STREQ(db.ColumnTime(), "1430");
    EXPECT_STREQ(db.ColumnDateTime(), "03/15/2014 2:30:05 PM");
    EXPECT_STREQ(db.ColumnDateTimeAsDate(), "20140315");
    // The first hour of the day is written 12 beside AA but 00 in HHNN, so 00:07 gives "12:07:00
    // AM" and "0007".
    db.Value().time = Hms(0, 7, 0);
    EXPECT_STREQ(db.ColumnTime(), "0007");
    EXPECT_STREQ(db.ColumnDateTime(), "03/15/2014 12:07:00 AM");
    // An unset time empties the whole date-time; the text does not fall back to the date alone.
    db.Value().time = XTime();
    EXPECT_STREQ(db.ColumnTime(), "");
    EXPECT_STREQ(db.ColumnDateTime(), "");
    db.SetTimeFormat("HH:NN AA");
    db.Value().time = Hms(12, 0, 0);
    EXPECT_STREQ(db.ColumnTime(), "12:00 PM");
}

// The data-file patterns are written without the pattern formatters; they must
// give exactly the formatters' text.
TEST(DataAccessBaseColumns, FastPatternsMatchThePatternFormatters)
{
    ValueSource db;
    db.SetDateTimeFormat("mm/dd/yyyy HH:NN:SS AA");
    const XDate dates[] = {XDate(0), XDate(109571), Ymd(2000, 2, 29), Ymd(2014, 12, 31), Ymd(9999, 1, 1)};
    for (const XDate& date : dates) {
        // The step is 433017 ms, which is no whole number of minutes or seconds, so all parts of
        // the time shift from pass to pass. It gives 200 times for each date, from 0 up to
        // 86170383 ms.
        for (int ms = 0; ms < XTime::kMsPerDay; ms += 7 * XTime::kMsPerMinute + 13 * XTime::kMsPerSecond + 17) {
            db.Value().date = date;
            db.Value().time = XTime(ms);
            const XDateTime value(date, XTime(ms));
            ASSERT_STREQ(db.ColumnDate(), date.Format("YYYYMMDD"));
            ASSERT_STREQ(db.ColumnTime(), XTime(ms).Format("HHNN"));
            ASSERT_STREQ(db.ColumnDateTime(), value.Format(XString("mm/dd/yyyy HH:NN:SS AA")));
            ASSERT_STREQ(db.ColumnDateTimeAsDate(), value.Format(XString("YYYYMMDD")));
        }
    }
}

TEST(DataAccessBaseColumns, NumberFormatters)
{
    struct Case {
        const char* name;
        Getter getter;
        double value;
        const char* expected;
    };
    // ColumnWholeNumber drops the fraction toward zero, holds values beyond 32 bits at the nearest
    // int limit and turns NaN into 0. ColumnFloat rounds instead, halves going to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4, while -0.4 keeps its sign as "-0". Currency puts the
    // minus after the dollar sign.
    const Case cases[] = {
        {"ColumnInt", &DataAccessBase::ColumnInt, -42, "-42"},
        {"ColumnInt", &DataAccessBase::ColumnInt, 0, "0"},
        {"ColumnIntNoZero", &DataAccessBase::ColumnIntNoZero, 0, ""},
        {"ColumnIntNoZero", &DataAccessBase::ColumnIntNoZero, 10, "10"},
        // Whole numbers keep every digit: 32 bits would make this key 2.
        {"ColumnInt", &DataAccessBase::ColumnInt, 4294967298.0, "4294967298"},
        {"ColumnCurrency", &DataAccessBase::ColumnCurrency, 1234.565, "$1234.57"},
        {"ColumnCurrency", &DataAccessBase::ColumnCurrency, -0.5, "$-0.50"},
        {"ColumnWholeNumber", &DataAccessBase::ColumnWholeNumber, 12.75, "12"},
        {"ColumnWholeNumber", &DataAccessBase::ColumnWholeNumber, -3.5, "-3"},
        {"ColumnWholeNumber", &DataAccessBase::ColumnWholeNumber, 1e12, "2147483647"},
        {"ColumnWholeNumber", &DataAccessBase::ColumnWholeNumber, -1e12, "-2147483648"},
        {"ColumnWholeNumber", &DataAccessBase::ColumnWholeNumber, std::nan(""), "0"},
        {"ColumnFloatText", &DataAccessBase::ColumnFloatText, 2.5, "2.500000"},
        {"ColumnFloat", &DataAccessBase::ColumnFloat, 2.5, "2"},
        {"ColumnFloat", &DataAccessBase::ColumnFloat, 3.5, "4"},
        {"ColumnFloat", &DataAccessBase::ColumnFloat, -0.4, "-0"},
    };
    for (const Case& c : cases) {
        ValueSource db;
        db.Value().number = c.value;
        EXPECT_STREQ((db.*c.getter)(), c.expected) << c.name << " of " << c.value;
    }

    // Large values are never cut.
    ValueSource db;
    db.Value().number = 1e300;
    // 1e300 has 301 digits before the point; the dollar sign and ".00" bring the length to 305.
    EXPECT_EQ(db.ColumnCurrency().Length(), 1 + 301 + 3);

    // The current field still holds 1e300, so "7" proves that the overloads read the field they
    // are given.
    db.values[&db.other].number = 7;
    EXPECT_STREQ(db.ColumnFloat(&db.other), "7");
    EXPECT_STREQ(db.IntTextNoZero(&db.other), "7");
    db.values[&db.other].number = 0;
    EXPECT_STREQ(db.IntTextNoZero(&db.other), "");
    db.values[&db.other].number = -4294967298.0;
    EXPECT_STREQ(db.IntTextNoZero(&db.other), "-4294967298");
    EXPECT_STREQ(db.IntTextNoZero(nullptr), "");
}

TEST(DataAccessBaseColumns, FlagFormatters)
{
    struct Case {
        const char* name;
        Getter getter;
        const char* whenTrue;
        const char* whenFalse;
    };
    const Case cases[] = {
        {"ColumnYesNo", &DataAccessBase::ColumnYesNo, "Yes", "No"},
        {"ColumnNoYes", &DataAccessBase::ColumnNoYes, "No", "Yes"},
        {"ColumnYesBlank", &DataAccessBase::ColumnYesBlank, "Yes", ""},
        {"ColumnOneZero", &DataAccessBase::ColumnOneZero, "1", "0"},
    };
    for (const Case& c : cases) {
        ValueSource db;
        db.Value().flag = true;
        EXPECT_STREQ((db.*c.getter)(), c.whenTrue) << c.name;
        db.Value().flag = false;
        EXPECT_STREQ((db.*c.getter)(), c.whenFalse) << c.name;
    }

    ValueSource db;
    db.values[&db.other].flag = true;
    EXPECT_TRUE(db.ColumnBool(&db.other));
    EXPECT_FALSE(db.ColumnBool(nullptr));
    EXPECT_STREQ(db.ColumnNoYes(&db.other), "No");
    // A bare nullptr does not say what it points to, so the cast names the overload for a field.
    // The null field reads as false, which this formatter turns into "Yes".
    EXPECT_STREQ(db.ColumnNoYes(static_cast<DataAccessField*>(nullptr)), "Yes");
    EXPECT_STREQ(db.ColumnYesBlank(&db.other), "Yes");
    EXPECT_STREQ(db.ColumnYesBlank(static_cast<DataAccessField*>(nullptr)), "");
    EXPECT_STREQ(db.ColumnYesNo(true), "Yes");
    EXPECT_STREQ(db.ColumnYesNo(false), "No");
    EXPECT_STREQ(db.ColumnYesBlank(false), "");
}

namespace {

// The formatters over the value readers of a real SQLite source.
class LiveSource : public SourceDataAccess
{
public:
    // The column starts without a source field. Read must name one before a getter runs, or the
    // formatters take the null-field path tested above.
    LiveSource() : column(nullptr, "c", nullptr, 0)
    {
        m_currentColumn = &column;
        SetDateFormat("YYYYMMDD");
        SetTimeFormat("HHNN");
    }
    // Swaps the field under the one current column. Only the pointer is kept, so the field must
    // outlive the getter calls.
    void Read(ODBCField* field) { column.sourceField = field; }

    QMXColumn column;
};

}  // namespace

TEST(DataAccessBaseColumns, OnARealSource)
{
    // An SQL literal has no escapes for control characters, so char(9) and char(13, 10) put in the
    // TAB and the CR LF. The second row holds the edge cases: NULL text, the two special dates, a
    // zero, a negative number and words that do not parse.
    CreateSqliteSource("CREATE TABLE V(t TEXT, memo TEXT, d DATE, ts TIMESTAMP, n INTEGER, r DOUBLE, b BIT, "
                       "phone TEXT, flag TEXT);"
                       "INSERT INTO V VALUES ('  ab' || char(9) || 'c ' || char(13, 10), 'line1' || char(13, 10) || "
                       "'line2', '2014-03-15', '2014-03-15 14:30:05.250', 42, 12.75, 1, '6045551234', 'Y');"
                       "INSERT INTO V VALUES (NULL, NULL, '1900-01-01', '1899-12-30 00:00:00', 0, -3.5, 0, 'N/A', "
                       "'maybe');");
    LiveSource db;
    db.ConnectSqlite();
    // n is 42 in one row and 0 in the other, so the descending order fixes which row the first and
    // second expectations belong to. The column numbers below follow this SELECT list.
    db.Run("SELECT t, memo, d, ts, n, r, b, phone, flag FROM V ORDER BY n DESC");
    ODBCField* t = db.Column(0);
    ODBCField* memo = db.Column(1);
    ODBCField* d = db.Column(2);
    ODBCField* ts = db.Column(3);
    ODBCField* n = db.Column(4);
    ODBCField* r = db.Column(5);
    ODBCField* b = db.Column(6);
    ODBCField* phone = db.Column(7);
    ODBCField* flag = db.Column(8);

    struct Case {
        ODBCField* field;
        Getter getter;
        const char* first;
        const char* second;
    };
    // The second row's timestamp, midnight on 1899-12-30, gives empty text as date, time and
    // date-time alike. Its d, 1900-01-01, is printed by ColumnDate and blanked by
    // ColumnDateNoSentinel. LiveSource sets no date-time pattern, so the ts text shows the one
    // already in place.
    const Case cases[] = {
        {t, &DataAccessBase::ColumnText, "abc", ""},
        {memo, &DataAccessBase::ColumnMemo, "line1  line2", ""},
        {memo, &DataAccessBase::ColumnMultiLineText, "line1\r\nline2", ""},
        {d, &DataAccessBase::ColumnDate, "20140315", "19000101"},
        {d, &DataAccessBase::ColumnDateNoSentinel, "20140315", ""},
        {ts, &DataAccessBase::ColumnValidDate, "20140315", ""},
        {ts, &DataAccessBase::ColumnDateTime, "03/15/2014 2:30:05 PM", ""},
        {ts, &DataAccessBase::ColumnTime, "1430", ""},
        {n, &DataAccessBase::ColumnInt, "42", "0"},
        {n, &DataAccessBase::ColumnIntNoZero, "42", ""},
        {r, &DataAccessBase::ColumnWholeNumber, "12", "-3"},
        {r, &DataAccessBase::ColumnCurrency, "$12.75", "$-3.50"},
        {b, &DataAccessBase::ColumnYesNo, "Yes", "No"},
        {b, &DataAccessBase::ColumnOneZero, "1", "0"},
        {phone, &DataAccessBase::ColumnPhone, "604 555-1234", "N/A"},
        {phone, &DataAccessBase::ColumnPhoneNoNA, "604 555-1234", ""},
        {flag, &DataAccessBase::ColumnFlag, "1", ""},
    };
    ASSERT_TRUE(db.GetFirstRecord());
    for (const Case& c : cases) {
        db.Read(c.field);
        EXPECT_STREQ((db.*c.getter)(), c.first) << c.field->GetName();
    }
    // The field pointers stay the same; moving to the next record changes what they read.
    ASSERT_TRUE(db.GetNextRecord());
    for (const Case& c : cases) {
        db.Read(c.field);
        EXPECT_STREQ((db.*c.getter)(), c.second) << c.field->GetName();
    }
}
