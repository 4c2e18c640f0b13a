// The world queries of the car simulation: the World answers with its
// gravity, wind, static cells and movable-object grid. Without a World the
// empty world stands in (no cells, the plane z = 0 as the ground).
#include "car/services.h"
#include "world/empty_world.h"
#include "world/layoutobject.h"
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

namespace {
// No coordinate of a car comes nearer the ends of the 16.16 range than this
// (30 km of the 32.8 km), so that a car's offsets and the differences
// between two cars stay in range.
constexpr int64_t kCoordinateLimit = int64_t(30000) << 16;
// A car may leave the world's grid by this much (1 km) before it counts as
// nowhere: off the track, over a barrier, falling.
constexpr int64_t kRoomAroundGrid = int64_t(1000) << 16;
}  // namespace

bool WorldPositionInLimits(const FixVec& position) {
    const int64_t c[3] = {position.x, position.y, position.z};
    for (int64_t v : c)
        if (v > kCoordinateLimit || v < -kCoordinateLimit) return false;
    const World* w = CurrentWorld;
    if (!w || w->cellSize[0] <= 0 || w->cellSize[1] <= 0) return true;
    return c[0] >= w->gridOrigin[0] - kRoomAroundGrid && c[0] <= w->gridFarCorner[0] + kRoomAroundGrid &&
           c[1] >= w->gridOrigin[1] - kRoomAroundGrid && c[1] <= w->gridFarCorner[1] + kRoomAroundGrid;
}
int WorldGridCellRange(int* x0, int* x1, int* y0, int* y1, int32_t x, int32_t y, int32_t r) {
    if (!CurrentWorld) {
        *x0 = *x1 = *y0 = *y1 = 0;
        return 0;
    }
    return CurrentWorld->GridCellRange(x0, x1, y0, y1, x, y, r);
}

namespace {
const StaticCell* CellAt(int row, int column) {
    if (!CurrentWorld || !CurrentWorld->staticCells.block) return nullptr;
    if (row < 0 || row >= WORLD_GRID_SIZE || column < 0 || column >= WORLD_GRID_SIZE) return nullptr;
    return &CurrentWorld->staticCells.cells[row][column];
}
}  // namespace

int WorldStaticCellCount(int list, int row, int column) {
    const StaticCell* cell = CellAt(row, column);
    if (!cell) return 0;
    return list == 0 ? cell->colliderCount : cell->pointCount;
}
WorldObject* WorldStaticCellObject(int list, int row, int column, int index) {
    const StaticCell* cell = CellAt(row, column);
    if (!cell || index < 0 || index >= (list == 0 ? cell->colliderCount : cell->pointCount)) return nullptr;
    const uint32_t at = (list == 0 ? cell->colliderFirst : cell->pointFirst) + uint32_t(index);
    if (at >= uint32_t(CurrentWorld->staticCells.blockCount)) return nullptr;
    return CurrentWorld->staticCells.block[at];
}

namespace {
// The entries of one grid cell, in list order.
template <typename F>
void ForGridCell(int row, int column, F f) {
    const World* w = CurrentWorld;
    if (!w || !w->grid.pool || row < 0 || row >= WORLD_GRID_SIZE || column < 0 || column >= WORLD_GRID_SIZE)
        return;
    int32_t at = w->grid.heads[row * WORLD_GRID_SIZE + column];
    int32_t guard = w->grid.capacity;
    while (at >= 0 && at < w->grid.capacity && guard-- > 0) {
        if (!f(w->grid.pool[at].object)) return;
        at = w->grid.pool[at].next;
    }
}
}  // namespace

int WorldGridCellCount(int row, int column) {
    int n = 0;
    ForGridCell(row, column, [&](LayoutObject*) { return ++n > 0; });
    return n;
}
LayoutObject* WorldGridCellObject(int row, int column, int index) {
    LayoutObject* found = nullptr;
    int n = 0;
    ForGridCell(row, column, [&](LayoutObject* o) {
        if (n++ == index) {
            found = o;
            return false;
        }
        return true;
    });
    return found;
}
void WorldGridInsert(LayoutObject* object) {
    if (CurrentWorld) CurrentWorld->GridInsert(object);
}
void WorldGridRemove(LayoutObject* object) {
    if (CurrentWorld) CurrentWorld->GridRemove(object);
}
void WorldAddMovedObject(LayoutObject* object) {
    if (CurrentWorld) CurrentWorld->AddMovedObject(object);
}
int WorldMovedObjectCount() { return CurrentWorld ? CurrentWorld->movedObjects.count : 0; }
LayoutObject* WorldMovedObject(int index) {
    if (!CurrentWorld || index < 0 || index >= CurrentWorld->movedObjects.count) return nullptr;
    return CurrentWorld->movedObjects.items[index];
}
// The mesh part's second state byte marks a moved object that was taken away.
bool LayoutObjectIsTakenAway(const LayoutObject* object) { return object && object->secondState; }
void LayoutObjectSetTakenAway(LayoutObject* object) {
    if (object) object->secondState = 1;
}
void LayoutObjectPutBack(LayoutObject* object) {
    if (!object) return;
    object->FreeBody();
    object->CreateBody();
    if (CurrentWorld) {
        CurrentWorld->GridInsert(object);
        CurrentWorld->RemoveMovedObject(object);
    }
    object->secondState = 0;
    object->hidden = 0;
}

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
void WorldObjectRayCastLegacy(WorldObject* object, const FixVec* end, const FixVec* ray, RayHit* hit, int,
                              int, int) {
    object->RayCastLegacy(end, ray, hit, nullptr, nullptr, nullptr);
}
void WorldObjectRayCast(WorldObject* object, const FixVec* end, const FixVec* ray, RayHit* hit, int, int,
                        int) {
    object->RayCast(end, ray, hit, nullptr, nullptr, nullptr);
}
// Until world objects carry their flags, every object takes shadows.
bool WorldObjectReceivesShadow(const WorldObject*) { return true; }
