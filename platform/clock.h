#pragma once
// Clocks and local time.
#include <cstdint>

namespace plat {

// Monotonic millisecond clock. It wraps at 2^32; take differences as
// uint32_t (TimeMs() - start) so that the wrap does no harm.
uint32_t TimeMs();

// Tests can replace the clock: while the test clock is on, TimeMs returns
// its value, which only moves when told.
void SetTestClock(bool on, uint32_t ms = 0);
void AdvanceTestClock(uint32_t ms);

void SleepMs(uint32_t ms);

// The pace of the clock: at rate r, TimeMs runs r times as fast as the
// wall clock from the moment it is set, and SleepMs sleeps 1/r of what it
// is asked. Tests of whole multiplayer races between programs use it
// (through the program's "VKR_CLOCK_RATE" environment variable) to race
// three laps in a fraction of their real time; every program of such a
// race runs at the same rate, so their clocks agree. 1..16; 1 by default.
void SetClockRate(int rate);
int ClockRate();

// Local calendar time.
struct LocalTime {
    int year;
    int month;    // 1..12
    int day;      // 1..31
    int weekday;  // 0 = Sunday
    int hour, minute, second, millisecond;
};
void GetLocalTime(LocalTime* out);
// Converts a file time (100 ns units since 1601, UTC) to local time.
bool FileTimeToLocal(uint64_t fileTime, LocalTime* out);

}  // namespace plat
