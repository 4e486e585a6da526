/*
 * Short builders for the date and time values of tests.
 */
#include "TestDates.h"

XDate Ymd(int y, int m, int d)
{
    XDate date;
    date.SetYMD(y, m, d);
    return date;
}

XTime Hms(int h, int n, int s)
{
    return XTime(h * XTime::kMsPerHour + n * XTime::kMsPerMinute + s * XTime::kMsPerSecond);
}
