/*
 * Converts calendar parts to OLE Automation dates. The parts are checked first, then the day count
 * comes from the difference of two civil day numbers and the time of day is added as a fraction.
 */
#include "OleDate.h"

namespace ado {

namespace {

// Days from 1970-01-01 (proleptic Gregorian calendar), after H. Hinnant's
// days_from_civil.
long DaysFromCivil(long y, unsigned m, unsigned d) {
    // The year is counted from March, so a leap day falls at its end; January and February belong
    // to the year before.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // For March onwards the -3 wraps in unsigned arithmetic and still gives the right month: 12
    // becomes 9. For 1899-12-30, doy is 304 and the function returns -25569.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

long OleDate::DaysFromEpoch(int year, int month, int day) {
    return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
           DaysFromCivil(1899, 12, 30);
}

bool OleDate::FromParts(int year, int month, int day, int hour, int minute, int second, int millisecond,
                        double& value) {
    // The month is tested before DaysInMonth runs, because that indexes its table with month - 1.
    if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return false;
    long days = DaysFromEpoch(year, month, day);
    long ms = ((hour * 60L + minute) * 60L + second) * 1000L + millisecond;
    double fraction = static_cast<double>(ms) / kMillisecondsPerDay;
    // Before day zero the fraction is subtracted to move away from zero: 1899-12-28 18:00 is -2 -
    // 0.75 = -2.75.
    value = days >= 0 ? days + fraction : days - fraction;
    return true;
}

}  // namespace ado
