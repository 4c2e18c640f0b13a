// Stand-ins for the world records built in their own modules (panels, lofted
// shapes, the start grid, the driving paths): until those modules exist the
// factory cannot make their objects and no path is ever made.
#include "world/world.h"
#include "world/worldobject.h"

WorldObject* CreatePointListObject(int32_t, int32_t) { return nullptr; }
WorldObject* CreateShapeMeshObject() { return nullptr; }
WorldObject* CreateCurveObject(int32_t, int32_t) { return nullptr; }
int32_t* ShapeMeshModelIndex(WorldObject*) { return nullptr; }
void DestroyTrackPath(TrackPath*) {}
float TrackPathNodeShare(const TrackPath*) { return 1.0f; }
