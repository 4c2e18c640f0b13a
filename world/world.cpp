// The World record: construction, freeing, object deletion, the small
// queries and the two ground-detail tables.
#include "world/world.h"
#include "world/windmesh.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/language.h"
#include "base/services.h"
#include "car/impacts.h"
#include "world/fixcubic.h"
#include "world/material.h"
#include "world/services.h"
#include "world/worldobject.h"

World* CurrentWorld = nullptr;
char TrackCodes[WORLD_TRACK_CODES][WORLD_SHORT_NAME_BYTES] = {};

void ReportCorruptWorldFile(const char* detail) {
    ShowMessage2(nullptr, Tx(TX_3g_filecorr), detail ? detail : "");
}

bool CountFits(DataFile* s, int64_t value, int64_t capacity, int64_t itemSize) {
    if (value < 0 || value > capacity) return false;
    return s->Holds(value, itemSize);
}

World::World() {
    startPhase = 4;
    configuration = 1;
    gravity = -9.81f;
    crowdFill = 0.5f;
    for (int i = 0; i < 3; i++) startLightColours[i] = Colour{255, 30, 30, 0};
    startLightColours[3] = Colour{30, 255, 30, 0};
    startOrientation[0] = startOrientation[4] = startOrientation[8] = 1.0f;
    bumpSeed = 30168;
    bumpCount = 32;
    bumpRadius = 48;
    for (int i = 0; i < WORLD_GRID_CELLS; i++) grid.heads[i] = -1;
    for (HumanPose*& pose : poses) pose = CreateHumanPose();
}

World::~World() {
    FreeObjects();
    std::free(staticCells.block);
    staticCells.block = nullptr;
    std::free(pick.candidates);
    pick.candidates = nullptr;
    for (HumanPose*& pose : poses) {
        DestroyHumanPose(pose);
        pose = nullptr;
    }
    TrackMaterial::FreeAll(materials, materialCount);
    materials = nullptr;
    materialCount = 0;
    // Owned tables that no other step frees once the world goes.
    std::free(spheres);
    spheres = nullptr;
    std::free(grid.pool);
    grid.pool = nullptr;
    std::free(movedObjects.items);
    movedObjects.items = nullptr;
    worldStream.Close();
    lightsStream.Close();
    if (CurrentWorld == this) CurrentWorld = nullptr;
}

void World::FreeMeshes() {
    WorldBatcherFreeAll();
    for (int i = 0; i < meshCount && i < WORLD_MAX_MESHES; i++) {
        if (meshes[i]) DeleteMesh(meshes[i]);
        meshes[i] = nullptr;
    }
    meshCount = 0;
    runTimeMeshCount = 0;
    meshBuildState = 0;
    if (loadState == LOAD_BUILDING_MESHES) loadState = LOAD_IDLE;
    ResetObjectMeshSlots(0, objectCount);
}

void World::FreeObjects() {
    FreeMeshes();
    if (configurations) {
        for (int i = 0; i < configurationCount; i++) {
            if (configurations[i].path) DestroyTrackPath(configurations[i].path);
        }
        std::free(configurations);
    }
    configurations = nullptr;
    configurationCount = 0;
    if (models) {
        for (int i = 0; i < modelCount; i++) {
            if (models[i]) FreeObjectModelEntry(models[i]);
        }
        std::free(models);
    }
    models = nullptr;
    modelCount = 0;
    for (int i = 0; i < objectCount; i++) {
        DestroyWorldObject(objects[i]);
        objects[i] = nullptr;
    }
    objectCount = 0;
    runTimeObjectCount = 0;
    std::free(presets);
    presets = nullptr;
    presetCount = 0;
    environment = 0;
    currentPath = lapPath = routePath = nullptr;
    startCount = 0;
    pitCount = 0;
    // Every list that points at the freed objects is emptied with them.
    zoneMemberCount = 0;
    zoneCount = 0;
    secondZoneCount = 0;
    highlightCount = 0;
    frameDrawCount = 0;
    movedObjects.count = 0;
    std::memset(staticCells.cells, 0, sizeof staticCells.cells);
    std::free(staticCells.block);
    staticCells.block = nullptr;
    staticCells.blockCount = 0;
    for (int i = 0; i < WORLD_GRID_CELLS; i++) grid.heads[i] = -1;
    if (grid.pool) {
        for (int i = 0; i < grid.capacity; i++) grid.pool[i] = WorldGridEntry{-1, nullptr};
    }
    grid.used = 0;
    grid.nextFree = 0;
    std::free(spheres);
    spheres = nullptr;
    sphereCapacity = 0;
    pick.state = 0;
}

