// The grid of the movable layout objects, the world's ray and ground
// queries into one cell, and the moved-object list.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/fixmath.h"
#include "base/services.h"
#include "car/physics.h"
#include "car/services.h"
#include "world/collision.h"
#include "world/services.h"
#include "world/meshobject.h"
#include "world/world.h"
#include "world/worldobject.h"

namespace {

constexpr int32_t kMetre = 65536;
constexpr int32_t kPoolBlock = 256;      // the pool grows in blocks of this many entries
constexpr int32_t kPoolSpareBlocks = 2;  // ... with two blocks to spare
constexpr int32_t kMovedListStep = 16;   // the moved-object list grows by this many
// The long probes: from 160 m (140 m above the floor of -20 m) down.
constexpr int32_t kProbeFloor = -20 * kMetre;
constexpr int32_t kLongProbe = 180 * kMetre;
// The short probe starts 2 m above the asked height.
constexpr int32_t kShortProbeLift = 22 * kMetre;
constexpr int32_t kOldLongProbe = 80 * kMetre;
constexpr int32_t kOldProbeHalf = 2 * kMetre;

int32_t Clamp32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The body square of a layout object: its body's position and bounding
// radius (16.16, rounded). False without a body.
bool BodySquare(LayoutObject* object, int32_t* x, int32_t* y, int32_t* r) {
    PhysicsObject* body = object ? LayoutObjectBody(object) : nullptr;
    if (!body) return false;
    *x = body->referencePosition.x;
    *y = body->referencePosition.y;
    const double radius = static_cast<double>(body->radius) * 65536.0;
    *r = (radius > 0.0 && radius < 2.0e9) ? static_cast<int32_t>(std::nearbyint(radius)) : 0;
    return true;
}

bool InGridArea(const World* w, int32_t x, int32_t y) {
    return w->cellSize[0] > 0 && w->cellSize[1] > 0 && x >= w->gridOrigin[0] && x < w->gridFarCorner[0] &&
           y >= w->gridOrigin[1] && y < w->gridFarCorner[1];
}

void CellOf(const World* w, int32_t x, int32_t y, int* column, int* row) {
    int64_t c = (int64_t(x) - w->gridOrigin[0]) / w->cellSize[0];
    int64_t r = (int64_t(y) - w->gridOrigin[1]) / w->cellSize[1];
    *column = static_cast<int>(c < 0 ? 0 : (c > WORLD_GRID_SIZE - 1 ? WORLD_GRID_SIZE - 1 : c));
    *row = static_cast<int>(r < 0 ? 0 : (r > WORLD_GRID_SIZE - 1 ? WORLD_GRID_SIZE - 1 : r));
}

bool BoundsHold(const WorldObject* o, int32_t x, int32_t y, bool edgesIncluded) {
    if (edgesIncluded)
        return x >= o->boundXMin && x <= o->boundXMax && y >= o->boundYMin && y <= o->boundYMax;
    return x > o->boundXMin && x < o->boundXMax && y > o->boundYMin && y < o->boundYMax;
}

// The static colliders of the cell of the end point; the current cast
// unless legacy.
void CastStatic(const World* w, const FixVec* end, const FixVec* ray, RayHit* hit, bool legacy) {
    int column, row;
    CellOf(w, end->x, end->y, &column, &row);
    const StaticCell& cell = w->staticCells.cells[row][column];
    if (!w->staticCells.block) return;
    for (uint32_t i = 0; i < cell.colliderCount; i++) {
        const uint32_t at = cell.colliderFirst + i;
        if (at >= static_cast<uint32_t>(w->staticCells.blockCount)) break;
        WorldObject* o = w->staticCells.block[at];
        if (!o || !BoundsHold(o, end->x, end->y, !legacy)) continue;
        if (legacy)
            o->RayCastLegacy(end, ray, hit, nullptr, nullptr, nullptr);
        else
            o->RayCast(end, ray, hit, nullptr, nullptr, nullptr);
    }
}

void ClearHit(RayHit* hit, const FixVec* end, const FixVec* ray) {
    hit->end = *end;
    hit->ray = *ray;
    hit->parameter = 0;
    hit->tag = 0;
    hit->material = nullptr;
    hit->body = nullptr;
}

}  // namespace

// ---- The grid -------------------------------------------------------------------

