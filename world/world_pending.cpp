// Stand-ins for the object model table and layout objects until their
// modules exist: no entries, no layout checkpoints.
#include "world/world.h"
#include "world/worldobject.h"

void FreeObjectModelEntry(ObjectModelEntry*) {}
int32_t* LayoutObjectModelIndex(WorldObject*) { return nullptr; }
uint32_t LayoutObjectFlagsOf(WorldObject*) { return 0; }
int LayoutCheckpointCount() { return -1; }
