// The race values the car record reads that the race stand-in does not keep
// yet; the race session code replaces this file.
#include "car/services.h"
#include "race/session_standin.h"

int32_t RaceStartLightSeconds() { return 0; }

// A race of the stand-in is one with a lap count.
bool RaceIsRaceNotPractice() { return RaceStandIn.exists && RaceStandIn.lapCountByte > 0; }
int RaceLapsToRun() { return RaceStandIn.exists ? RaceStandIn.lapCountByte : 0; }
int32_t LessonRunningState() { return 0; }
