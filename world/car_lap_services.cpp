// The world values the car's lap timing reads.
#include "car/services.h"
#include "world/world.h"

int WorldCheckpointCount() { return CurrentWorld ? CurrentWorld->GetCheckpointCount() : 0; }
int WorldStartPhase() { return CurrentWorld ? static_cast<int>(CurrentWorld->startPhase) : 4; }
bool WorldHasSpeedLimitZone() { return CurrentWorld && CurrentWorld->HasSpeedLimitZone(); }