bool World::AppendObject(WorldObject* object) {
    if (!object || objectCount >= WORLD_MAX_OBJECTS) return false;
    objects[objectCount] = object;
    if (spheres && objectCount < sphereCapacity) {
        spheres[objectCount] = WorldSphere{object->radius, object->centreX, object->centreY, object->centreZ};
    }
    objectCount++;
    return true;
}

bool World::DeleteObject(int32_t index, bool notify) {
    if (index < 0 || index >= objectCount) return false;
    WorldObject* object = objects[index];
    if (notify) {
        RaceForgetNearbyObject(object);
        if (PhysicsObject* body = WorldObjectBodyOf(object)) {
            for (int i = RecentContacts.count - 1; i >= 0; i--) {
                const RecentContact& c = RecentContacts.entries[i];
                if (c.first == body || c.second == body) RemoveRecentContact(i);
            }
        }
    }
    DestroyWorldObject(object);
    objectCount--;
    pick.state = 0;
    const int32_t last = objectCount;
    const bool hasSphere = spheres && last < sphereCapacity;
    if (index != last) {
        objects[index] = objects[last];
        if (spheres && index < sphereCapacity) { spheres[index] = hasSphere ? spheres[last] : WorldSphere{}; }
    }
    objects[last] = nullptr;
    if (hasSphere) spheres[last] = WorldSphere{};
    return true;
}

int32_t* WorldObjectModelIndex(WorldObject* object) {
    if (!object) return nullptr;
    switch (object->GetType()) {
        case WOT_LAYOUT: return LayoutObjectModelIndex(object);
        case WOT_MODEL: return ModelObjectModelIndex(object);
        case WOT_SHAPE_MESH: return ShapeMeshModelIndex(object);
        default: return nullptr;
    }
}

bool World::RemoveObjectModel(int32_t index) {
    if (index < 0 || index >= modelCount || !models) return false;
    if (models[index]) FreeObjectModelEntry(models[index]);
    if (modelCount == 1) {
        std::free(models);
        models = nullptr;
        modelCount = 0;
        return true;
    }
    const int32_t last = modelCount - 1;
    models[index] = models[last];
    models[last] = nullptr;
    modelCount--;
    if (index != last) {
        for (int i = 0; i < objectCount; i++) {
            int32_t* ref = WorldObjectModelIndex(objects[i]);
            if (ref && *ref == last) *ref = index;
        }
    }
    return true;
}

void World::CreateRunTimeObjects() {
    WindMesh::Reset();  // the trees start every session upright
    if (!HumanModelLoaded()) return;
    // The figures are scenery: a computer that draws none (a dedicated host
    // loads no human model) must race the same, so the draws their placing
    // takes from the shared generator are given back.
    const uint16_t sharedRandom = SharedRandom;
    for (int i = 0; i < objectCount; i++) {
        const int type = objects[i]->GetType();
        if (type == WOT_CROWD || type == WOT_HUMAN_FIGURE) {
            WorldObjectCreateFigures(objects[i], crowdFill);
        }
    }
    SharedRandom = sharedRandom;
    for (int p = 0; p < WORLD_POSES; p++) {
        if (!poses[p]) continue;
        ClearHumanPose(poses[p]);
        SetUpWorldPose(poses[p], p + 1);
    }
}

