// The configuration set-up of the World: what the race code, the physics
// and the cameras need of the current configuration, derived from the
// objects, and the queries over it.
#include "world/configsetup.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "base/arrays.h"
#include "base/services.h"
#include "car/physics.h"
#include "world/material.h"
#include "world/path.h"
#include "world/pathlocator.h"
#include "world/sceneryobjects.h"
#include "world/services.h"
#include "world/shapemesh.h"
#include "world/startgrid.h"
#include "world/world.h"
#include "world/worldobject.h"

namespace {

constexpr int32_t kMetre = 65536;
constexpr float kPi = 3.14159265358979323846f;

int32_t Clamp32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

float Metres(int64_t fixed) { return static_cast<float>(fixed) / 65536.0f; }

// The start or pit position that a layout object fills.
void FillFromLayoutObject(StartPosition* p, WorldObject* object, const LayoutObjectView& view,
                          uint8_t dropFromAbove) {
    p->valid = 1;
    p->fixedHeading = (view.objectFlags & LAYOUT_FIXED_HEADING) ? 1 : 0;
    p->dropFromAbove = dropFromAbove;
    p->reserved = 0;
    p->x = object->x;
    p->y = object->y;
    p->z = Clamp32(static_cast<int64_t>(std::nearbyint(static_cast<double>(view.height) * 65536.0)));
    p->heading = view.heading;
}

// A box of 16.16 values, kept in 64 bits.
struct Box {
    int64_t xMin, xMax, yMin, yMax;
    void Add(int64_t px, int64_t py) {
        if (px < xMin) xMin = px;
        if (px > xMax) xMax = px;
        if (py < yMin) yMin = py;
        if (py > yMax) yMax = py;
    }
};

// node + lateral x n, n = (direction y, -direction x) the node's right-hand
// side.
// An offset that is not a number (a corrupt path) counts as none; huge ones
// are held within the 32-bit range.
int64_t OffsetOf(double v) {
    if (!(v >= -2147483648.0)) return v < 0 ? INT32_MIN : 0;
    if (v > 2147483647.0) return INT32_MAX;
    return static_cast<int64_t>(std::nearbyint(v));
}

void AddLateralPoint(Box* box, const PathNode& node, float lateral) {
    const double ox = static_cast<double>(lateral) * node.direction.y * 65536.0;
    const double oy = -static_cast<double>(lateral) * node.direction.x * 65536.0;
    box->Add(node.x + OffsetOf(ox), node.y + OffsetOf(oy));
}

// The inclusive 16.16 span of cell c along one axis.
void CellSpan(int32_t origin, int32_t size, int c, int64_t* lo, int64_t* hi) {
    *lo = static_cast<int64_t>(origin) + static_cast<int64_t>(size) * c;
    *hi = *lo + size;
}

bool Overlaps(int64_t aLo, int64_t aHi, int64_t bLo, int64_t bHi) { return aLo <= bHi && aHi >= bLo; }

}  // namespace

// ---- Paths -----------------------------------------------------------------

void World::SelectPaths() {
    currentPath = lapPath = routePath = nullptr;
    if (configuration < 1 || configuration > configurationCount || !configurations) return;
    if (variant & VARIANT_OPEN) return;
    TrackPath* path = configurations[configuration - 1].path;
    currentPath = path;
    if (!path || path->mainCount <= 0) return;
    if (path->flags & PATH_ROUTE) routePath = path;
    if (path->flags & PATH_CLOSED_LAP) lapPath = path;
    if ((path->flags & PATH_ROUTE) && !(path->flags & PATH_CLOSED_LAP)) {
        RaceLengthByte = 1;
        RaceSetSingleLap();
    }
}

// ---- Reconfiguration ----------------------------------------------------------

void World::CountCheckpoints() {
    checkpointCount = 0;
    if (variant & VARIANT_OPEN) return;
    if (configuration < 0 || configuration > 31) return;
    const uint32_t bit = 1u << configuration;
    for (int32_t i = 0; i < objectCount && i < WORLD_MAX_OBJECTS; i++) {
        auto* shape = dynamic_cast<ShapeMeshObject*>(objects[i]);
        if (!shape || !(shape->checkpointMask & bit)) continue;
        if (shape->checkpointNumber > checkpointCount) checkpointCount = shape->checkpointNumber;
    }
}

