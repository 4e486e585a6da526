#pragma once

#include "XDate.h"

// Steps through the 7-day windows in which attendance is read, from start up
// to today (kept within start and end). Sets from and to of the next window
// and moves the cursor to its end; true for the last window. Consecutive
// windows share their boundary day. With extendEnd the last window ends one
// day after today (or end).
//
// A start of day 0 (or an unset start) gives one window with an unset from:
// everything up to the limit at once.
bool NextAttendanceWindow(XDate& cursor, XDate& from, XDate& to, const XDate& start,
                          const XDate& end, bool extendEnd);
