// What the track world uses of the race session: the cars keep no list of
// nearby objects yet, so there is nothing to forget.
#include "world/services.h"

void RaceForgetNearbyObject(WorldObject*) {}
