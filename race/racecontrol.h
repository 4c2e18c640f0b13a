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
// Pit work flag of refuelling.
constexpr uint32_t PIT_WORK_REFUEL = 0x20000;

// The pit lane, its speed limit and penalties, the stop at the pit and the
// pit work, the pit state report. Penalties change only through the game
// messages this sends.
void RaceControlStep(int slotIndex, float dt);
// Works out the pit work of a stop and starts it.
void RaceStartPitWork(int slotIndex);
// Before the green light: a car that moves off its start place is given a
// drive-through (0.5 m) or sent to the pits (6 m).
void RaceCheckJumpStart(int slotIndex);
