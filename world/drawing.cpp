// World drawing: the draw lists, the object pass with its culling, the mesh
// and list pass, the start marshals and the aiming of the camera objects.
#include "world/drawing.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/colour.h"
#include "base/fixmath.h"
#include "base/floatmath.h"
#include "base/options.h"
#include "base/services.h"
#include "base/view.h"
#include "world/meshobject.h"
#include "world/path.h"
#include "world/services.h"
#include "world/world.h"
#include "world/worldobject.h"

WorldDrawState WorldDraw = {};

namespace {

void ResetDeferred(DeferredList* list, DeferredEntry* entries, int32_t capacity) {
    list->count = 0;
    list->overflow = 0;
    list->capacity = capacity;
    list->entries = entries;
}

void EnsureDeferred() {
    if (!WorldDraw.first.entries)
        ResetDeferred(&WorldDraw.first, WorldDraw.firstEntries, DEFERRED_FIRST_CAPACITY);
    if (!WorldDraw.second.entries)
        ResetDeferred(&WorldDraw.second, WorldDraw.secondEntries, DEFERRED_SECOND_CAPACITY);
}

SortedDrawItem* ItemOf(SortTreeNode* node) { return reinterpret_cast<SortedDrawItem*>(node->Payload()); }

// Meshes of the gathering kinds whose blended parts are drawn with depth
// writes (3 and 7) and without (2 and 6); kind 8 holds point lists.
constexpr int MESH_KIND_POINT_LIST = 8;

}  // namespace

bool InitWorldDrawTree() {
    EnsureDeferred();
    if (WorldDraw.tree.pool) return true;
    return WorldDraw.tree.Init(WORLD_DRAW_TREE_NODES, WORLD_DRAW_TREE_BUCKETS, WORLD_DRAW_TREE_SHIFT,
                               WORLD_DRAW_TREE_NODE_BYTES);
}

void FreeWorldDrawTree() { WorldDraw.tree.Free(); }

void AddDeferredObject(int list, MeshObject* object, int32_t level) {
    EnsureDeferred();
    DeferredList* l = list == 0 ? &WorldDraw.first : &WorldDraw.second;
    if (l->count < l->capacity) {
        l->entries[l->count++] = DeferredEntry{object, level};
    } else {
        l->overflow++;
    }
}

bool AddSortedObject(int32_t key, void* item, int32_t kind, int32_t radius, const FixVec* position) {
    if (!WorldDraw.tree.pool) return false;
    SortTreeNode* node = WorldDraw.tree.Insert(key);
    if (!node) return false;
    SortedDrawItem* it = ItemOf(node);
    *it = SortedDrawItem{item, kind, radius, {0, 0, 0}, 0};
    if (position) {
        it->position[0] = position->x;
        it->position[1] = position->y;
        it->position[2] = position->z;
    }
    return true;
}

bool AddSortedCarModel(int32_t key, void* carModel) {
    return AddSortedObject(key, carModel, SORTED_CAR_MODEL, 0, nullptr);
}

void SetExtraCarModel(void* carModel) { WorldDraw.extraCarModel = carModel; }

// The mesh objects hand their alpha and blended work over through these.
void WorldDrawTreeAdd(WorldObject* object, int32_t distance, int32_t radius, const FixVec* centre) {
    AddSortedObject(distance, object, SORTED_MESH_OBJECT, radius, centre);
}

void WorldDeferredListAdd(int list, WorldObject* object, int32_t distance) {
    AddDeferredObject(list, static_cast<MeshObject*>(object), distance);
}

bool InEnvironmentCone(const FixVec* offset, int32_t radius, float fov) {
    const double half = static_cast<double>(fov) / 2.0;
    const double t = std::tan(half);
    const double s = std::sin(half);
    if (!(t > 0.0) || !(s > 0.0)) return false;
    const double k = 1.0 / (t * t);
    const double m = (1.0 / 65536.0) / s;
    const double dx = offset->x / 65536.0, dy = offset->y / 65536.0, dz = offset->z / 65536.0;
    const double a = radius * m + dz;
    return a > 0.0 && (dx * dx + dy * dy) * k < a * a;
}

