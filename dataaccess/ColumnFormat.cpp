/*
 * Turns dates and times into text, either appended to a string or returned. Each public function
 * first turns away unset values, marked by a negative day or millisecond count. It then writes the
 * one pattern it knows into a stack buffer through PutNumber, and leaves any other pattern to the
 * value's own Format.
 */
#include "ColumnFormat.h"

#include <charconv>

namespace ColumnFormat {

namespace {

constexpr int kHoursPerHalfDay = 12;
// Room for every text the compact patterns give.
constexpr int kTextSize = 48;

// Writes value with at least width digits (zero-padded) and returns the end.
char* PutNumber(char* out, char* end, int value, int width)
{
    // Sixteen characters hold any 32-bit int with its sign, so to_chars has room.
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const int length = static_cast<int>(result.ptr - digits);
    // The width is a minimum: with 2, 7 becomes "07", while a longer number is written whole. Both
    // loops stop at end.
    for (int i = length; i < width && out < end; ++i)
        *out++ = '0';
    for (int i = 0; i < length && out < end; ++i)
        *out++ = digits[i];
    return out;
}

// The compact form of a set date into text; the end.
char* CompactDate(const XDate& date, char* text, char* end)
{
    int year = 0, month = 0, day = 0;
    date.GetYMD(&year, &month, &day);
    // The year is not padded, month and day are: 5 March 2024 gives "20240305".
    char* out = PutNumber(text, end, year, 0);
    out = PutNumber(out, end, month, 2);
    return PutNumber(out, end, day, 2);
}

char* CompactTime(const XTime& time, char* text, char* end)
{
    // Seconds are dropped, not rounded. 14:05:59 is 50759000 ms, which is 14 whole hours and 845
    // whole minutes; 845 % 60 is 5, giving "1405".
    char* out = PutNumber(text, end, time.ms / XTime::kMsPerHour, 2);
    return PutNumber(out, end, time.ms / XTime::kMsPerMinute % 60, 2);
}

XString Text(const char* text, const char* end)
{
    // The buffer has no terminating zero, so the length must be passed.
    XString result;
    result.Assign(text, static_cast<int>(end - text));
    return result;
}

}  // namespace

void AppendDate(std::string& out, const XDate& date, const XString& pattern)
{
    if (date.day < 0)
        return;
    if (pattern == kCompactDatePattern) {
        char text[kTextSize];
        // The two pointers are taken as a range, so the digits reach out without an XString in
        // between.
        out.append(text, CompactDate(date, text, text + sizeof text));
        return;
    }
    const XString formatted = date.Format(pattern);
    out.append(formatted.Buffer(), static_cast<size_t>(formatted.Length()));
}

void AppendTime(std::string& out, const XTime& time, const XString& pattern)
{
    if (time.ms < 0)
        return;
    if (pattern == kCompactTimePattern) {
        char text[kTextSize];
        out.append(text, CompactTime(time, text, text + sizeof text));
        return;
    }
    const XString formatted = time.Format(pattern);
    out.append(formatted.Buffer(), static_cast<size_t>(formatted.Length()));
}

XString FormatDate(const XDate& date, const XString& pattern)
{
    if (date.day < 0)
        return XString();
    if (pattern == kCompactDatePattern) {
        char text[kTextSize];
        return Text(text, CompactDate(date, text, text + sizeof text));
    }
    return date.Format(pattern);
}

XString FormatTime(const XTime& time, const XString& pattern)
{
    if (time.ms < 0)
        return XString();
    if (pattern == kCompactTimePattern) {
        char text[kTextSize];
        return Text(text, CompactTime(time, text, text + sizeof text));
    }
    return time.Format(pattern);
}

XString FormatDateTime(const XDateTime& value, const XString& pattern)
{
    // Both parts must be set; a date without a time gives the empty text too.
    if (value.date.day < 0 || value.time.ms < 0)
        return XString();
    if (pattern == kUsDateTimePattern) {
        int year = 0, month = 0, day = 0;
        value.date.GetYMD(&year, &month, &day);
        const int ms = value.time.ms;
        const int hours = ms / XTime::kMsPerHour;
        // Hours 0 and 12 both leave 0 and are written as 12, while 13 becomes 1. The AM or PM mark
        // is taken from hours, because clockHour no longer tells the halves of the day apart.
        int clockHour = hours % kHoursPerHalfDay;
        if (clockHour == 0)
            clockHour = kHoursPerHalfDay;
        char text[kTextSize];
        // Only PutNumber looks at end, so kTextSize must leave room for the separators as well;
        // "12/31/2024 11:59:59 PM" takes 22 characters.
        char* const end = text + sizeof text;
        char* out = PutNumber(text, end, month, 2);
        *out++ = '/';
        out = PutNumber(out, end, day, 2);
        *out++ = '/';
        out = PutNumber(out, end, year, 0);
        *out++ = ' ';
        // The hour before a separator is not padded: "2:30:00 PM".
        out = PutNumber(out, end, clockHour, 0);
        *out++ = ':';
        out = PutNumber(out, end, ms / XTime::kMsPerMinute % 60, 2);
        *out++ = ':';
        out = PutNumber(out, end, ms / XTime::kMsPerSecond % 60, 2);
        *out++ = ' ';
        *out++ = hours < kHoursPerHalfDay ? 'A' : 'P';
        *out++ = 'M';
        return Text(text, out);
    }
    return value.Format(pattern);
}

}  // namespace ColumnFormat
