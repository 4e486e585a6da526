#pragma once

#include "XString.h"

// Years, months and days to add to or subtract from a date. Always
// non-negative: the direction is chosen by XDate::Add or XDate::Subtract.
struct XDateSpan {
    int years = 0;
    int months = 0;
    int days = 0;
};

// A calendar date held as a day number: days since 1600-01-01 in the
// proleptic Gregorian calendar, -1 when unset. Day numbers are what the
// run-state file and the date arithmetic of the export rely on, so the
// epoch and the March-based counting below must not change.
class XDate {
public:
    static constexpr int kUnset = -1;
    static constexpr int kFirstYear = 1600;
    // Day number of 1899-12-30, day 0 of OLE Automation dates.
    static constexpr int kOleEpochDay = 109571;

    XDate() = default;
    XDate(int dayNumber) : day(dayNumber) {}
    XDate(const char* pattern, const char* text);
    explicit XDate(const double& oleDate);

    XDate& operator=(int dayNumber) { day = dayNumber; return *this; }

    void SetToday();
    void GetYMD(int* year, int* month, int* dayOfMonth) const;
    void SetYMD(int year, int month, int dayOfMonth);
    static int DaysInMonth(int month, int year);
    static bool IsLeapYear(int year);

    XDate operator+(int days) const { return XDate(day + days); }
    XDate operator-(int days) const { return XDate(day - days); }
    int operator-(const XDate& other) const { return day - other.day; }

    void Add(XDateSpan span);
    void Subtract(XDateSpan span);

    // Unset (-1) sorts before every set date, which is plain integer order.
    bool operator==(const XDate& other) const { return day == other.day; }
    bool operator!=(const XDate& other) const { return day != other.day; }
    bool operator>=(const XDate& other) const { return day >= other.day; }
    bool operator<(const XDate& other) const { return day < other.day; }
    bool operator>(const XDate& other) const { return day > other.day; }

    XString Format(const char* pattern) const;
    XString Format(const XString& pattern) const;
    void Format(XString& out, const char* pattern) const;
    bool Parse(const char* pattern, const char* text);

    XString ToString() const;
    bool FromString(const char* text);

    // Process-wide start-up state, filled by a static initialiser.
    static void InitCenturyWindow();
    // The window as it would be in the given current year (tests fix it).
    static void InitCenturyWindow(int currentYear);
    static void LoadNames();

    int day = kUnset;
};
