// Stand-ins for the world records built in their own modules (the start
// grid, the driving paths): until those modules exist the
// factory cannot make their objects and no path is ever made.
#include "world/world.h"
#include "world/worldobject.h"

WorldObject* CreateCurveObject(int32_t, int32_t) { return nullptr; }
void DestroyTrackPath(TrackPath*) {}
float TrackPathNodeShare(const TrackPath*) { return 1.0f; }