// ---- World members ------------------------------------------------------------------

void World::ResetMeshDrawState() {
    for (int32_t i = 0; i < meshCount && i < WORLD_MAX_MESHES; i++) EngineMeshResetDrawState(meshes[i]);
    frameDrawCount = 0;
    WorldDraw.tree.Reset();
    EnsureDeferred();
    WorldDraw.first.count = WorldDraw.first.overflow = 0;
    WorldDraw.second.count = WorldDraw.second.overflow = 0;
    WorldDraw.extraCarModel = nullptr;
}

bool World::AddToFrameDrawList(WorldObject* object) {
    if (frameDrawCount < 0 || frameDrawCount >= WORLD_MAX_OBJECTS) return false;
    frameDrawList[frameDrawCount++] = object;
    return true;
}

bool World::BuildSphereTable() {
    FreeSphereTable();
    int64_t capacity = int64_t(objectCount) + WORLD_SPHERE_SPARE;
    capacity = (capacity + 3) & ~int64_t(3);
    spheres = static_cast<WorldSphere*>(std::calloc(size_t(capacity), sizeof(WorldSphere)));
    if (!spheres) return false;
    sphereCapacity = static_cast<int32_t>(capacity);
    const uint32_t mask = ConfigMask();
    for (int32_t i = 0; i < objectCount && i < sphereCapacity; i++) {
        const WorldObject* o = objects[i];
        if (!o || !(o->configMask & mask)) continue;
        spheres[i] = WorldSphere{o->radius, o->centreX, o->centreY, o->centreZ};
    }
    return true;
}

void World::FreeSphereTable() {
    std::free(spheres);
    spheres = nullptr;
    sphereCapacity = 0;
}

void World::DrawObjects(const uint8_t* table, int slot) {
    WorldDraw.treesOff = Options.noTrees & 6;
    const RaceSession* race = CurrentRaceSession();
    // Without a race object there is no wind to move a cloth: they rest.
    WorldDraw.clothsOff = (Options.noFlags & 6) != 0 || !race || RaceWindSetting(race) == 0;
    WorldDraw.treeFramesPrepared = false;

    const Camera* cam = CurrentCamera;
    if (spheres && cam) {
        const int32_t count = objectCount < sphereCapacity ? objectCount : sphereCapacity;
        const uint8_t bit = static_cast<uint8_t>(1u << (slot & 7));
        for (int32_t i = 0; i < count; i++) {
            if (table) {
                // Four objects at a time: a word of zero bytes is skipped.
                if ((i & 3) == 0 && i + 3 < count) {
                    uint32_t word;
                    std::memcpy(&word, table + i, 4);
                    if (word == 0) {
                        i += 3;
                        continue;
                    }
                }
                if (!(table[i] & bit)) continue;
            }
            const WorldSphere& s = spheres[i];
            if (s.radius == 0 || !objects[i]) continue;
            const FixVec rel{WrapSub(s.x, cam->position.x), WrapSub(s.y, cam->position.y),
                             WrapSub(s.z, cam->position.z)};
            const bool visible = WorldDraw.environmentPass
                                     ? InEnvironmentCone(&rel, s.radius, WorldDraw.environmentFov)
                                     : SphereInWorldFrustum(&rel, s.radius) != SPHERE_OUTSIDE;
            if (visible) objects[i]->Draw(rel.x, rel.y, rel.z);
        }
    }
    WorldDraw.treesOff = 0;
    WorldDraw.clothsOff = false;
    WorldDraw.treeFramesPrepared = false;
}

