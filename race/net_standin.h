#pragma once
// The multiplayer session and layout values that the race reads, until the
// multiplayer code and the layout modules are built: a plain record that
// tests set, and what the race told them. The multiplayer code (net/) and
// the layout modules (world/) replace this record and race/net_standin.cpp.
#include <cstdint>

struct RaceNetStandInState {
    uint8_t ownConnectionId;
    bool liveHost;
    bool authority;
    int32_t maxCars;
    int32_t perConnectionLimit;
    int32_t raceState;
    uint32_t sessionFlags;
    uint32_t networkMode;
    int32_t wrongWayAction = 1;  // the host's action against the wrong way
    uint32_t processedSteps;
    bool actionPending;
    bool layoutFinishLine;
    int32_t startPositions;  // -1: count the world's start positions
    // What the race did to the connection table.
    uint8_t joinedCleared[256];
    int32_t readyClears;
    uint8_t releasedIds[64];
    int32_t releasedCount;
    int32_t skinRequests;
    // A connection's user (number 0: unknown connection).
    uint32_t userNumber[256];
    char userName[256][24];
    // The multiplayer frame: the network time of race step 0 and what the
    // frame asked for.
    uint32_t stepZeroNetTime;
    int32_t carStateSends;
};

extern RaceNetStandInState RaceNetStandIn;
// The defaults: single player, authority, 12 cars, one car per connection,
// start positions from the world.
void ResetRaceNetStandIn();
