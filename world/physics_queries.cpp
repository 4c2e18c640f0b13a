// The world queries of the car simulation over the empty world: no cells,
// no objects, the plane z = 0 as the ground.
#include "car/services.h"
#include "world/empty_world.h"

EmptyWorldState EmptyWorld = {false, -9.81f, {0.0f, 0.0f, 0.0f}};

bool WorldExists() { return EmptyWorld.loaded; }
float WorldGravity() { return EmptyWorld.loaded ? EmptyWorld.gravity : -9.81f; }
Vec3f WorldWindVelocity() { return EmptyWorld.loaded ? EmptyWorld.wind : Vec3f{0.0f, 0.0f, 0.0f}; }
int WorldGridCellRange(int* x0, int* x1, int* y0, int* y1, int32_t, int32_t, int32_t) {
    *x0 = *x1 = *y0 = *y1 = 0;
    return 0;
}
int WorldStaticCellCount(int, int, int) { return 0; }
WorldObject* WorldStaticCellObject(int, int, int, int) { return nullptr; }
int WorldGridCellCount(int, int) { return 0; }
LayoutObject* WorldGridCellObject(int, int, int) { return nullptr; }
void WorldGridInsert(LayoutObject*) {}
void WorldGridRemove(LayoutObject*) {}
void WorldAddMovedObject(LayoutObject*) {}

FixVec WorldObjectPosition(const WorldObject*) { return FixVec{0, 0, 0}; }
int WorldObjectCellRadius(const WorldObject*) { return 0; }
void WorldObjectBounds(const WorldObject*, int32_t* xMin, int32_t* xMax, int32_t* yMin, int32_t* yMax) {
    *xMin = *xMax = *yMin = *yMax = 0;
}
int32_t WorldObjectTopHeight(WorldObject*) { return 0; }
// Until world objects carry their flags, every object takes shadows.
bool WorldObjectReceivesShadow(const WorldObject*) { return true; }
int WorldObjectQueryPoint(WorldObject*, int32_t, int32_t, int32_t) { return 0; }
void WorldObjectRayCastLegacy(WorldObject*, const FixVec*, const FixVec*, RayHit*, int, int, int) {}
void WorldObjectRayCast(WorldObject*, const FixVec*, const FixVec*, RayHit*, int, int, int) {}

WorldObject* LayoutObjectAsWorldObject(LayoutObject*) { return nullptr; }
PhysicsObject* LayoutObjectBody(LayoutObject*) { return nullptr; }
bool LayoutObjectHasLayoutFlag(const LayoutObject*) { return false; }
bool LayoutObjectIsMoved(const LayoutObject*) { return false; }
void LayoutObjectSetMoved(LayoutObject*) {}
uint8_t LayoutObjectHeightByte(const LayoutObject*) { return 0; }
int LayoutObjectModelIndex(const LayoutObject*) { return 0; }
