#pragma once
// Stand-in, replaced by the race session and game view modules (race/): the
// race session and game view as the car simulation sees them, a plain record of the few values it reads. With
// exists clear there is no race object (no slots, step counter 0).
#include <cstdint>

#include "car/services.h"

struct PathLocator;

struct RaceStandInSlot {
    PhysicsObject* car;
    uint8_t playerId;
    uint8_t playerKind;
};

struct RaceStandInState {
    bool exists;
    int32_t stepCounter;
    bool started;
    bool hotLapTiming;
    int32_t hotLapInvalidations;  // calls of the hot-lap invalidation
    int32_t lastInvalidReason;
    RaceStandInSlot slots[RACE_PLAYER_SLOTS];
    bool gameView;
    PhysicsObject* viewedCar;
    bool mprPlayback;
    bool tyreWarmers;
    uint8_t lapCountByte;  // the race length in laps
    // Per slot: the car's place on the track path (or none) and its located
    // flag.
    PathLocator* locators[RACE_PLAYER_SLOTS];
    uint8_t located[RACE_PLAYER_SLOTS];
};

extern RaceStandInState RaceStandIn;
