// The race session queries of the car simulation over the race object.
#include "car/services.h"
#include "race/car_access.h"
#include "race/gameview_standin.h"
#include "race/session.h"

bool RaceSessionExists() { return CurrentRace != nullptr; }
int32_t RaceStepCounter() { return CurrentRace ? static_cast<int32_t>(CurrentRace->stepCounter) : 0; }
bool RaceStarted() { return CurrentRace && GameViewStandIn.raceRunning; }
bool RaceHotLapTiming() { return CurrentRace && CurrentRace->hotLapTiming; }
void RaceInvalidateHotLap(int reason) {
    if (CurrentRace) CurrentRace->InvalidateHotLap(reason);
}
PhysicsObject* RaceSlotCar(int slot) {
    if (!CurrentRace || slot < 0 || slot >= CurrentRace->playerCount) return nullptr;
    Car* car = CurrentRace->players[slot].car;
    return car ? CarBody(car) : nullptr;
}
uint8_t RaceSlotPlayerId(int slot) {
    if (!CurrentRace || slot < 0 || slot >= CurrentRace->playerCount) return 0;
    return CurrentRace->players[slot].desc.playerId;
}
uint8_t RaceSlotPlayerKind(int slot) {
    if (!CurrentRace || slot < 0 || slot >= CurrentRace->playerCount) return 0;
    return CurrentRace->players[slot].desc.kind;
}
bool GameViewExists() { return GameViewStandIn.exists; }
PhysicsObject* GameViewViewedCar() {
    return GameViewStandIn.exists && GameViewStandIn.viewedCar ? CarBody(GameViewStandIn.viewedCar) : nullptr;
}
bool MprPlaybackActive() { return GameViewStandIn.mprPlayback; }
bool RaceTyreWarmersOn() { return CurrentRace && GameViewStandIn.tyreWarmers; }
int32_t RaceStartLightSeconds() { return CurrentRace ? CurrentRace->startSeconds : 0; }
bool RaceIsRaceNotPractice() { return CurrentRace && CurrentRace->IsRace(); }
int RaceLapsToRun() { return CurrentRace ? CurrentRace->LapCount() : 0; }