void World::Draw(int pass, int a, int b, const void* knowledge) {
    const bool envPass = WorldDraw.environmentPass;
    EngineUploadTransforms();
    // Objects may not add to the list while it is walked: the count is taken first.
    const int32_t second = frameDrawCount < WORLD_MAX_OBJECTS ? frameDrawCount : WORLD_MAX_OBJECTS;
    for (int32_t i = 0; i < second; i++)
        if (frameDrawList[i]) frameDrawList[i]->DrawPass2();
    DrawStartMarshals();

    const int32_t meshTotal = meshCount < WORLD_MAX_MESHES ? meshCount : WORLD_MAX_MESHES;
    const bool reflections = Options.dynamicReflections != 0;
    for (int32_t i = 0; i < meshTotal; i++) {
        if (!meshes[i]) continue;
        if (EngineMeshGatherKind(meshes[i]) == MESH_KIND_POINT_LIST) {
            EngineMeshDrawPointList(meshes[i]);
            continue;
        }
        EngineMeshDrawOpaque(meshes[i]);
        if (reflections) EngineMeshDrawReflection(meshes[i]);
    }

    EngineSetAlphaTest(false);
    EngineSetAlphaBlending(true);
    if (!envPass && (knowledge || (Options.noRubber & 6) == 0)) {
        EngineSetDepthWrites(false);
        SceneDrawWorldDebugAndTrails(knowledge, a, b);
    }

    EngineSetDepthWrites(true);
    for (int32_t i = 0; i < meshTotal; i++) {
        const int kind = meshes[i] ? EngineMeshGatherKind(meshes[i]) : -1;
        if (kind == 3 || kind == 7) EngineMeshDrawBlendedParts(meshes[i]);
    }
    for (int32_t i = 0; i < WorldDraw.second.count; i++) {
        const DeferredEntry& e = WorldDraw.second.entries[i];
        if (e.object) e.object->DrawLod(e.level, 1);
    }
    EngineSetDepthWrites(false);
    for (int32_t i = 0; i < meshTotal; i++) {
        const int kind = meshes[i] ? EngineMeshGatherKind(meshes[i]) : -1;
        if (kind == 2 || kind == 6) EngineMeshDrawBlendedParts(meshes[i]);
    }
    for (int32_t i = 0; i < WorldDraw.first.count; i++) {
        const DeferredEntry& e = WorldDraw.first.entries[i];
        if (e.object) e.object->DrawLod(e.level, 1);
    }
    EngineSetDepthWrites(false);

    EngineSetSortedPass(true);
    const Camera* cam = CurrentCamera;
    if (WorldDraw.tree.used > 0) {
        for (SortTreeNode* n = WorldDraw.tree.Last(); n; n = WorldDraw.tree.Prev()) {
            SortedDrawItem* it = ItemOf(n);
            if (!it->item) continue;
            if (it->kind == SORTED_CAR_MODEL) {
                SceneDrawCarModel(it->item);
                continue;
            }
            if (cam) {
                const FixVec rel{WrapSub(it->position[0], cam->position.x),
                                 WrapSub(it->position[1], cam->position.y),
                                 WrapSub(it->position[2], cam->position.z)};
                if (!envPass && SphereInWorldFrustum(&rel, it->radius) == SPHERE_OUTSIDE) continue;
            }
            if (it->kind == SORTED_MESH_OBJECT) {
                static_cast<MeshObject*>(static_cast<WorldObject*>(it->item))->DrawLod(n->key, 2);
            } else {
                static_cast<SortedDrawer*>(it->item)->DrawSorted();
            }
        }
    }
    if (WorldDraw.tree.overflow > 0) {
        if (!WorldDraw.sortedWarningShown) {
            Msg("Max Sorted Alpha", InterfacePalette[PAL_ERROR]);
            WorldDraw.sortedWarningShown = true;
        }
    } else {
        WorldDraw.sortedWarningShown = false;
    }

    if (!envPass) SceneDrawSmoke();
    if (WorldDraw.extraCarModel) SceneDrawCarModel(WorldDraw.extraCarModel);

    EngineSetAlphaBlending(false);
    EngineSetDepthWrites(true);
    EngineSetSortedPass(false);
    (void)pass;
}

