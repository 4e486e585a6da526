#include "AttendanceWindow.h"

namespace {
constexpr int kWindowDays = 6;  // days added to a window's first day: 7 days shared at the edges
constexpr int kDayZero = 0;
} // namespace

bool NextAttendanceWindow(XDate& cursor, XDate& from, XDate& to, const XDate& start,
                          const XDate& end, bool extendEnd)
{
    // An unset start counts as day 0. Taken as it is, one bad calendar row made a
    // first run step week by week from the year 1600: about 26,000 windows, each
    // one query against the source.
    const XDate first = start.day == XDate::kUnset ? XDate(kDayZero) : start;

    XDate limit;
    limit.SetToday();
    if (limit > end)
        limit = end;
    if (limit < first)
        limit = first;

    if (cursor.day == XDate::kUnset || cursor < first)
        cursor = first;

    if (first.day == kDayZero && cursor.day == kDayZero) {
        from = XDate();
        cursor = limit;
    } else {
        from = cursor > limit ? limit : cursor;
    }

    if (limit > cursor + kWindowDays) {
        to = cursor + kWindowDays;
        cursor = to;
        return false;
    }
    if (extendEnd)
        limit = limit + 1;
    to = limit;
    cursor = to;
    return true;
}
