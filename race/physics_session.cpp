// The race session queries of the car simulation over the race object.
#include "car/services.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/mpreplay.h"
#include "race/services.h"
#include "race/session.h"
#include "race/spreplay.h"

namespace {
// One hour in hundredths, and the race state of qualifying.
constexpr int32_t kHourHundredths = 360000;
constexpr int kRaceStateQualifying = 2;
}  // namespace

bool RaceSessionExists() { return CurrentRace != nullptr; }
int32_t RaceStepCounter() { return CurrentRace ? static_cast<int32_t>(CurrentRace->stepCounter) : 0; }
bool RaceStarted() { return CurrentRace && GameViewFlags.raceRunning; }
bool RaceHotLapTiming() { return CurrentRace && CurrentRace->hotLapTiming; }
uint32_t RaceTimingWord() { return CurrentRace ? CurrentRace->currentLapState : 0; }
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
bool GameViewExists() { return GameViewFlags.exists; }
PhysicsObject* GameViewViewedCar() {
    return GameViewFlags.exists && GameViewFlags.viewedCar ? CarBody(GameViewFlags.viewedCar) : nullptr;
}
bool MprPlaybackActive() { return GameViewFlags.mprPlayback; }
int RemoteCarSeekMode() {
    if (!SeekActive) return REMOTE_SEEK_NONE;
    if (SeekCareful) return REMOTE_SEEK_FULL;
    return SeekFastMode ? REMOTE_SEEK_SKIP : REMOTE_SEEK_NONE;
}
bool RaceTyreWarmersOn() { return CurrentRace && GameViewFlags.tyreWarmers; }
int32_t RaceStartLightSeconds() { return CurrentRace ? CurrentRace->startSeconds : 0; }
bool RaceIsRaceNotPractice() { return CurrentRace && CurrentRace->IsRace(); }
int RaceLapsToRun() { return CurrentRace ? CurrentRace->LapCount() : 0; }
bool RaceDistanceCovered(int laps, int32_t raceTimeAtLap) {
    const RaceSession* race = CurrentRace;
    if (!race || !race->IsRace()) return false;
    if (race->laps >= LAPS_CODE_FIRST_HOURS)
        return raceTimeAtLap >= int32_t(race->laps - (LAPS_CODE_FIRST_HOURS - 1)) * kHourHundredths;
    return laps >= race->LapCount();
}
bool RaceIsOver() { return CurrentRace && CurrentRace->resultCount > 0; }
bool RaceQualifyingTimeUp() { return CurrentRace && RaceStateWord() == kRaceStateQualifying && CurrentRace->IsTimeUp(); }
void RaceSetNextLapValid(bool valid) {
    if (CurrentRace && CurrentRace->hotLapTiming) CurrentRace->SetNextLapValid(valid);
}
