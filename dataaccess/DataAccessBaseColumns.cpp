// The column formatters: the getters the table writer calls once per cell.
// They read the current column's source field through the value readers of the
// connecting level and shape the text for the data files.
//
// They run for every cell of every exported row, so the common cases avoid the
// general pattern formatters (ColumnFormat.h).
#include "DataAccessBase.h"

#include "ColumnFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "DataAccessField.h"
#include "LogManager.h"
#include "PhoneNumber.h"

namespace {

constexpr char kZero[] = "0";
constexpr char kNotApplicable[] = "N/A";
constexpr char kYes[] = "Yes";
constexpr char kNo[] = "No";
constexpr char kOne[] = "1";
constexpr char kCurrencySign[] = "$";
constexpr char kGsKeyPrefix[] = "gs_";

// The day some sources store for "no date": 1 January 1900.
constexpr int kSentinelDay = 109573;
// Day 0 of OLE Automation dates, 30 December 1899: what an empty date column
// of the source reads as.
constexpr int kOleZeroDay = XDate::kOleEpochDay;

constexpr const char* kGroupTypes[] = {"activity", "athletic", "class", "enrollment", "lunch", "transit"};
constexpr const char* kYesWords[] = {"yes", "y"};
constexpr const char* kNoWords[] = {"no", "n"};

using ColumnFormat::FormatDate;
using ColumnFormat::FormatDateTime;
using ColumnFormat::FormatTime;

// Large enough for any double in fixed notation with two decimals
// (DBL_MAX has 309 digits), so no value is ever cut.
constexpr int kRealTextSize = 400;

// Counts the tab as a break, unlike IsLineBreak below, which leaves tabs in the text.
bool IsSingleLineBreak(char c)
{
    return c == '\t' || c == '\r' || c == '\n';
}

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// Overwrites byte for byte and keeps the length, so a carriage return with its line feed becomes
// two spaces, not one.
template <class Predicate>
void BlankOut(XString& text, Predicate predicate)
{
    char* bytes = text.Buffer();
    const int length = text.Length();
    for (int i = 0; i < length; ++i) {
        if (predicate(bytes[i]))
            bytes[i] = ' ';
    }
}

// The range from tab to carriage return also takes in line feed, vertical tab and form feed. A
// byte above 127 is outside it whether char is signed or not, so accented letters count as text.
bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Trim resizes the block even when nothing goes; values rarely carry blanks
// at their ends, so look first.
void TrimIfNeeded(XString& text)
{
    const int length = text.Length();
    // The length test must come first: an empty text has no first or last character to look at.
    if (length > 0 && (IsSpace(text[0]) || IsSpace(text[length - 1])))
        text.Trim();
}

bool IsAnyNoCase(const XString& text, const char* const* words, int count)
{
    for (int i = 0; i < count; ++i) {
        if (text.CompareNoCase(words[i]) == 0)
            return true;
    }
    return false;
}

// Takes the count from the array itself, so a word list can grow without a change at its callers.
template <size_t N>
bool IsAnyNoCase(const XString& text, const char* const (&words)[N])
{
    return IsAnyNoCase(text, words, static_cast<int>(N));
}

// The pattern must hold exactly one conversion, and that for a double. With "%.2f" the longest
// finite result is a sign, 309 digits, the point and two decimals, 313 characters, which fits the
// buffer.
XString FormatReal(const char* pattern, double value)
{
    char text[kRealTextSize];
    const int length = std::snprintf(text, sizeof text, pattern, value);
    XString result;
    // snprintf returns the length the full text needs, not the length written, and a negative
    // number on failure. Hence a failure gives the empty text, and the length is held to what the
    // buffer contains before its terminator.
    result.Assign(text, length < 0 ? 0 : (length < kRealTextSize ? length : kRealTextSize - 1));
    return result;
}

// Compares the whole text, not the number: "0" is emptied, while "0.00" and "00" stay.
XString ZeroToEmpty(XString text)
{
    if (text == kZero)
        return XString();
    return text;
}

}  // namespace

// ---- column formatters, in the order of their slots

XString DataAccessBase::ColumnText()
{
    if (!m_currentColumn)
        return XString();
    XString text = GetString(m_currentColumn->sourceField);
    TrimIfNeeded(text);
    BlankOut(text, IsSingleLineBreak);
    return text;
}

// Breaks and tabs inside the text are kept, so a cell from here can span several lines; ColumnText
// turns them into spaces.
XString DataAccessBase::ColumnMultiLineText()
{
    if (!m_currentColumn)
        return XString();
    XString text = GetString(m_currentColumn->sourceField);
    TrimIfNeeded(text);
    return text;
}

XString DataAccessBase::ColumnUpperText()
{
    XString text = ColumnText();
    text.MakeUpper();
    return text;
}

XString DataAccessBase::ColumnQuotedText()
{
    return ColumnText().Quoted();
}

XString DataAccessBase::ColumnNoZero()
{
    return ZeroToEmpty(ColumnText());
}

// Works on the text as given: no column is read and nothing is trimmed, so " 0" stays.
XString DataAccessBase::ColumnNoZero(const XString& text)
{
    return ZeroToEmpty(text);
}

