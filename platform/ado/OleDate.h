#pragma once

namespace ado {

// VT_DATE values: days since 1899-12-30 with the time of day as the fraction.
// Before that day the whole part counts back while the fraction still counts
// forward (-1.25 is 1899-12-29 06:00), as OLE Automation defines it.
class OleDate {
public:
    static constexpr int kMinYear = 100;
    static constexpr int kMaxYear = 9999;
    static constexpr long kMillisecondsPerDay = 86400000L;

    // False when the parts are not a date within years 100..9999 or not a time of day.
    static bool FromParts(int year, int month, int day, int hour, int minute, int second, int millisecond,
                          double& value);
    // Whole days since 1899-12-30 of a calendar date (no range check).
    static long DaysFromEpoch(int year, int month, int day);
};

}  // namespace ado