int World::GridCellRange(int* x0, int* x1, int* y0, int* y1, int32_t x, int32_t y, int32_t r) const {
    *x0 = *x1 = *y0 = *y1 = 0;
    if (cellSize[0] <= 0 || cellSize[1] <= 0) return 0;
    // Integer division rounds toward zero, as the cell arithmetic of the
    // physics expects.
    const int64_t a0 = (int64_t(x) - r - gridOrigin[0]) / cellSize[0];
    const int64_t a1 = (int64_t(x) - gridOrigin[0] + r) / cellSize[0];
    const int64_t b0 = (int64_t(y) - gridOrigin[1] - r) / cellSize[1];
    const int64_t b1 = (int64_t(y) - gridOrigin[1] + r) / cellSize[1];
    if (a0 >= WORLD_GRID_SIZE || a1 < 0 || b0 >= WORLD_GRID_SIZE || b1 < 0) return 0;
    auto clamp = [](int64_t v) { return static_cast<int>(v < 0 ? 0 : (v > 15 ? 15 : v)); };
    *x0 = clamp(a0);
    *x1 = clamp(a1);
    *y0 = clamp(b0);
    *y1 = clamp(b1);
    return 1;
}

int World::GridCountCells(LayoutObject* object) const {
    int32_t x, y, r;
    int x0, x1, y0, y1;
    if (!BodySquare(object, &x, &y, &r) || !GridCellRange(&x0, &x1, &y0, &y1, x, y, r)) return 0;
    return (x1 - x0 + 1) * (y1 - y0 + 1);
}

bool World::GridInsert(LayoutObject* object) {
    int32_t x, y, r;
    int x0, x1, y0, y1;
    if (!BodySquare(object, &x, &y, &r) || !GridCellRange(&x0, &x1, &y0, &y1, x, y, r)) return false;
    const int64_t needed = int64_t(x1 - x0 + 1) * (y1 - y0 + 1) + grid.used;
    const int64_t wanted = (needed / kPoolBlock + kPoolSpareBlocks) * kPoolBlock;
    if (wanted > grid.capacity) {
        // Entries refer to each other by index, so the copy keeps every list.
        auto* pool = static_cast<WorldGridEntry*>(std::malloc(size_t(wanted) * sizeof(WorldGridEntry)));
        if (!pool) return false;
        for (int64_t i = 0; i < wanted; i++) pool[i] = WorldGridEntry{-1, nullptr};
        if (grid.pool && grid.capacity > 0)
            std::memcpy(pool, grid.pool, size_t(grid.capacity) * sizeof(WorldGridEntry));
        std::free(grid.pool);
        grid.pool = pool;
        grid.capacity = static_cast<int32_t>(wanted);
    }
    for (int row = y0; row <= y1; row++) {
        for (int column = x0; column <= x1; column++) {
            int32_t at = grid.nextFree < 0 || grid.nextFree >= grid.capacity ? 0 : grid.nextFree;
            int32_t tried = 0;
            while (grid.pool[at].object && tried < grid.capacity) {
                at = (at + 1) % grid.capacity;
                tried++;
            }
            if (grid.pool[at].object) return false;  // cannot happen: the pool has room
            const int cell = row * WORLD_GRID_SIZE + column;
            grid.pool[at].object = object;
            grid.pool[at].next = grid.heads[cell];
            grid.heads[cell] = at;
            grid.used++;
            grid.nextFree = (at + 1) % grid.capacity;
        }
    }
    return true;
}

void World::GridRemove(LayoutObject* object) {
    if (!object || !grid.pool) return;
    // Every cell is searched, so a body that moved since it was entered
    // still leaves no entry behind.
    for (int cell = 0; cell < WORLD_GRID_CELLS; cell++) {
        int32_t* link = &grid.heads[cell];
        int32_t guard = grid.capacity;
        while (*link >= 0 && *link < grid.capacity && guard-- > 0) {
            WorldGridEntry& e = grid.pool[*link];
            if (e.object == object) {
                const int32_t freed = *link;
                *link = e.next;
                grid.pool[freed] = WorldGridEntry{-1, nullptr};
                grid.used--;
            } else {
                link = &e.next;
            }
        }
    }
}

