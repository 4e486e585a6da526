/*
 * Keeps a time of day as a count of milliseconds from midnight and converts it from OLE dates and
 * to and from pattern text. A negative count means no time: Format gives empty text for it, and
 * the arithmetic ignores such an operand or starts from 0 in its place. AddCarry and
 * SubtractBorrow change their second argument and hand whole days to the caller, while operator-
 * and SubtractWrap drop the days. Format and Parse share the field letters H, N, S, L and A, but
 * Parse is looser about run lengths and separators.
 */
#include "XTime.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kHoursPerHalfDay = 12;
// Digits beyond this are ignored so that a long run of pattern letters
// cannot overflow the value it builds.
constexpr long long kDigitCap = 1000000000LL;

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsTimeLetter(char upper)
{
    return upper == 'A' || upper == 'H' || upper == 'L' || upper == 'N' || upper == 'S';
}

std::string Padded(int value, int width)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

} // namespace

XTime::XTime(const double& oleDate)
{
    // Returns before ms is assigned, so a date of exactly 0 is not read as midnight.
    if (oleDate == 0.0 || !std::isfinite(oleDate))
        return;
    // Before 1899-12-30 the OLE fraction still counts forward from midnight
    // (-1.25 is 06:00 on 1899-12-29), so the fraction is taken unsigned.
    // The fraction is a binary approximation of the time of day: cutting it
    // reads 12:34:56.789 as 12:34:56.788, so it is rounded to the millisecond
    // (and kept inside the day).
    const double fraction = std::fabs(oleDate - std::trunc(oleDate));
    // A fraction of 0.9999999999 rounds to 86400000, a full day, which the next line holds at
    // 23:59:59.999.
    const long long value = std::llround(fraction * kMsPerDay);
    ms = static_cast<int>(value >= kMsPerDay - 1 ? kMsPerDay - 1 : value);
}

// The result wraps within the day: 01:00 minus 02:00 is 23:00.
XTime XTime::operator-(const XTime& other) const
{
    XTime result(*this);
    SubtractWrap(other, result);
    return result;
}

// Adds p to q. With p at 25 hours and q at 23:30, one day comes from p itself and one from the
// sum, so q becomes 00:30 and days 2.
void XTime::AddCarry(const XTime& p, XTime& q, int* days)
{
    int count = 0;
    if (p.ms >= 0) {
        count = p.ms / kMsPerDay;
        long long value = (q.ms < 0 ? 0 : q.ms) + static_cast<long long>(p.ms % kMsPerDay);
        count += static_cast<int>(value / kMsPerDay);
        q.ms = static_cast<int>(value % kMsPerDay);
    }
    if (days)
        *days = count;
}

// Subtracts p from q. With q at 01:00 and p at 02:00, q becomes 23:00 and days 1.
void XTime::SubtractBorrow(const XTime& p, XTime& q, int* days)
{
    int count = 0;
    if (p.ms >= 0) {
        count = p.ms / kMsPerDay;
        // One day is borrowed in advance so the difference never goes
        // negative; whole days left over are given back.
        long long value = (q.ms < 0 ? 0 : q.ms) + static_cast<long long>(kMsPerDay);
        ++count;
        value -= p.ms % kMsPerDay;
        // The count goes below 0 when q holds more whole days than p: 49 hours minus 1 hour leaves
        // q at 0 and days at -2.
        count -= static_cast<int>(value / kMsPerDay);
        q.ms = static_cast<int>(value % kMsPerDay);
    }
    if (days)
        *days = count;
}

void XTime::SubtractWrap(const XTime& p, XTime& q)
{
    SubtractBorrow(p, q, nullptr);
}

XString XTime::Format(const XString& pattern) const
{
    // The cast selects the other overload; without it this function would call itself.
    return Format(static_cast<const char*>(pattern));
}

