#include "XDateTime.h"

#include <climits>
#include <cstring>

#include "XClock.h"

namespace {

constexpr const char* kTimePattern = "HH:NN:SS.LLL";
// The time follows the date and one separator: "YYYY-MM-DD HH:NN:SS.LLL".
constexpr int kTimeOffset = 11;

int ClampToInt(long long value)
{
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// Splits the clock part of a span into whole days and the rest of a day, so
// that spans of many hours neither overflow nor lose days.
void SplitClock(const XDateTimeSpan& span, long long* wholeDays, XTime* rest)
{
    const long long total = static_cast<long long>(span.milliseconds) +
                            static_cast<long long>(span.hours) * XTime::kMsPerHour +
                            static_cast<long long>(span.minutes) * XTime::kMsPerMinute +
                            static_cast<long long>(span.seconds) * XTime::kMsPerSecond;
    *wholeDays = total / XTime::kMsPerDay;
    *rest = XTime(static_cast<int>(total % XTime::kMsPerDay));
}

} // namespace

XDateTime::XDateTime(const double& oleDate) : date(oleDate), time(oleDate)
{
}

void XDateTime::SetNow()
{
    *this = XClock::Now();
}

void XDateTime::Add(const XDateTimeSpan& span)
{
    long long wholeDays = 0;
    XTime rest;
    SplitClock(span, &wholeDays, &rest);
    int carried = 0;
    XTime::AddCarry(rest, time, &carried);
    date.Add({span.years, span.months, ClampToInt(span.days + wholeDays + carried)});
}

void XDateTime::Subtract(const XDateTimeSpan& span)
{
    long long wholeDays = 0;
    XTime rest;
    SplitClock(span, &wholeDays, &rest);
    int borrowed = 0;
    XTime::SubtractBorrow(rest, time, &borrowed);
    date.Subtract({span.years, span.months, ClampToInt(span.days + wholeDays + borrowed)});
}

bool XDateTime::operator>(const XDateTime& other) const
{
    if (date != other.date)
        return date > other.date;
    return time.ms > other.time.ms;
}

XString XDateTime::Format(const XString& pattern) const
{
    // The date letters go first, so "mm" is the month and "nn" the minutes,
    // and the time formatter sees the date already written.
    return time.Format(date.Format(pattern));
}

bool XDateTime::Parse(const char* pattern, const char* text)
{
    date.Parse(pattern, text);
    XTime::Parse(&time, pattern, text);
    return !IsUnset();
}

void XDateTime::FromString(const char* text)
{
    date.FromString(text);
    time = XTime();
    if (text && std::strlen(text) > static_cast<size_t>(kTimeOffset))
        XTime::Parse(&time, kTimePattern, text + kTimeOffset);
}