XString DataAccessBase::ColumnBlankIfZero()
{
    return ColumnNoZero();
}

XString DataAccessBase::ColumnNoNA()
{
    XString text = ColumnText();
    if (text == kNotApplicable)
        return XString();
    return text;
}

// The marker is emptied before the phone formatter sees it, so the normaliser is never asked to
// read "N/A" as a number.
XString DataAccessBase::ColumnPhoneNoNA()
{
    XString text = ColumnText();
    if (text == kNotApplicable)
        text = XString();
    return FormatPhone(text);
}

XString DataAccessBase::ColumnMemo()
{
    XString text = ColumnText();
    BlankOut(text, IsLineBreak);
    return text;
}

XString DataAccessBase::ColumnSingleLine()
{
    return ColumnSingleLine(ColumnText());
}

// Works on a copy, so the caller's text keeps its breaks. The ends are not trimmed here; the
// getter without a parameter passes text that already is.
XString DataAccessBase::ColumnSingleLine(const XString& text)
{
    XString line(text);
    BlankOut(line, IsSingleLineBreak);
    return line;
}

// The sign is put before the finished number, with no thousands separators: 1234.5 gives
// "$1234.50" and -5 gives "$-5.00".
XString DataAccessBase::ColumnCurrency()
{
    if (!m_currentColumn)
        return XString();
    return XString(kCurrencySign) + FormatReal("%.2f", GetDouble(m_currentColumn->sourceField));
}

XString DataAccessBase::ColumnDate()
{
    if (!m_currentColumn)
        return XString();
    return FormatDate(GetDate(m_currentColumn->sourceField), m_dateFormat);
}

// A null field means the current column, not an empty value. Just the sentinel day is emptied
// here; unset and zero days go on to the formatter, whereas ColumnValidDate drops those too.
XString DataAccessBase::ColumnDateNoSentinel(DataAccessField* field)
{
    if (!field) {
        if (!m_currentColumn)
            return XString();
        field = m_currentColumn->sourceField;
    }
    const XDate date = GetDate(field);
    if (date.day == kSentinelDay)
        return XString();
    return FormatDate(date, m_dateFormat);
}

XString DataAccessBase::ColumnDateNoSentinel()
{
    return ColumnDateNoSentinel(nullptr);
}

XString DataAccessBase::ColumnValidDate(DataAccessField* field)
{
    if (!field) {
        if (!m_currentColumn)
            return XString();
        field = m_currentColumn->sourceField;
    }
    const XDate date = GetDate(field);
    // Four different days stand for "no date", and each needs its own test. OLE day 0 lies two
    // days before the sentinel, so neither of those two covers the other.
    if (date.day == kSentinelDay || date.day == XDate::kUnset || date.day == 0 || date.day == kOleZeroDay)
        return XString();
    return FormatDate(date, m_dateFormat);
}

XString DataAccessBase::ColumnValidDate()
{
    return ColumnValidDate(nullptr);
}

// The zero meant is a formatted text of exactly "0"; the day number is not looked at.
XString DataAccessBase::ColumnDateNoZero()
{
    return ZeroToEmpty(ColumnDate());
}

XString DataAccessBase::ColumnTime()
{
    if (!m_currentColumn)
        return XString();
    return FormatTime(GetTime(m_currentColumn->sourceField), m_timeFormat);
}

XString DataAccessBase::ColumnDateTime()
{
    if (!m_currentColumn)
        return XString();
    return FormatDateTime(GetDateTime(m_currentColumn->sourceField), m_dateTimeFormat);
}

XString DataAccessBase::ColumnDateTimeAsDate()
{
    if (!m_currentColumn)
        return XString();
    const XDateTime value = GetDateTime(m_currentColumn->sourceField);
    // The quick date formatter is used for the compact pattern alone. Any other pattern is applied
    // to the whole date-time value by its own formatter.
    if (m_dateFormat != ColumnFormat::kCompactDatePattern)
        return value.Format(m_dateFormat);
    // The date-time formatter gives the empty text for an unset time too.
    if (value.time.ms < 0)
        return XString();
    return FormatDate(value.date, m_dateFormat);
}

XString DataAccessBase::ColumnInt()
{
    if (!m_currentColumn)
        return XString();
    // Read as 64 bits, so a key such as 3000000000 keeps its digits. The cast settles the
    // constructor, because int64_t is plain long on some platforms.
    return XString(static_cast<long long>(GetInt64(m_currentColumn->sourceField)));
}

XString DataAccessBase::ColumnIntNoZero()
{
    return ZeroToEmpty(ColumnInt());
}

bool DataAccessBase::ColumnBool(DataAccessField* field)
{
    if (!field) {
        if (!m_currentColumn)
            return false;
        field = m_currentColumn->sourceField;
    }
    return GetBool(field);
}

XString DataAccessBase::ColumnYesNo(bool value)
{
    return value ? kYes : kNo;
}

XString DataAccessBase::ColumnYesNo()
{
    return ColumnYesNo(m_currentColumn && GetBool(m_currentColumn->sourceField));
}

