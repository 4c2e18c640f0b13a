// Stand-ins for human figures and crowds until their modules exist: no
// figures.
#include "world/world.h"
#include "world/worldobject.h"

void WorldObjectCreateFigures(WorldObject*, float) {}
void WorldObjectRemoveFigures(WorldObject*) {}
