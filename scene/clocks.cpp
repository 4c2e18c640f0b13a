#include "scene/clocks.h"

#include "base/services.h"

namespace {
uint16_t g_raceClockHour = 0;
uint16_t g_raceClockMinute = 0;
}  // namespace

void SetRaceClockHourMinute(uint16_t hour, uint16_t minute) {
    g_raceClockHour = hour;
    g_raceClockMinute = minute;
}

void GetRaceClockHourMinute(uint16_t* hour, uint16_t* minute) {
    *hour = g_raceClockHour;
    *minute = g_raceClockMinute;
}
