#pragma once
// Race control of a player's car (the slot index names it).
#include <cstdint>

// Pit lane states.
constexpr uint8_t PIT_LANE_OUT = 0;
constexpr uint8_t PIT_LANE_IN = 1;
constexpr uint8_t PIT_LANE_WORK = 2;
constexpr uint8_t PIT_LANE_PENALTY = 3;  // to serve a penalty, or with no purpose
constexpr uint8_t PIT_LANE_DONE = 4;
// Penalties.
constexpr uint8_t PENALTY_NONE = 0;
constexpr uint8_t PENALTY_DRIVE_THROUGH = 1;
constexpr uint8_t PENALTY_DRIVE_THROUGH_NOW = 2;
constexpr uint8_t PENALTY_STOP_GO = 3;
constexpr uint8_t PENALTY_STOP_GO_NOW = 4;
constexpr uint8_t PENALTY_30_SECONDS = 5;
constexpr uint8_t PENALTY_45_SECONDS = 6;
// Penalty reasons.
constexpr uint8_t PENALTY_REASON_UNKNOWN = 0;
constexpr uint8_t PENALTY_REASON_ADMIN = 1;
constexpr uint8_t PENALTY_REASON_WRONG_WAY = 2;
constexpr uint8_t PENALTY_REASON_FALSE_START = 3;
constexpr uint8_t PENALTY_REASON_SPEEDING = 4;
constexpr uint8_t PENALTY_REASON_STOP_TOO_SHORT = 5;
constexpr uint8_t PENALTY_REASON_STOP_TOO_LATE = 6;
// Pit work flags: the repairs of a service, and refuelling.
constexpr uint32_t PIT_WORK_MINOR_REPAIR = 0x4000;
constexpr uint32_t PIT_WORK_MAJOR_REPAIR = 0x8000;
constexpr uint32_t PIT_WORK_SETUP_CHANGE = 0x10000;
constexpr uint32_t PIT_WORK_REFUEL = 0x20000;

// What a pit stop takes from the pit instructions: the setup change bit of
// the work flags when the setup they ask for differs from the one in
// force, and the axles whose tyre type changes (bit 0 the rear, bit 1 the
// front) with their new types.
struct PitSetupChanges {
    uint32_t flags;
    uint8_t newTyreAxles;
    uint8_t tyreTypes[2];  // rear, front: the type to fit on a changing axle
    // The value of the stop's work flags message: per axle (the rear in
    // bits 0-7, the front in 8-15) its new tyre type + 1, 0 unchanged.
    uint32_t Value() const;
};
PitSetupChanges RaceTakeSetupChanges(int slotIndex);

// The pit lane, its speed limit and penalties, the stop at the pit and the
// pit work, the pit state report. Penalties change only through the game
// messages this sends.
void RaceControlStep(int slotIndex, float dt);
// Works out the pit work of a stop and starts it.
void RaceStartPitWork(int slotIndex);
// Before the green light: a car that moves off its start place is given a
// drive-through (0.5 m) or sent to the pits (6 m).
void RaceCheckJumpStart(int slotIndex);

// Every step: outside sane heights and speeds nothing; else the blue flag
// (every 32 hundredths of the car clock) and the yellow flag (16 later, on a
// closed-lap path), unless the session is a cruise.
void RaceControlPeriodic(int slotIndex);
// The blue flag: a car about to lap this one (in a race), or a car on a
// faster lap (outside one), close behind; raised after five checks in a
// row, withdrawn when the count has fallen back to 2.
void RaceCheckBlueFlag(int slotIndex);
// The yellow flag: this car stands or crawls on the road, or turns across it.
void RaceCheckYellowFlag(int slotIndex);
// The weight of one control sample of the multiplayer replay feed: 128 for
// no change, else the integer square root of 65536 / (|a| / 8 + 2 (|b| + |c|)).
int32_t MprControlWeight(int32_t a, int32_t b, int32_t c);
