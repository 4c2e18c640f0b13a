// The world queries of the car simulation. The world itself answers with
// its gravity, wind and objects; its cells and grid are not built yet, so
// the cell queries still answer as over the empty world (no cells, the plane
// z = 0 as the ground). Without a World the empty world stands in.
#include "car/services.h"
#include "world/empty_world.h"
#include "world/world.h"
#include "world/worldobject.h"

EmptyWorldState EmptyWorld = {false, -9.81f, {0.0f, 0.0f, 0.0f}};

bool WorldExists() { return CurrentWorld != nullptr || EmptyWorld.loaded; }
float WorldGravity() {
    if (CurrentWorld) return CurrentWorld->gravity;
    return EmptyWorld.loaded ? EmptyWorld.gravity : -9.81f;
}
Vec3f WorldWindVelocity() {
    if (CurrentWorld) return CurrentWorld->windVector;
    return EmptyWorld.loaded ? EmptyWorld.wind : Vec3f{0.0f, 0.0f, 0.0f};
}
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

FixVec WorldObjectPosition(const WorldObject* object) { return FixVec{object->x, object->y, 0}; }
int WorldObjectCellRadius(const WorldObject* object) { return object->cellRadius; }
void WorldObjectBounds(const WorldObject* object, int32_t* xMin, int32_t* xMax, int32_t* yMin,
                       int32_t* yMax) {
    *xMin = object->boundXMin;
    *xMax = object->boundXMax;
    *yMin = object->boundYMin;
    *yMax = object->boundYMax;
}
int32_t WorldObjectTopHeight(WorldObject* object) { return object->GetTopHeight(); }
int WorldObjectQueryPoint(WorldObject* object, int32_t x, int32_t y, int32_t margin) {
    return object->QueryPoint(x, y, margin);
}
// The physics asks for no surface relief: the three relief arguments are null.
void WorldObjectRayCastLegacy(WorldObject* object, const FixVec* end, const FixVec* ray,
                              RayHit* hit, int, int, int) {
    object->RayCastLegacy(end, ray, hit, nullptr, nullptr, nullptr);
}
void WorldObjectRayCast(WorldObject* object, const FixVec* end, const FixVec* ray, RayHit* hit,
                        int, int, int) {
    object->RayCast(end, ray, hit, nullptr, nullptr, nullptr);
}
// Until world objects carry their flags, every object takes shadows.
bool WorldObjectReceivesShadow(const WorldObject*) { return true; }

WorldObject* LayoutObjectAsWorldObject(LayoutObject*) { return nullptr; }
PhysicsObject* LayoutObjectBody(LayoutObject*) { return nullptr; }
bool LayoutObjectHasLayoutFlag(const LayoutObject*) { return false; }
bool LayoutObjectIsMoved(const LayoutObject*) { return false; }
void LayoutObjectSetMoved(LayoutObject*) {}
uint8_t LayoutObjectHeightByte(const LayoutObject*) { return 0; }
int LayoutObjectModelIndex(const LayoutObject*) { return 0; }
