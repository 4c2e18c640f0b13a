#pragma once
// The race clock that track-side clock screens show.
#include <cstdint>

// Keeps the hour and minute of the race clock's calendar time; the clock
// texts of the on-screen display read them back.
void SetRaceClockHourMinute(uint16_t hour, uint16_t minute);
