#pragma once

#include "XString.h"

// A time of day in milliseconds since midnight (0 to 86,399,999), -1 when
// unset.
class XTime {
public:
    static constexpr int kUnset = -1;
    static constexpr int kMsPerSecond = 1000;
    static constexpr int kMsPerMinute = 60 * kMsPerSecond;
    static constexpr int kMsPerHour = 60 * kMsPerMinute;
    static constexpr int kMsPerDay = 24 * kMsPerHour;

    XTime() = default;
    XTime(int milliseconds) : ms(milliseconds) {}
    explicit XTime(const double& oleDate);

    XTime& operator=(int milliseconds) { ms = milliseconds; return *this; }

    // this - other, wrapped into one day.
    XTime operator-(const XTime& other) const;

    // q = q + p wrapped into a day; *days receives the whole days carried out.
    static void AddCarry(const XTime& p, XTime& q, int* days);
    // q = q - p wrapped into a day; *days receives the whole days borrowed.
    static void SubtractBorrow(const XTime& p, XTime& q, int* days);
    static void SubtractWrap(const XTime& p, XTime& q);

    bool operator==(const XTime& other) const { return ms == other.ms; }
    bool operator!=(const XTime& other) const { return ms != other.ms; }

    XString Format(const char* pattern) const;
    XString Format(const XString& pattern) const;
    static bool Parse(XTime* out, const char* pattern, const char* text);

    int ms = kUnset;
};