void World::ComputeObjectBounds(int withMeshes) {
    const int32_t count = objectCount < WORLD_MAX_OBJECTS ? objectCount : WORLD_MAX_OBJECTS;
    for (int32_t i = 0; i < count; i++) {
        if (objects[i] && !objects[i]->IsMeshObject()) objects[i]->ComputeBounds();
    }
    if (!withMeshes) return;
    for (int32_t i = 0; i < count; i++) {
        if (objects[i] && objects[i]->IsMeshObject()) objects[i]->ComputeBounds();
    }
}

void World::ReconfigureObjects(int withMeshes) {
    TrackMaterial::InitColours(materials, materialCount, oldLighting != 0);
    CountCheckpoints();
    ComputeObjectBounds(withMeshes);
    SetupConfiguration();
    BuildSphereTable();
}

// ---- Set-up -------------------------------------------------------------------

namespace {

// Enters a speed zone of the current configuration into the zone lists.
void EnterZone(World* w, SpeedZoneObject* zone) {
    zone->zoneFlags &= ~2u;
    if (zone->speedLimit != 0 && w->zoneCount < WORLD_MAX_ZONES) {
        int32_t at = 0;
        while (at < w->zoneCount && w->zones[at]->halfWidth > zone->halfWidth) at++;
        for (int32_t i = w->zoneCount; i > at; i--) w->zones[i] = w->zones[i - 1];
        w->zones[at] = zone;
        w->zoneCount++;
    }
    if (!(zone->zoneFlags & 1u) || w->secondZoneCount >= WORLD_MAX_SECOND_ZONES) return;
    TrackPath* path = w->currentPath;
    PathLocator* locator = nullptr;
    if (path && path->mainCount > 0 && path->mainNodes) locator = new (std::nothrow) PathLocator;
    if (!locator) {
        zone->lateralSlot = 255;  // no nodes, or no locator could be made
    } else {
        const int32_t node = locator->SearchPath(zone->pathPoint, path);
        if (node < 0 || node >= path->mainCount) {
            delete locator;
            return;  // the path point lies off the path: not a second zone
        }
        locator->RebuildVisibility();
        if (!zone->visibility) {
            zone->visibility = static_cast<uint8_t*>(std::malloc(PATH_VISIBILITY_OBJECTS));
        }
        if (zone->visibility) {
            std::memcpy(zone->visibility, locator->visibilityB, PATH_VISIBILITY_OBJECTS);
        }
        float lateral = 0.0f;
        int32_t slot = 0;
        path->mainNodes[node].LateralSlot(zone->pathPoint, &lateral, &slot);
        zone->lateralSlot = slot;
        delete locator;
    }
    zone->zoneFlags |= 2u;
    w->secondZones[w->secondZoneCount++] = zone;
}

}  // namespace