// The inverse of ColumnYesNo, also without a current column: that one then gives "No" and this one
// "Yes".
XString DataAccessBase::ColumnNoYes()
{
    return (m_currentColumn && GetBool(m_currentColumn->sourceField)) ? kNo : kYes;
}

// A null field counts as false and gives "Yes"; unlike in ColumnBool, it does not fall back to the
// current column.
XString DataAccessBase::ColumnNoYes(DataAccessField* field)
{
    return (field && GetBool(field)) ? kNo : kYes;
}

XString DataAccessBase::ColumnYesBlank(bool value)
{
    return value ? kYes : "";
}

XString DataAccessBase::ColumnYesBlank()
{
    if (!m_currentColumn)
        return XString();
    // The pointer's type picks the overload that reads the field. A pointer unrelated to
    // DataAccessField would convert to bool instead and give "Yes" whenever it is not null.
    return ColumnYesBlank(m_currentColumn->sourceField);
}

XString DataAccessBase::ColumnYesBlank(DataAccessField* field)
{
    return ColumnYesBlank(GetBool(field));
}

XString DataAccessBase::ColumnOneZero()
{
    return ColumnBool(nullptr) ? kOne : kZero;
}

// Has three results: "Y" or "yes" gives "1", "NO" gives "0", and a word in neither list, such as
// "true", gives the empty text. An empty value stays empty and does not become "0".
XString DataAccessBase::ColumnFlag()
{
    const XString text = ColumnText();
    if (text.Length() == 0 || text == kOne || text == kZero)
        return text;
    if (IsAnyNoCase(text, kYesWords))
        return kOne;
    if (IsAnyNoCase(text, kNoWords))
        return kZero;
    return XString();
}

// Judges the text, not GetBool's reading of the field, so "1", "y" and "Yes" are true but "true"
// and "2" are not.
bool DataAccessBase::IsColumnTrue()
{
    const XString text = ColumnText();
    return text == kOne || IsAnyNoCase(text, kYesWords);
}

XString DataAccessBase::ColumnWholeNumber()
{
    if (!m_currentColumn)
        return XString();
    // Saturated instead of left to the undefined conversion of a value out of
    // range (or not a number, which gives 0).
    const double value = std::trunc(GetDouble(m_currentColumn->sourceField));
    int whole = 0;
    // Both int limits are exact as doubles, so 3e9 ends at 2147483647. A NaN fails both
    // comparisons and then the isnan test, which leaves the 0 set above.
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        whole = std::numeric_limits<int>::max();
    else if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        whole = std::numeric_limits<int>::min();
    else if (!std::isnan(value))
        whole = static_cast<int>(value);
    return XString(whole);
}

XString DataAccessBase::ColumnFloatText()
{
    if (!m_currentColumn)
        return XString();
    return FormatReal("%f", GetFloat(m_currentColumn->sourceField));
}

// Rounds, where ColumnWholeNumber cuts: 2.7 gives "3" here and "2" there. A null field means the
// current column.
XString DataAccessBase::ColumnFloat(DataAccessField* field)
{
    if (!field) {
        if (!m_currentColumn)
            return XString();
        field = m_currentColumn->sourceField;
    }
    return FormatReal("%.0f", GetFloat(field));
}

XString DataAccessBase::ColumnFloat()
{
    return ColumnFloat(nullptr);
}

// A known word comes back in the spelling of the list, so "Athletic" becomes "athletic"; an
// unknown one passes with its case unchanged.
XString DataAccessBase::ColumnGroupType()
{
    XString text = ColumnText();
    for (const char* word : kGroupTypes) {
        if (text.CompareNoCase(word) == 0)
            return word;
    }
    return text;
}

// The prefix is added without a test of the text: "42" gives "gs_42", and an empty text gives the
// prefix alone.
XString DataAccessBase::ColumnGsKey(const XString& text)
{
    return XString(kGsKeyPrefix) + text;
}

XString DataAccessBase::ColumnGsKey()
{
    return ColumnGsKey(ColumnText());
}

// ---- value reader of this level

XString DataAccessBase::IntTextNoZero(DataAccessField* field)
{
    if (!field)
        return XString();
    const std::int64_t value = GetInt64(field);
    // Tests the number before any text is formed. A null field has already given the empty text,
    // with no fallback to the current column.
    if (value == 0)
        return XString();
    return XString(static_cast<long long>(value));
}

// ---- getters used by member-function pointer

XString DataAccessBase::ConstantYes()
{
    // Reads no column, so the answer is the same for every row.
    return kYes;
}

XString DataAccessBase::ColumnPhone()
{
    return FormatPhone(ColumnText());
}

XString DataAccessBase::FormatPhone(const XString& text)
{
    XString phone;
    XString warning;
    // Fills both the number and the warning. A warning is only logged; the number is returned as
    // the normaliser left it, so a doubtful phone does not stop the export.
    NormalizePhoneNumber(phone, text, warning);
    if (warning.Length() > 0)
        Log(LogInformational, warning, XString());
    return phone;
}