void World::RemoveRunTimeObjects() {
    WindMesh::Reset();
    for (int i = 0; i < objectCount; i++) {
        const int type = objects[i]->GetType();
        if (type == WOT_CROWD || type == WOT_HUMAN_FIGURE) WorldObjectRemoveFigures(objects[i]);
    }
    for (HumanPose* pose : poses) {
        if (pose) ClearHumanPose(pose);
    }
}

uint32_t World::ConfigMask() const {
    int bit = (variant & VARIANT_OPEN) ? 0 : configuration;
    if (bit < 0 || bit > 15) return 0;  // no configuration of that number
    if (variant & VARIANT_REVERSED) bit += 16;
    return 1u << bit;
}

int World::GetTrackIndex() const {
    if (shortName[0] == 0) return 0;
    for (int i = 0; i < WORLD_TRACK_CODES; i++) {
        if (TrackCodes[i][0] != 0 && std::strncmp(TrackCodes[i], shortName, WORLD_SHORT_NAME_BYTES) == 0) {
            return i + 1;
        }
    }
    return 0;
}

bool World::IsLoading() const { return loadState >= 1 && loadState <= LOAD_LAST_STATE; }

int World::GetCheckpointCount() const {
    const int layout = LayoutCheckpointCount();
    return layout >= 0 ? layout : checkpointCount;
}

bool World::IsPointToPoint() const { return routePath != nullptr && lapPath == nullptr; }

bool World::IsShortRoute() const { return routePath != nullptr && TrackPathNodeShare(routePath) < 0.7f; }

int World::GetRouteStatus() const {
    if (IsPointToPoint() || GetCheckpointCount() == 0) return ROUTE_INVALID;
    if (runTimeObjectCount >= 2) return ROUTE_CUSTOM;
    if (runTimeObjectCount == 1 && objectCount >= 1 &&
        (LayoutObjectFlagsOf(objects[objectCount - 1]) & 0x40) == 0) {
        return ROUTE_CUSTOM;
    }
    return ROUTE_NORMAL;
}

namespace {

struct Bump {
    int column, row, amplitude;
};

}  // namespace

void World::BuildBumpTable() {
    const int count = bumpCount > 0 ? bumpCount : 0;
    Bump* bumps = static_cast<Bump*>(std::malloc(sizeof(Bump) * (count > 0 ? count : 1)));
    if (!bumps) return;
    uint32_t state = static_cast<uint32_t>(bumpSeed) & 0xFFFF;
    auto step = [&state]() {
        state = (state * 5 + 1) & 0xFFFF;
        return static_cast<int>(state);
    };
    for (int i = 0; i < count; i++) {
        const int a = step(), b = step(), c = step();
        bumps[i] = Bump{b / 256, c / 256, a % 65 - 32};
    }
    // 2t^3 - 3t^2 + 1: from 1 at t = 0 to 0 at t = 1 with zero end slopes.
    FixCubic falloff;
    FixCubic::SetHermite(&falloff, 65536, 0, 0, 0);
    const int64_t r2 = static_cast<int64_t>(bumpRadius) * bumpRadius;
    for (int y = 0; y < BUMP_TABLE_SIZE; y++) {
        for (int x = 0; x < BUMP_TABLE_SIZE; x++) {
            int value = 0;
            for (int i = 0; i < count; i++) {
                const int dx = ((bumps[i].column - x + 128) & 255) - 128;
                const int dy = ((bumps[i].row - y + 128) & 255) - 128;
                const int64_t d2 = static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy;
                if (d2 < r2) {
                    const int32_t t = static_cast<int32_t>(d2 * 65536 / r2);
                    value +=
                        static_cast<int>(static_cast<int64_t>(bumps[i].amplitude) * falloff.Value(t) / 65536);
                    if (value < -32) value = -32;
                    if (value > 32) value = 32;
                }
            }
            bumpTable[y][x] = static_cast<int8_t>(value);
        }
    }
    std::free(bumps);
}

void World::BuildRidgeProfile() {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < RIDGE_PROFILE_SIZE; i++) {
        const double v = (1.0 - std::cos(i * 2.0 * pi / 256.0)) * 32.0;
        ridgeProfile[i] = static_cast<uint8_t>(std::nearbyint(v));
    }
}