void World::SetupConfiguration() {
    const uint32_t mask = ConfigMask();
    Box box{0, 0, 0, 0};
    SelectPaths();
    zoneCount = secondZoneCount = startCount = pitCount = zoneMemberCount = 0;
    std::memset(startPositions, 0, sizeof startPositions);
    std::memset(pitPositions, 0, sizeof pitPositions);
    for (WorldObject*& m : zoneMembers) m = nullptr;

    const int32_t count = objectCount < WORLD_MAX_OBJECTS ? objectCount : WORLD_MAX_OBJECTS;
    for (int32_t i = 0; i < count; i++) {
        WorldObject* o = objects[i];
        if (!o) continue;
        if (o->IsStaticCollider()) {
            box.Add(o->boundXMin, o->boundYMin);
            box.Add(o->boundXMax, o->boundYMax);
        }
        if (configuration == 0 || !(o->configMask & mask)) continue;
        const int type = o->GetType();
        if (type == WOT_LAYOUT) {
            LayoutObjectView view;
            if (!LayoutObjectViewOf(o, &view)) continue;
            if (!(view.objectFlags & LAYOUT_POSITION_OBJECT)) continue;
            if (view.number < 1 || view.number > WORLD_MAX_STARTS) continue;
            StartPosition* table = (view.objectFlags & LAYOUT_PIT_POSITION) ? pitPositions : startPositions;
            StartPosition* p = &table[view.number - 1];
            if (!p->valid) FillFromLayoutObject(p, o, view, 1);
        } else if (type == WOT_SPEED_ZONE) {
            if (auto* zone = dynamic_cast<SpeedZoneObject*>(o)) EnterZone(this, zone);
        } else if (type == WOT_CURVE) {
            if (auto* grid = dynamic_cast<CurveObject*>(o)) {
                grid->FillPositions((grid->gridFlags & GRID_PIT) ? pitPositions : startPositions);
            }
        }
    }

    // Start orientation from start position 1's heading.
    StartPosition first;
    std::memset(&first, 0, sizeof first);
    GetStartPosition(&first, 0, 0, 0);
    const float c = std::cos(first.heading), s = std::sin(first.heading);
    const float orientation[9] = {c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(startOrientation, orientation, sizeof startOrientation);
    for (int i = 0; i < WORLD_MAX_STARTS; i++) {
        if (startPositions[i].valid) startCount++;
        if (pitPositions[i].valid) pitCount++;
    }

    // Zone centre and the circle around all zones.
    zoneCentre[0] = zoneCentre[1] = 0;
    zoneRadiusSquared = 0.0f;
    if (zoneCount > 0) {
        int64_t cx = 0, cy = 0;
        for (int32_t i = 0; i < zoneCount; i++) {
            cx += zones[i]->x / zoneCount;
            cy += zones[i]->y / zoneCount;
        }
        zoneCentre[0] = Clamp32(cx);
        zoneCentre[1] = Clamp32(cy);
        for (int32_t i = 0; i < zoneCount; i++) {
            const float dx = Metres(int64_t(zones[i]->x) - zoneCentre[0]);
            const float dy = Metres(int64_t(zones[i]->y) - zoneCentre[1]);
            const float halfDiagonal = std::sqrt(zones[i]->halfLength * zones[i]->halfLength +
                                                 zones[i]->halfWidth * zones[i]->halfWidth);
            const float r = halfDiagonal + std::sqrt(dx * dx + dy * dy);
            if (r * r > zoneRadiusSquared) zoneRadiusSquared = r * r;
        }
    }

    // Layout objects to keep inside the zones, farthest ahead of start
    // position 1 first.
    const StartPosition& start1 = startPositions[0];
    const float h = start1.valid ? start1.heading : 0.0f;
    const float ch = std::cos(h), sh = std::sin(h);
    float keys[WORLD_MAX_ZONE_MEMBERS];
    for (int32_t i = 0; i < count && zoneMemberCount < WORLD_MAX_ZONE_MEMBERS; i++) {
        WorldObject* o = objects[i];
        if (!o || o->GetType() != WOT_LAYOUT) continue;
        LayoutObjectView view;
        if (!LayoutObjectViewOf(o, &view) || !view.keep) continue;
        if (!FindSpeedLimitZone(o->x, o->y)) continue;
        float key = 0.0f;
        if (start1.valid) {
            key = Metres(int64_t(o->y) - start1.y) * ch - Metres(int64_t(o->x) - start1.x) * sh;
        }
        int32_t at = 0;
        while (at < zoneMemberCount && keys[at] > key) at++;
        for (int32_t k = zoneMemberCount; k > at; k--) {
            zoneMembers[k] = zoneMembers[k - 1];
            keys[k] = keys[k - 1];
        }
        zoneMembers[at] = o;
        keys[at] = key;
        zoneMemberCount++;
    }

    // World centre and half size from the collider box.
    worldCentre[0] = Clamp32((box.xMin + box.xMax) >> 1);
    worldCentre[1] = Clamp32((box.yMin + box.yMax) >> 1);
    worldCentre[2] = 0;
    int64_t half = 0;
    for (int64_t v : {box.xMin, box.xMax, box.yMin, box.yMax}) {
        const int64_t a = v < 0 ? -v : v;
        if (a > half) half = a;
    }
    worldHalfSize = Clamp32(half);

    // The grid area: the box, narrowed to the band around the current path.
    if (configuration == 0) currentPath = lapPath = routePath = nullptr;
    if (currentPath && currentPath->mainCount > 0 && currentPath->mainNodes) {
        const PathNode& n0 = currentPath->mainNodes[0];
        Box pathBox{n0.x, n0.x, n0.y, n0.y};
        for (int32_t i = 0; i < currentPath->mainCount; i++) {
            const PathNode& n = currentPath->mainNodes[i];
            AddLateralPoint(&pathBox, n, n.leftLimit - 20.0f);
            AddLateralPoint(&pathBox, n, n.rightLimit + 20.0f);
        }
        if (pathBox.xMin > box.xMin) box.xMin = pathBox.xMin;
        if (pathBox.xMax < box.xMax) box.xMax = pathBox.xMax;
        if (pathBox.yMin > box.yMin) box.yMin = pathBox.yMin;
        if (pathBox.yMax < box.yMax) box.yMax = pathBox.yMax;
    }
    int64_t width = (box.xMax - box.xMin) / WORLD_GRID_SIZE;
    int64_t height = (box.yMax - box.yMin) / WORLD_GRID_SIZE;
    if (width <= 10 * kMetre) width = 10 * kMetre;
    if (height <= 10 * kMetre) height = 10 * kMetre;
    cellSize[0] = Clamp32(width);
    cellSize[1] = Clamp32(height);
    gridOrigin[0] = Clamp32(box.xMin);
    gridOrigin[1] = Clamp32(box.yMin);
    gridFarCorner[0] = Clamp32(int64_t(gridOrigin[0]) + int64_t(cellSize[0]) * WORLD_GRID_SIZE);
    gridFarCorner[1] = Clamp32(int64_t(gridOrigin[1]) + int64_t(cellSize[1]) * WORLD_GRID_SIZE);
}

// ---- Start and pit positions ---------------------------------------------------

void World::GetStartPosition(StartPosition* out, int32_t n, int32_t, int ignoreLayout) {
    if (n < 0 || n >= WORLD_MAX_STARTS) {
        std::memset(out, 0, sizeof *out);
        return;
    }
    if (!LayoutHasStartPosition() || ignoreLayout) {
        LayoutObjectView view;
        WorldObject* object = FindStartObject(n + 1, MODEL_START_POSITION);
        if (object && LayoutObjectViewOf(object, &view)) {
            FillFromLayoutObject(out, object, view, 0);
        } else {
            *out = startPositions[n];
        }
        return;
    }
    if (n > 0 && !PlacementOverride) {
        GetPitPosition(out, n, nullptr, 0);
        return;
    }
    FixVec position{0, 0, 0};
    float heading = 0.0f;
    LayoutStartPosition(&position, &heading);
    out->valid = 1;
    out->dropFromAbove = PhysicsVersion < 18 ? 1 : 0;
    out->x = position.x;
    out->y = position.y;
    out->z = position.z;
    out->heading = heading;
}

void World::GetPitPosition(StartPosition* out, int32_t n, PhysicsObject* car, int skipLocate) {
    if (n < 0 || n >= WORLD_MAX_STARTS) {
        std::memset(out, 0, sizeof *out);
        return;
    }
    LayoutObjectView view;
    WorldObject* object = FindStartObject(n + 1, MODEL_PIT_POSITION);
    if (object && LayoutObjectViewOf(object, &view)) {
        FillFromLayoutObject(out, object, view, 0);
    } else {
        *out = pitPositions[n];
    }
    PathLocator* locator = car ? CarPathLocator(car) : nullptr;
    auto locate = [&]() {
        if (!car || skipLocate || !locator) return;
        locator->Locate(FixVec{out->x, out->y, out->z}, true);
        CarSetLocated(car);
    };
    if (!out->valid) {
        GetStartPosition(out, n, 0, 1);
        locate();
        return;
    }
    if (!car) return;
    locate();
    if (!locator || !locator->path || locator->node < 0 || locator->node >= locator->path->mainCount) return;
    if (out->fixedHeading || !routePath) return;
    const PathNode& node = locator->path->mainNodes[locator->node];
    const float a = std::atan2(-node.direction.x, node.direction.y);
    const float side = Metres(int64_t(out->x) - node.x) * node.direction.y -
                       Metres(int64_t(out->y) - node.y) * node.direction.x;
    out->heading = side <= 0.0f ? a - kPi / 6.0f : a + kPi / 6.0f;
}

// ---- Zones ------------------------------------------------------------------------

bool World::HasSpeedLimitZone() const { return zoneCount > 0 && !LayoutZonesOff(); }

int World::GetPitSpeedLimit() const {
    int limit = 255;
    for (int32_t i = 0; i < zoneCount && i < WORLD_MAX_ZONES; i++) {
        if (zones[i]->speedLimit < limit) limit = zones[i]->speedLimit;
    }
    return limit;
}

SpeedZoneObject* World::FindSpeedLimitZone(int32_t px, int32_t py) const {
    if (zoneCount <= 0 || LayoutZonesOff()) return nullptr;
    const float dx = Metres(int64_t(px) - zoneCentre[0]);
    const float dy = Metres(int64_t(py) - zoneCentre[1]);
    if (dx * dx + dy * dy > zoneRadiusSquared) return nullptr;
    for (int32_t i = 0; i < zoneCount && i < WORLD_MAX_ZONES; i++) {
        if (zones[i]->Contains(px, py)) return zones[i];
    }
    return nullptr;
}

SpeedZoneObject* World::FindSecondZone(int32_t px, int32_t py) const {
    for (int32_t i = 0; i < secondZoneCount && i < WORLD_MAX_SECOND_ZONES; i++) {
        if (secondZones[i]->Contains(px, py)) return secondZones[i];
    }
    return nullptr;
}

// ---- Areas ----------------------------------------------------------------------

namespace {

// (p - a) x (b - a) > 0: p lies strictly right of a -> b.
bool RightOf(const FixVec& p, const AreaVertex& a, const AreaVertex& b) {
    const __int128 cross = static_cast<__int128>(int64_t(p.x) - a.x) * (int64_t(b.y) - a.y) -
                           static_cast<__int128>(int64_t(p.y) - a.y) * (int64_t(b.x) - a.x);
    return cross > 0;
}

}  // namespace

int32_t World::FindArea(const FixVec& p) const {
    const int32_t triangles = areaTriangleCount < WORLD_MAX_AREA_TRIANGLES ? areaTriangleCount
                                                                           : WORLD_MAX_AREA_TRIANGLES;
    const int32_t vertices = areaVertexCount < WORLD_MAX_AREA_VERTICES ? areaVertexCount
                                                                       : WORLD_MAX_AREA_VERTICES;
    if (triangles <= 0) return -1;
    const float h = Metres(p.z);
    const AreaTriangle* chosen = nullptr;
    for (int32_t i = 0; i < triangles; i++) {
        const AreaTriangle& t = areaTriangles[i];
        if (t.areaId == 0xFFFF) continue;
        if (t.vertex[0] >= vertices || t.vertex[1] >= vertices || t.vertex[2] >= vertices) continue;
        const AreaVertex& a = areaVertices[t.vertex[0]];
        const AreaVertex& b = areaVertices[t.vertex[1]];
        const AreaVertex& c = areaVertices[t.vertex[2]];
        if (RightOf(p, c, a) || RightOf(p, a, b) || RightOf(p, b, c)) continue;
        if (!chosen || chosen->height > h || (t.height <= h && t.height > chosen->height)) { chosen = &t; }
    }
    return chosen ? chosen->areaId : -1;
}

// ---- Static cells -------------------------------------------------------------------

namespace {

bool IsCellPointObject(WorldObject* o) {
    const int type = o->GetType();
    return (type == WOT_LAYOUT || type == WOT_POINT_LIST) && o->cellRadius != 0;
}

}  // namespace

void World::BuildStaticCells() {
    std::free(staticCells.block);
    staticCells.block = nullptr;
    staticCells.blockCount = 0;
    std::memset(staticCells.cells, 0, sizeof staticCells.cells);

    const uint32_t mask = ConfigMask();
    const int32_t count = objectCount < WORLD_MAX_OBJECTS ? objectCount : WORLD_MAX_OBJECTS;
    // The cells an object overlaps (closed intervals): one bit per column
    // and per row; kind 0 none, 1 collider, 2 point object.
    auto cover = [&](WorldObject* o, uint32_t* columns, uint32_t* rows) {
        if (!o || !(o->configMask & mask)) return 0;
        int64_t xLo, xHi, yLo, yHi;
        int kind;
        if (o->IsStaticCollider()) {
            xLo = o->boundXMin, xHi = o->boundXMax, yLo = o->boundYMin, yHi = o->boundYMax;
            kind = 1;
        } else if (IsCellPointObject(o)) {
            const int64_t r = int64_t(CELL_RADIUS_UNIT) * o->cellRadius;
            xLo = int64_t(o->x) - r, xHi = int64_t(o->x) + r;
            yLo = int64_t(o->y) - r, yHi = int64_t(o->y) + r;
            kind = 2;
        } else {
            return 0;
        }
        *columns = *rows = 0;
        for (int k = 0; k < WORLD_GRID_SIZE; k++) {
            int64_t lo, hi;
            CellSpan(gridOrigin[0], cellSize[0], k, &lo, &hi);
            if (Overlaps(xLo, xHi, lo, hi)) *columns |= 1u << k;
            CellSpan(gridOrigin[1], cellSize[1], k, &lo, &hi);
            if (Overlaps(yLo, yHi, lo, hi)) *rows |= 1u << k;
        }
        return (*columns && *rows) ? kind : 0;
    };

    // Counts per cell.
    uint32_t colliders[WORLD_GRID_SIZE][WORLD_GRID_SIZE] = {};
    uint32_t points[WORLD_GRID_SIZE][WORLD_GRID_SIZE] = {};
    int64_t colliderTotal = 0, pointTotal = 0;
    for (int32_t i = 0; i < count; i++) {
        uint32_t columns = 0, rows = 0;
        const int kind = cover(objects[i], &columns, &rows);
        if (!kind) continue;
        for (int row = 0; row < WORLD_GRID_SIZE; row++) {
            if (!(rows & (1u << row))) continue;
            for (int column = 0; column < WORLD_GRID_SIZE; column++) {
                if (!(columns & (1u << column))) continue;
                if (kind == 1) {
                    colliders[row][column]++;
                    colliderTotal++;
                } else {
                    points[row][column]++;
                    pointTotal++;
                }
            }
        }
    }
    const int64_t total = colliderTotal + pointTotal;
    if (total > 0) {
        staticCells.block =
            static_cast<WorldObject**>(std::malloc(static_cast<size_t>(total) * sizeof(WorldObject*)));
    }
    if (staticCells.block) {
        staticCells.blockCount = Clamp32(total);
        // Every cell's colliders, then every cell's point objects, row by
        // row and column by column; in object order inside a cell.
        uint32_t colliderNext[WORLD_GRID_SIZE][WORLD_GRID_SIZE];
        uint32_t pointNext[WORLD_GRID_SIZE][WORLD_GRID_SIZE];
        int64_t colliderAt = 0, pointAt = colliderTotal;
        for (int row = 0; row < WORLD_GRID_SIZE; row++) {
            for (int column = 0; column < WORLD_GRID_SIZE; column++) {
                StaticCell& cell = staticCells.cells[row][column];
                cell.colliderFirst = colliderNext[row][column] = static_cast<uint32_t>(colliderAt);
                cell.pointFirst = pointNext[row][column] = static_cast<uint32_t>(pointAt);
                cell.colliderCount = static_cast<uint16_t>(colliders[row][column]);
                cell.pointCount = static_cast<uint16_t>(points[row][column]);
                colliderAt += colliders[row][column];
                pointAt += points[row][column];
            }
        }
        for (int32_t i = 0; i < count; i++) {
            uint32_t columns = 0, rows = 0;
            const int kind = cover(objects[i], &columns, &rows);
            if (!kind) continue;
            for (int row = 0; row < WORLD_GRID_SIZE; row++) {
                if (!(rows & (1u << row))) continue;
                for (int column = 0; column < WORLD_GRID_SIZE; column++) {
                    if (!(columns & (1u << column))) continue;
                    uint32_t& next = kind == 1 ? colliderNext[row][column] : pointNext[row][column];
                    staticCells.block[next++] = objects[i];
                }
            }
        }
    }

    // The draw radius: the farthest reach of a static collider from the
    // world centre, plus 200 m.
    double reach = 1.0;
    for (int32_t i = 0; i < count; i++) {
        WorldObject* o = objects[i];
        if (!o || !o->IsStaticCollider()) continue;
        const double dx = Metres(int64_t(o->centreX) - worldCentre[0]);
        const double dy = Metres(int64_t(o->centreY) - worldCentre[1]);
        const double dz = Metres(int64_t(o->centreZ) - worldCentre[2]);
        const double r = std::sqrt(dx * dx + dy * dy + dz * dz) + Metres(o->radius);
        if (r > reach) reach = r;
    }
    drawRadius = Clamp32(static_cast<int64_t>(std::nearbyint((reach + 200.0) * 65536.0)));
}

// ---- Map circle, object cache, camera lists -----------------------------------------

void World::SetMapCircleFromPaths() {
    Box box{0, 0, 0, 0};
    const bool lapRoutesOnly = GetTrackIndex() == 8;
    for (int32_t c = 0; c < configurationCount && configurations; c++) {
        const TrackPath* path = configurations[c].path;
        if (!path || path->mainCount <= 0 || !path->mainNodes) continue;
        if (lapRoutesOnly && (path->flags & (PATH_CLOSED_LAP | PATH_ROUTE)) != (PATH_CLOSED_LAP | PATH_ROUTE))
            continue;
        for (int32_t i = 0; i < path->mainCount; i++) {
            const PathNode& n = path->mainNodes[i];
            AddLateralPoint(&box, n, n.leftLimit);
            AddLateralPoint(&box, n, n.rightLimit);
        }
    }
    const int64_t halfX = (box.xMax - box.xMin) >> 1, halfY = (box.yMax - box.yMin) >> 1;
    int64_t radius = halfX > halfY ? halfX : halfY;
    if (radius < 500 * kMetre) radius = 500 * kMetre;
    TrackMapCircle.x = Clamp32((box.xMin + box.xMax) >> 1);
    TrackMapCircle.y = Clamp32((box.yMin + box.yMax) >> 1);
    TrackMapCircle.z = 0;
    TrackMapCircle.radius = Clamp32(radius);
}

int32_t World::InitObjectCache(uint8_t* cache) const {
    int32_t statics = objectCount - runTimeObjectCount;
    if (statics < 0) statics = 0;
    if (statics > PATH_VISIBILITY_OBJECTS) statics = PATH_VISIBILITY_OBJECTS;
    std::memset(cache, 0, static_cast<size_t>(statics));
    std::memset(cache + statics, 0xFF, static_cast<size_t>(PATH_VISIBILITY_OBJECTS - statics));
    return -1;
}

IntArray* World::GetCameraList(int32_t objectIndex) const {
    if (objectIndex < 0 || objectIndex >= objectCount || objectIndex >= WORLD_MAX_OBJECTS) return nullptr;
    auto* camera = dynamic_cast<TrackCameraObject*>(objects[objectIndex]);
    if (!camera || camera->cameraList.count <= 0) return nullptr;
    return &camera->cameraList;
}
