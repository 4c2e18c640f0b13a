// Stand-in, replaced by the race object of the race session module (race/):
// what the track world's start lights and wind use of the race session,
// over the stand-in race record.
#include "car/services.h"
#include "race/race_standin.h"
#include "race/session_standin.h"
#include "world/services.h"

RaceSession RaceStandInRace = {};
uint8_t FalseStartNotice = 0;

RaceSession* CurrentRaceSession() { return RaceStandIn.exists ? &RaceStandInRace : nullptr; }
int RaceStartCountdownSeconds(const RaceSession* race) { return race ? race->startCountdown : 0; }
int RaceWindSetting(const RaceSession* race) { return race ? race->windSetting : 0; }
int RaceLapCount(const RaceSession* race) { return race ? race->laps : 0; }
int RaceSessionKind(const RaceSession* race) { return race ? race->sessionKind : 0; }
void RacePrepareCarsForStart(RaceSession* race) {
    if (race) ++race->startsPrepared;
}
