#pragma once

#include "XDate.h"
#include "XTime.h"

// The date of a year, month and day.
XDate Ymd(int y, int m, int d);

// The time of day of hours, minutes and seconds.
XTime Hms(int h, int n, int s);
