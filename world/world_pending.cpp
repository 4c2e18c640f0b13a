// Stand-ins for the layout route, human figures and crowds until their
// modules exist: no layout checkpoints, no figures.
#include "world/world.h"
#include "world/worldobject.h"

int LayoutCheckpointCount() { return -1; }
void WorldObjectCreateFigures(WorldObject*, float) {}
void WorldObjectRemoveFigures(WorldObject*) {}