void World::BuildDynamicGrid() {
    ResetRunTimeState();
    if (DedicatedMode != 0) return;
    const uint32_t mask = ConfigMask();
    int64_t cells = 0;
    const int32_t count = objectCount < WORLD_MAX_OBJECTS ? objectCount : WORLD_MAX_OBJECTS;
    for (int32_t i = 0; i < count; i++) {
        WorldObject* o = objects[i];
        if (!o || o->GetType() != WOT_LAYOUT || !(o->configMask & mask)) continue;
        LayoutObject* lo = WorldObjectAsLayoutObject(o);
        if (!lo || !LayoutObjectCreateBody(lo)) continue;
        const int n = GridCountCells(lo);
        if (n == 0)
            LayoutObjectFreeBody(lo);
        else
            cells += n;
    }
    const int64_t capacity = (cells / kPoolBlock + kPoolSpareBlocks) * kPoolBlock;
    grid.pool = static_cast<WorldGridEntry*>(std::malloc(size_t(capacity) * sizeof(WorldGridEntry)));
    if (grid.pool) {
        for (int64_t i = 0; i < capacity; i++) grid.pool[i] = WorldGridEntry{-1, nullptr};
        grid.capacity = static_cast<int32_t>(capacity);
    }
    for (int32_t i = 0; i < count; i++) {
        WorldObject* o = objects[i];
        if (!o || o->GetType() != WOT_LAYOUT || !(o->configMask & mask)) continue;
        LayoutObject* lo = WorldObjectAsLayoutObject(o);
        if (lo && LayoutObjectBody(lo)) GridInsert(lo);
    }
    movedObjects.items = static_cast<LayoutObject**>(std::calloc(kMovedListStep, sizeof(LayoutObject*)));
    movedObjects.capacity = movedObjects.items ? kMovedListStep : 0;
    movedObjects.count = 0;
}

void World::ResetRunTimeState() {
    const int32_t count = objectCount < WORLD_MAX_OBJECTS ? objectCount : WORLD_MAX_OBJECTS;
    for (int32_t i = 0; i < count; i++) {
        WorldObject* o = objects[i];
        if (!o || !o->IsMeshObject()) continue;
        auto* m = static_cast<MeshObject*>(o);
        m->hidden = 0;
        m->secondState = 0;
        if (o->GetType() == WOT_LAYOUT) {
            if (LayoutObject* lo = WorldObjectAsLayoutObject(o)) LayoutObjectFreeBody(lo);
        }
    }
    std::free(movedObjects.items);
    movedObjects = MovedObjectList{0, 0, nullptr};
    std::free(grid.pool);
    grid.pool = nullptr;
    grid.capacity = grid.used = grid.nextFree = 0;
    for (int32_t& head : grid.heads) head = -1;
}

void World::AddMovedObject(LayoutObject* object) {
    if (!object) return;
    for (int32_t i = 0; i < movedObjects.count; i++)
        if (movedObjects.items[i] == object) return;
    if (movedObjects.count >= movedObjects.capacity) {
        const int32_t capacity = movedObjects.capacity + kMovedListStep;
        auto* items = static_cast<LayoutObject**>(
            std::realloc(movedObjects.items, size_t(capacity) * sizeof(LayoutObject*)));
        if (!items) return;
        movedObjects.items = items;
        movedObjects.capacity = capacity;
    }
    movedObjects.items[movedObjects.count++] = object;
}

void World::RemoveMovedObject(LayoutObject* object) {
    for (int32_t i = 0; i < movedObjects.count; i++) {
        if (movedObjects.items[i] != object) continue;
        movedObjects.items[i] = movedObjects.items[--movedObjects.count];
        return;
    }
}

void World::RemoveLayoutObjects() {
    ResetRunTimeState();
    FreeRunTimeMeshes();
    const int32_t first = objectCount - runTimeObjectCount;
    for (int32_t i = objectCount - 1; i >= first && i >= 0; i--) DeleteObject(i, true);
    runTimeObjectCount = 0;
    LayoutEditorPruneSelection();
}

int32_t World::CountLayoutModels(int32_t* counter) const {
    int32_t missing = 0;
    for (int32_t i = objectCount - runTimeObjectCount; i < objectCount; i++) {
        WorldObject* o = objects[i];
        if (!o || o->GetType() != WOT_LAYOUT) continue;
        const int32_t* model = LayoutObjectModelIndex(o);
        auto* m = dynamic_cast<MeshObject*>(o);
        if (!model || *model == MESH_NO_MODEL || !m) continue;
        if (counter) (*counter)++;
        if (m->levels[0].worldMesh == MESH_LOD_NO_WORLD_MESH) missing++;
    }
    return missing;
}