void World::DrawStartMarshals() {
    const Camera* cam = CurrentCamera;
    if (!cam) return;
    for (int i = 0;; i++) {
        FixTransform placement;
        int which = 0;
        if (!LayoutStartMarshal(i, &placement, &which)) break;
        if (which < 1 || which > WORLD_POSES || !poses[which - 1]) continue;
        const FixVec rel{WrapSub(placement.t.x, cam->position.x), WrapSub(placement.t.y, cam->position.y),
                         WrapSub(placement.t.z, cam->position.z)};
        FixVec view;
        FixMat::TransformVector(&CurrentViewFrustum.rotation, &rel, &view);
        if (SphereInViewFrustum(&view, 2 * 65536) == SPHERE_OUTSIDE) continue;
        const double len = std::sqrt(double(rel.x) * rel.x + double(rel.y) * rel.y + double(rel.z) * rel.z);
        const int32_t d = RoundToInt32(static_cast<float>(len * cam->zoom / 2.0));
        const int level = HumanPoseLevelFor(poses[which - 1], d);
        if (level < 0) continue;
        FixTransform at = placement;
        at.t = rel;
        SceneDrawHumanFigure(poses[which - 1], level, &at);
    }
}

bool World::AimCameraObject(const int32_t target[3], int32_t cameraIndex, float* zoom) {
    if (cameraIndex < 0 || cameraIndex >= objectCount || !objects[cameraIndex] ||
        objects[cameraIndex]->GetType() != WOT_CAMERA)
        return false;
    const TrackCameraObject* c = static_cast<const TrackCameraObject*>(objects[cameraIndex]);
    Camera* cam = CurrentCamera;
    if (zoom) *zoom = c->zoom;
    const FixVec at{c->x, c->y, RoundToInt32(c->height * 65536.0f)};
    if (c->cameraFlags & CAMERA_FIXED_AIM) {
        // The negated second column of the rotation by heading (about z)
        // and pitch (about x).
        const double h = c->heading, p = c->pitch;
        if (cam) {
            cam->position = at;
            cam->forward = FixVec{RoundToInt32(float(std::sin(h) * std::cos(p) * 65536.0)),
                                  RoundToInt32(float(-std::cos(h) * std::cos(p) * 65536.0)),
                                  RoundToInt32(float(-std::sin(p) * 65536.0))};
        }
        return true;
    }
    // From the camera towards the target (16.16 units, in doubles: no wrap).
    const double dx = double(target[0]) - at.x, dy = double(target[1]) - at.y, dz = double(target[2]) - at.z;
    const double horizontal = std::sqrt(dx * dx + dy * dy);
    const bool straightBelow = horizontal <= std::fabs(dz) / 16.0;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const bool fixedZoom = (c->cameraFlags & CAMERA_FIXED_ZOOM) != 0;
    const bool byDistance = (c->cameraFlags & CAMERA_ZOOM_BY_DISTANCE) != 0 && !fixedZoom;
    if (byDistance && zoom) {
        const double metres = length / 65536.0;
        if (metres < c->farDistance) {
            if (metres < c->nearDistance || !(c->farDistance > c->nearDistance)) {
                *zoom = c->nearZoom;
            } else {
                *zoom = static_cast<float>(c->nearZoom + (metres - c->nearDistance) /
                                                             (c->farDistance - c->nearDistance) *
                                                             (c->zoom - c->nearZoom));
            }
        }
    }
    if (straightBelow || length < 256.0) return true;
    if (cam) {
        cam->position = at;
        cam->forward = FixVec{RoundToInt32(float(dx / length * 65536.0)),
                              RoundToInt32(float(dy / length * 65536.0)),
                              RoundToInt32(float(dz / length * 65536.0))};
    }
    if (!fixedZoom && !byDistance && zoom) {
        const double z = 65536.0 / length * c->zoom * 15.0;
        *zoom = static_cast<float>(z < 6.0 ? z : 6.0);
    }
    return true;
}

bool World::DrawTrackMap(int, int) {
    if (!currentPath) {
        SceneDrawNamedTrackMap(trackName, configuration);
        return true;
    }
    if (configuration <= 0 || currentPath->mainCount <= 0) return false;
    if (routePath && currentPath == routePath && lapPath == routePath) {
        SceneDrawRouteMap(routePath);
        return true;
    }
    if (GetRouteStatus() == ROUTE_CUSTOM) return false;
    SceneDrawNamedTrackMap(trackName, configuration);
    return true;
}
