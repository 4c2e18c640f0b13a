#pragma once
// The sync report that every side builds at a sync check point: one byte
// for each of fifteen classes of the session's state and a 32-bit main
// checksum over them all and the check's value. Equal session states give
// equal reports. Every class covers only state that the packet flow sets,
// so every side holds the same at the same flow step; a car's motion is
// not in it (each side holds a remote car only as its last received car
// state). The content is described in docs/formats.md.
#include <cstdint>

#include "net/session.h"

constexpr int SYNC_CLASSES = 15;
constexpr int SYNC_CLASS_RES = 14;  // the last class: the players' race
extern const char* const SyncClassNames[SYNC_CLASSES];

// The 64-bit FNV-1a hash, continued from start (the hash the determinism
// tests pin whole runs with).
constexpr uint64_t FNV_START = 14695981039346656037ull;
uint64_t Fnv1a64(const void* bytes, uint64_t count, uint64_t start = FNV_START);

// The 20-byte MP_SYNC_REPORT of the current state: [0] 16, [1..15] the
// class bytes, [16..19] the main checksum.
void BuildSyncReport(uint8_t out[SYNC_REPORT_BYTES], uint32_t checkValue);
// The 64-bit hash of one class of the current state.
uint64_t SyncClassHash(int cls);

// The race of each player as the played lap messages tell it, the same on
// every side (a car's own side counts its laps at the line, before the
// others hear of them). Kept by player id for the race that began at a
// flow step.
struct FlowRaceRecord {
    uint32_t raceStart;  // Session.stepZeroNetTime when it was written
    uint16_t laps;
    uint16_t spare;
    uint32_t bestLap;
    uint32_t raceTime;  // of the last lap
};
extern FlowRaceRecord FlowRace[256];
void ResetFlowShadow();
void ResetFlowRace(uint8_t playerId);
// A played lap message of the player.
void NoteFlowLap(uint8_t playerId, uint32_t lapTime, uint32_t raceTime);
// The player's record of the race now running (zeros for an older race).
FlowRaceRecord CurrentFlowRace(uint8_t playerId);
// Sets the record of the race now running (the initial state of a joining
// guest).
void SetFlowRace(uint8_t playerId, uint16_t laps, uint32_t bestLap, uint32_t raceTime);