XString XTime::Format(const char* pattern) const
{
    std::string text;
    if (ms >= 0 && pattern) {
        // Hours are not reduced to 24, so a count of 25 hours prints as 25.
        const int hours = ms / kMsPerHour;
        const int minutes = ms / kMsPerMinute % 60;
        const int seconds = ms / kMsPerSecond % 60;
        const int millis = ms % kMsPerSecond;
        // Only the upper-case marker switches to the 12-hour clock; "aa"
        // still prints AM/PM.
        const bool twelveHour = std::strstr(pattern, "AA") != nullptr;

        for (size_t i = 0; pattern[i];) {
            const char letter = AsciiUpper(pattern[i]);
            if (!IsTimeLetter(letter)) {
                text += pattern[i++];
                continue;
            }
            // The whole run of a letter is measured first, because only exact lengths are fields;
            // HHH is copied as it stands.
            size_t run = 1;
            while (AsciiUpper(pattern[i + run]) == letter)
                ++run;
            const char after = pattern[i + run];
            if (letter == 'H' && run == 2) {
                int h = hours;
                if (twelveHour) {
                    // Hour 0 becomes 12 and 13 becomes 1, while 12 stays, so 13:05 under HH:NN AA
                    // gives 1:05 PM.
                    if (h == 0)
                        h = kHoursPerHalfDay;
                    else if (h > kHoursPerHalfDay && h < 2 * kHoursPerHalfDay)
                        h -= kHoursPerHalfDay;
                }
                // Unpadded before a separator (9:05), padded when the hour
                // runs straight into other fields or ends the text (0905).
                text += (after == 0 || IsAsciiLetter(after)) ? Padded(h, 2) : std::to_string(h);
            } else if (letter == 'N' && run == 2) {
                text += Padded(minutes, 2);
            } else if (letter == 'S' && run == 2) {
                text += Padded(seconds, 2);
            } else if (letter == 'L' && run == 3) {
                text += Padded(millis, 3);
            } else if (letter == 'A' && run == 2) {
                text += hours < kHoursPerHalfDay ? "AM" : "PM";
            } else {
                text.append(pattern + i, run);
            }
            i += run;
        }
    }
    return XString(text.c_str());
}

// Walks pattern and text side by side until either ends. Fields not reached stay 0, so 9 under
// HH:NN is 09:00, but without an hour the parse fails.
bool XTime::Parse(XTime* out, const char* pattern, const char* text)
{
    const char* p = pattern ? pattern : "";
    const char* t = text ? text : "";
    long long hours = -1, minutes = 0, seconds = 0, millis = 0;
    int markerLetters = 0;
    char firstMarker = 0;

    while (*p && *t) {
        const char letter = AsciiUpper(*p);
        if (letter == 'A') {
            // A marker letter in the pattern takes one A, M or P from the text; otherwise it is
            // used up and the text stays where it is.
            const char c = AsciiUpper(*t);
            if (c == 'A' || c == 'M' || c == 'P') {
                if (markerLetters++ == 0)
                    firstMarker = c;
                ++t;
            }
            ++p;
        } else if (letter == 'H' || letter == 'N' || letter == 'S' || letter == 'L') {
            long long value = 0;
            bool any = false;
            // Each pattern letter takes at most one digit, and a non-digit uses up the letter
            // only. In 9:05 under HH:NN the second H meets the colon and leaves it for the
            // pattern's own colon.
            while (*p && *t && AsciiUpper(*p) == letter) {
                if (IsAsciiDigit(*t)) {
                    if (value < kDigitCap)
                        value = value * 10 + (*t - '0');
                    any = true;
                    ++t;
                }
                ++p;
            }
            switch (letter) {
            case 'H':
                if (any)
                    hours = value;
                break;
            case 'N': minutes = value; break;
            case 'S': seconds = value; break;
            case 'L': millis = value; break;
            }
        } else {
            ++p;
            ++t;
        }
    }

    bool patternHasMarker = false;
    // The whole pattern is searched because the loop above may have stopped before reaching the
    // marker.
    for (const char* s = pattern ? pattern : ""; *s; ++s)
        patternHasMarker = patternHasMarker || AsciiUpper(*s) == 'A';
    const bool markerPresent = markerLetters >= 2;
    // 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
    if (markerPresent && hours >= 0) {
        if (firstMarker == 'P' && hours < kHoursPerHalfDay)
            hours += kHoursPerHalfDay;
        else if (firstMarker != 'P' && hours == kHoursPerHalfDay)
            hours = 0;
    }

    XTime result;
    if (hours >= 0 && (!patternHasMarker || markerPresent)) {
        // Fields are summed as they are, so 09:75 gives 10:15. The digit cap keeps this sum within
        // 64 bits, and a total too large for ms leaves the result unset.
        const long long total = hours * kMsPerHour + minutes * kMsPerMinute + seconds * kMsPerSecond + millis;
        if (total <= INT_MAX)
            result.ms = static_cast<int>(total);
    }
    // Written on failure too, so the caller's old value does not survive.
    if (out)
        *out = result;
    return result.ms != kUnset;
}