void World::FreeRunTimeLods() {
    for (int32_t i = objectCount - runTimeObjectCount; i < objectCount; i++) {
        if (auto* m = objects[i] ? dynamic_cast<MeshObject*>(objects[i]) : nullptr) m->FreeLods();
    }
}

void World::FreePickCandidates() {
    std::free(pick.candidates);
    pick.candidates = nullptr;
    pick.candidateCount = pick.candidateCapacity = 0;
}

// ---- Ray and ground queries --------------------------------------------------------

bool WorldRayCast(const FixVec* end, const FixVec* ray, RayHit* hit) {
    hit->parameter = 0;
    const World* w = CurrentWorld;
    if (!w || !InGridArea(w, end->x, end->y)) return false;
    CastStatic(w, end, ray, hit, PhysicsVersion < 15);
    return hit->parameter != 0;
}

bool WorldRayCastCell(const FixVec* end, const FixVec* ray, RayHit* hit, bool withDynamic) {
    hit->parameter = 0;
    const World* w = CurrentWorld;
    if (!w || !InGridArea(w, end->x, end->y)) return false;
    CastStatic(w, end, ray, hit, false);
    if (withDynamic && w->grid.pool) {
        int column, row;
        CellOf(w, end->x, end->y, &column, &row);
        int32_t at = w->grid.heads[row * WORLD_GRID_SIZE + column];
        int32_t guard = w->grid.capacity;
        while (at >= 0 && at < w->grid.capacity && guard-- > 0) {
            const WorldGridEntry& e = w->grid.pool[at];
            at = e.next;
            PhysicsObject* body = e.object ? LayoutObjectBody(e.object) : nullptr;
            if (!body || body->dynamic) continue;
            WorldObject* o = LayoutObjectAsWorldObject(e.object);
            if (!o || !BoundsHold(o, end->x, end->y, true)) continue;
            o->RayCast(end, ray, hit, nullptr, nullptr, nullptr);
        }
    }
    return hit->parameter != 0;
}

int32_t GroundSurfaceBelow(int32_t x, int32_t y, int32_t z, bool longProbe) {
    if (!GameViewExists()) return 0;
    const FixVec end{x, y, kProbeFloor};
    RayHit hit;
    std::memset(static_cast<void*>(&hit), 0, sizeof hit);
    if (!longProbe) {
        const FixVec ray{0, 0, Clamp32(-(int64_t(z) + kShortProbeLift))};
        ClearHit(&hit, &end, &ray);
        if (ray.z < 0 && WorldRayCastCell(&end, &ray, &hit, true)) return hit.hitPoint.z;
    }
    const FixVec ray{0, 0, -kLongProbe};
    ClearHit(&hit, &end, &ray);
    return WorldRayCastCell(&end, &ray, &hit, false) ? hit.hitPoint.z : 0;
}

int32_t GroundBelowOld(int32_t x, int32_t y, int32_t z, bool longProbe) {
    const FixVec end = longProbe ? FixVec{x, y, kProbeFloor}
                                 : FixVec{x, y, Clamp32(int64_t(z) - kOldProbeHalf)};
    const FixVec ray{0, 0, longProbe ? -kOldLongProbe : -2 * kOldProbeHalf};
    RayHit hit;
    std::memset(static_cast<void*>(&hit), 0, sizeof hit);
    ClearHit(&hit, &end, &ray);
    return WorldRayCast(&end, &ray, &hit) ? hit.hitPoint.z : 0;
}

int32_t GroundBelow(int32_t x, int32_t y, int32_t z, bool longProbe) {
    return PhysicsVersion >= 18 ? GroundSurfaceBelow(x, y, z, longProbe) : GroundBelowOld(x, y, z, longProbe);
}

bool GroundHitBelow(int32_t x, int32_t y, RayHit* hit) {
    const FixVec end{x, y, kProbeFloor};
    const FixVec ray{0, 0, -kLongProbe};
    std::memset(static_cast<void*>(hit), 0, sizeof *hit);
    ClearHit(hit, &end, &ray);
    return WorldRayCastCell(&end, &ray, hit, false);
}

int32_t WorldGroundBelow(int32_t x, int32_t y, int32_t z, bool longProbe) {
    return CurrentWorld ? GroundBelow(x, y, z, longProbe) : 0;
}

bool WorldRayCastStatic(const FixVec* end, const FixVec* ray, RayHit* hit) {
    ClearHit(hit, end, ray);
    return WorldRayCast(end, ray, hit);
}
