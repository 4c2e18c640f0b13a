// Stand-ins for the world drawing's draw tree and deferred lists until the
// world drawing module exists: the objects handed to them are not drawn
// through those lists.
#include "world/meshobject.h"

void WorldDrawTreeAdd(WorldObject*, int32_t, int32_t, const FixVec*) {}
void WorldDeferredListAdd(int, WorldObject*, int32_t) {}
