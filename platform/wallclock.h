#pragma once
// Wall-clock time for time stamps and calendar texts.
//
// The program reads the date and time of day through these functions so
// that tests can put the clock at a chosen moment: while the test wall clock
// is on, "now" is its file time and local time is that time moved by a fixed
// offset, independent of the machine's time zone.
#include <cstdint>

#include "platform/clock.h"

namespace plat {

// The current system time as a file time (100 ns units since 1601, UTC).
uint64_t WallFileTimeNow();
// The current local calendar time.
void WallLocalTime(LocalTime* out);
// A file time as local calendar time. Result false when it cannot be
// converted (before 1970).
bool WallFileTimeToLocal(uint64_t fileTime, LocalTime* out);
// A file time as UTC calendar time (no time zone involved). Result false
// only when the year would not fit in an int.
bool FileTimeToUtc(uint64_t fileTime, LocalTime* out);
// The file time of a UTC calendar date and time (milliseconds included).
uint64_t UtcToFileTime(int year, int month, int day, int hour, int minute, int second, int millisecond);

// Test wall clock: while on, WallFileTimeNow gives fileTime (moved only by
// AdvanceTestWallClock) and local time is UTC plus localOffsetMinutes.
void SetTestWallClock(bool on, uint64_t fileTime = 0, int localOffsetMinutes = 0);
void AdvanceTestWallClock(uint64_t fileTimeUnits);

}  // namespace plat
