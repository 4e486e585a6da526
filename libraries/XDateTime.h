#pragma once

#include "XDate.h"
#include "XTime.h"

// Calendar and clock parts to add to or subtract from a date-time; always
// non-negative, the direction is chosen by XDateTime::Add or ::Subtract.
struct XDateTimeSpan {
    int years = 0;
    int months = 0;
    int days = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int milliseconds = 0;
};

// A date and a time of day; either part may be unset on its own.
class XDateTime {
public:
    XDateTime() = default;
    XDateTime(const XDate& d) : date(d) {}
    XDateTime(XDate d, XTime t) : date(d), time(t) {}
    explicit XDateTime(const double& oleDate);

    // The local date and time to the millisecond (through XClock, so tests
    // can fix it).
    void SetNow();

    void Add(const XDateTimeSpan& span);
    void Subtract(const XDateTimeSpan& span);

    bool IsUnset() const { return date.day == XDate::kUnset && time.ms == XTime::kUnset; }
    bool operator>(const XDateTime& other) const;

    XString Format(const XString& pattern) const;
    bool Parse(const char* pattern, const char* text);
    void FromString(const char* text);

    XDate date;
    XTime time;
};
