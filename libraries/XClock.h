#pragma once

#include <cstdint>

#include "XDateTime.h"

// The one source of "now" for XDate::SetToday and XDateTime::SetNow. Tests
// fix it so that time stamps in golden files and "today" stay the same from
// run to run; the program itself always reads the system clock.
class XClock {
public:
    // The local date and time to the millisecond, or the fixed value.
    static XDateTime Now();
    static void SetFixed(const XDateTime& now);
    static void UseSystem();
};

// Milliseconds from a steady clock that does not jump with the wall clock;
// the counterpart of the Windows tick counter, without its 49-day wrap.
std::uint64_t XGetTickCount();
