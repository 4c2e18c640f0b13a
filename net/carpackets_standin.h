#pragma once
// The values of a car that the game packets write and the car record will
// hold, until it is built (the car record replaces this file and
// net/carpackets_standin.cpp). Kept per player id; the race's own
// race-control state of a car stays in its player slot.
#include <cstdint>

class Car;

struct CarPacketState {
    uint8_t soundValue;   // 0..5
    uint8_t soundValue2;  // 0..1
    uint8_t switchBits;   // four bits
    uint8_t stateByte;
    uint8_t penaltyFlag;  // cleared by every penalty packet
    uint8_t raceStatus;   // 2 and 3 are read by the pit-stop rule
    uint8_t statusByte;
    uint8_t setFromPacket;
    uint8_t requiredStopMade;
    uint8_t wantedBy;   // UCID, 255 none
    uint8_t offeredTo;  // UCID, 255 none
    uint8_t eventPending;
    uint8_t events[4];
    uint16_t value16;
    uint16_t pad;
    uint32_t words[3];
    uint32_t playerValue;
    uint32_t totalTimePenalty;  // hundredths
    uint32_t lastRaceTime;      // hundredths, of the last lap
    uint32_t placements;        // placements on the track
    char label[64];
};
extern CarPacketState CarPackets[256];

// A fresh record for a player id (no marks, nothing timed).
void ResetCarPackets(uint8_t playerId);
void ResetAllCarPackets();
