// Stand-in, replaced by the race session module (race/): the race session
// queries of the car simulation over the stand-in record.
#include "car/services.h"
#include "race/session_standin.h"

RaceStandInState RaceStandIn = {};

bool RaceSessionExists() { return RaceStandIn.exists; }
int32_t RaceStepCounter() { return RaceStandIn.exists ? RaceStandIn.stepCounter : 0; }
bool RaceStarted() { return RaceStandIn.exists && RaceStandIn.started; }
bool RaceHotLapTiming() { return RaceStandIn.exists && RaceStandIn.hotLapTiming; }
void RaceInvalidateHotLap(int reason) {
    if (!RaceStandIn.exists) return;
    ++RaceStandIn.hotLapInvalidations;
    RaceStandIn.lastInvalidReason = reason;
}
PhysicsObject* RaceSlotCar(int slot) {
    if (!RaceStandIn.exists || slot < 0 || slot >= RACE_PLAYER_SLOTS) return nullptr;
    return RaceStandIn.slots[slot].car;
}
uint8_t RaceSlotPlayerId(int slot) {
    if (slot < 0 || slot >= RACE_PLAYER_SLOTS) return 0;
    return RaceStandIn.slots[slot].playerId;
}
uint8_t RaceSlotPlayerKind(int slot) {
    if (slot < 0 || slot >= RACE_PLAYER_SLOTS) return 0;
    return RaceStandIn.slots[slot].playerKind;
}
bool GameViewExists() { return RaceStandIn.gameView; }
PhysicsObject* GameViewViewedCar() { return RaceStandIn.gameView ? RaceStandIn.viewedCar : nullptr; }
bool MprPlaybackActive() { return RaceStandIn.mprPlayback; }
bool RaceTyreWarmersOn() { return RaceStandIn.exists && RaceStandIn.tyreWarmers; }
