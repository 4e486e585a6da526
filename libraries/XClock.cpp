/*
 * Supplies the current local date and time, either from the system or from a value pinned by
 * SetFixed until UseSystem is called. The tick count is separate: it reads the monotonic clock and
 * ignores the pinned value.
 */
#include "XClock.h"

#include <ctime>

namespace {

struct ClockState {
    bool fixed = false;
    XDateTime value;
};

ClockState& State()
{
    // Built on first use, so static initialisers in other files can already call the clock.
    static ClockState state;
    return state;
}

XDateTime SystemNow()
{
    timespec now{};
    // One reading feeds both date and time, so they cannot fall on different sides of midnight.
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    XDateTime result;
    result.date.SetYMD(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    result.time = XTime(local.tm_hour * XTime::kMsPerHour + local.tm_min * XTime::kMsPerMinute +
                        // A leap second (tm_sec 60) stays inside the day.
                        (local.tm_sec > 59 ? 59 : local.tm_sec) * XTime::kMsPerSecond +
                        static_cast<int>(now.tv_nsec / 1000000));
    return result;
}

} // namespace

XDateTime XClock::Now()
{
    const ClockState& state = State();
    return state.fixed ? state.value : SystemNow();
}

void XClock::SetFixed(const XDateTime& now)
{
    State().fixed = true;
    State().value = now;
}

void XClock::UseSystem()
{
    State().fixed = false;
}

std::uint64_t XGetTickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}
