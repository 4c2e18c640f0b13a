#pragma once
// Stand-in, replaced by the race object of the race session module (race/):
// the race as the track world's start lights and wind see it, the few values they read, and how often the cars
// were prepared for a start. CurrentRaceSession gives it while the race
// stand-in exists (race/session_standin.h).
#include <cstdint>

struct RaceSession {
    uint8_t startCountdown;  // seconds
    uint8_t windSetting;     // 0 none, 1 low, 2 strong
    uint8_t sessionKind;     // 2 qualifying
    uint8_t spare;
    int32_t laps;            // 0 for a race without laps
    int32_t startsPrepared;  // calls that prepared every car for the start
};

extern RaceSession RaceStandInRace;
