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
