// What the track world uses of the race session: the cars keep no list of
// nearby objects yet, so there is nothing to forget; the race keeps the
// cars' path locators and located flags (race/car_access.cpp); the start
// lights and the wind read the session's settings.
#include "world/services.h"

#include "car/services.h"
#include "race/car_access.h"
#include "race/services.h"
#include "race/session.h"

void RaceForgetNearbyObject(WorldObject*) {}

uint8_t PlacementOverride = 0;
uint8_t FalseStartNotice = 0;
int32_t RaceStartsPrepared = 0;

namespace {

Car* CarOfBody(PhysicsObject* body) {
    if (!body || !CurrentRace) return nullptr;
    for (int i = 0; i < CurrentRace->playerCount; i++) {
        Car* car = CurrentRace->players[i].car;
        if (car && CarBody(car) == body) return car;
    }
    return nullptr;
}

}  // namespace

PathLocator* CarPathLocator(PhysicsObject* body) {
    Car* car = CarOfBody(body);
    return car ? CarLocator(car) : nullptr;
}

void CarSetLocated(PhysicsObject* body) {
    if (Car* car = CarOfBody(body)) CarSetLocatedFlag(car);
}

void RaceSetSingleLap() {
    if (CurrentRace) CurrentRace->laps = 1;
}

RaceSession* CurrentRaceSession() { return CurrentRace; }
int RaceStartCountdownSeconds(const RaceSession* race) { return race ? race->startSeconds : 0; }
int RaceWindSetting(const RaceSession* race) { return race ? race->wind : 0; }
uint32_t RaceStepCounter(const RaceSession* race) { return race ? race->stepCounter : 0; }
int RaceLapCount(const RaceSession* race) { return race ? race->LapCount() : 0; }
int RaceSessionKind(const RaceSession* race) { return race ? RaceStateWord() : 0; }
void RacePrepareCarsForStart(RaceSession* race) {
    if (!race) return;
    ++RaceStartsPrepared;
    for (int i = 0; i < race->playerCount; ++i) {
        if (race->players[i].car) CarPrepareForStart(race->players[i].car);
    }
}

// A layout with its own start position is no place for qualifying.
void RaceLayoutStartSet() {
    if (CurrentRace) CurrentRace->qualifyingMinutes = 0;
}
void RaceClearLayoutResults() {
    if (CurrentRace) CurrentRace->ClearResults();
}
