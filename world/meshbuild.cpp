// The world mesh build: the static objects' levels of detail are gathered
// kind by kind through the mesh batchers into material groups and baked into
// engine meshes, one time slice per call in load state 16.
#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/debuglog.h"
#include "base/language.h"
#include "base/services.h"
#include "base/view.h"
#include "platform/clock.h"
#include "world/material.h"
#include "world/meshobject.h"
#include "world/panel.h"
#include "world/services.h"
#include "world/world.h"
#include "world/worldload.h"
#include "world/worldobject.h"

namespace {

constexpr int kPanelKind = 8;  // the gathering kind of the panels
constexpr int kKindsDone = 9;  // the gathering of a pass is complete
constexpr int kPasses = 4;
constexpr int kMaxGroups = 64;
constexpr int32_t kGroupVertices = 65536;  // 16-bit indices
constexpr int kGatherLimit = 12288;
constexpr int kBatchObject = 0, kBatchEnd = 3;

struct Group {
    const TrackMaterial* material;
    int32_t vertices, triangles;
};

// The material groups and the objects of the mesh being built.
struct Gathering {
    Group groups[kMaxGroups];
    int groupCount;
    WorldObject* objects[kGatherLimit];
    int levels[kGatherLimit];
    int objectCount;
};
Gathering G;

bool Expired(uint32_t deadline) { return int32_t(plat::TimeMs() - deadline) >= 0; }

int LevelsOf(const MeshObject* m) { return m->distanceLevels ? m->levelCount : (m->levelCount ? 1 : 0); }

// The gathering kind of an object, or -1.
int KindOf(WorldObject* o) {
    const int type = o->GetType();
    auto* m = dynamic_cast<MeshObject*>(o);
    if (type == WOT_SHAPE_MESH && m) return m->drawKind & 3;
    if (type == WOT_LAYOUT && m) return 4 + (m->drawKind & 3);
    if (type == WOT_POINT_LIST && dynamic_cast<PointListObject*>(o)) return kPanelKind;
    return -1;
}

bool LevelExists(WorldObject* o, int level) {
    if (o->GetType() == WOT_POINT_LIST)
        return level == 0 && static_cast<PointListObject*>(o)->triangleCount > 0;
    const auto* m = static_cast<MeshObject*>(o);
    return level >= 0 && level < LevelsOf(m) && level < MESH_LODS && m->levels[level].built;
}

const TrackMaterial* PanelMaterial(const PointListObject* p) {
    const World* w = CurrentWorld;
    if (!w || !w->materials || p->material >= w->materialCount) return nullptr;
    return &w->materials[p->material];
}

// Adds vertices and triangles to the group of the material (a new group at
// the end, or first when toFront); false when a limit would break.
bool AddToGroup(const TrackMaterial* material, int32_t vertices, int32_t triangles, bool toFront) {
    int at = -1;
    for (int i = 0; i < G.groupCount; i++)
        if (G.groups[i].material == material) at = i;
    if (at < 0) {
        if (G.groupCount >= kMaxGroups) return false;
        at = G.groupCount++;
        G.groups[at] = Group{material, 0, 0};
    }
    if (int64_t(G.groups[at].vertices) + vertices > kGroupVertices) return false;
    G.groups[at].vertices += vertices;
    G.groups[at].triangles += triangles;
    if (toFront && at > 0) {
        const Group g = G.groups[at];
        std::memmove(&G.groups[1], &G.groups[0], sizeof(Group) * size_t(at));
        G.groups[0] = g;
    }
    return true;
}

// Every part of the object's level or none.
bool Merge(WorldObject* o, int level) {
    Group saved[kMaxGroups];
    const int savedCount = G.groupCount;
    std::memcpy(saved, G.groups, sizeof(Group) * size_t(savedCount));
    bool ok = true;
    if (o->GetType() == WOT_POINT_LIST) {
        auto* p = static_cast<PointListObject*>(o);
        const TrackMaterial* m = PanelMaterial(p);
        ok = m && AddToGroup(m, 3 * p->triangleCount, p->triangleCount, false);
    } else {
        const LitMeshObject* g = static_cast<MeshObject*>(o)->levels[level].built;
        for (int i = 0; ok && g && i < g->partCount; i++) {
            const LitMeshPart& part = g->parts[i];
            if (part.triangleCount <= 0) continue;
            ok = AddToGroup(part.material, part.vertexCount, part.triangleCount, (part.word & 2u) != 0);
        }
    }
    if (!ok) {
        G.groupCount = savedCount;
        std::memcpy(G.groups, saved, sizeof(Group) * size_t(savedCount));
    }
    return ok;
}

// The camera's light as the meshes bake it into their vertices.
void ConvertCameraLight() {
    if (CurrentCamera) Camera::ComputeLightColours(CurrentCamera);
}

void ShowBatcherError(const char* pattern, const char* error) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, error);
    Msg(text, InterfacePalette[PAL_ERROR]);
}

}  // namespace

// Adds a mesh object's level to the batcher of its kind.
void AddWPreGen(MeshObject* m, int level) {
    if (!m || level < 0 || level >= LevelsOf(m) || level >= MESH_LODS) return;
    const int kind = KindOf(m);
    if (kind < 0 || kind >= kPanelKind) return;
    const void* materials[kMaxGroups + 1];
    int count = 0;
    const LitMeshObject* g = m->levels[level].built;
    for (int i = 0; g && i < g->partCount; i++) {
        if (count > kMaxGroups) break;  // the batcher refuses it as too many
        materials[count++] = g->parts[i].material;
    }
    if (const char* error = WorldBatcherAddMesh(kind, m, LevelsOf(m), materials, count, level))
        ShowBatcherError("AddWPreGen : %s", error);
}

// Adds a panel to the panels' batcher unless skip.
void AddWSection(PointListObject* p, bool skip) {
    if (!p || skip) return;
    if (const char* error = WorldBatcherAddPointList(kPanelKind, p, PanelMaterial(p)))
        ShowBatcherError("AddWSection : %s", error);
}

void World::ResetObjectMeshSlots(int32_t first, int32_t end) {
    if (first < 0) first = 0;
    if (end > objectCount) end = objectCount;
    for (int32_t i = first; i < end; i++) {
        WorldObject* o = objects[i];
        if (!o) continue;
        if (auto* p = dynamic_cast<PointListObject*>(o)) {
            p->worldMesh = -1;
        } else if (auto* m = dynamic_cast<MeshObject*>(o)) {
            for (MeshLod& lod : m->levels) lod.worldMesh = MESH_LOD_NO_WORLD_MESH;
        }
    }
}

void World::ResetGathering(int32_t firstObject) {
    meshNextObject = firstObject;
    meshObjectKind = 0;
    meshPassFinished = 0;
}

void World::BuildOneMesh(bool runTime) {
    ConvertCameraLight();
    G.groupCount = 0;
    G.objectCount = 0;
    const int32_t first = runTime ? objectCount - runTimeObjectCount : 0;
    const int32_t end = runTime ? objectCount : objectCount - runTimeObjectCount;
    const int lastKind = runTime ? kPanelKind : kKindsDone;
    const int kind0 = meshObjectKind;
    bool full = false;
    while (!full && meshObjectKind < lastKind && G.objectCount < kGatherLimit) {
        const int kind = meshObjectKind;
        WorldObject* o = nullptr;
        int level = meshLodPass;
        if (WorldBatcherExists(kind)) {
            int code = kBatchEnd;
            o = static_cast<WorldObject*>(const_cast<void*>(WorldBatcherTake(kind, &code, &level)));
            if (code == kBatchEnd) {
                meshObjectKind++;
                meshNextObject = first;
                break;  // a mesh holds the objects of one kind
            }
            if (code != kBatchObject || !o) break;  // the batcher asks to stop here
        } else {
            if (meshNextObject >= end) {
                meshObjectKind++;
                meshNextObject = first;
                break;
            }
            o = objects[meshNextObject];
            if (!o || KindOf(o) != kind || !LevelExists(o, level)) {
                meshNextObject++;
                continue;
            }
        }
        if (!LevelExists(o, level)) {
            if (!WorldBatcherExists(kind)) meshNextObject++;
            continue;
        }
        if (!Merge(o, level)) {
            // Too much for this mesh: the object opens the next one. An
            // object too large for any mesh is left out (drawn from its own
            // levels).
            if (G.objectCount > 0) {
                if (WorldBatcherExists(kind)) WorldBatcherPutBack(kind);
                full = true;
            } else if (!WorldBatcherExists(kind)) {
                meshNextObject++;
            }
            continue;
        }
        if (!WorldBatcherExists(kind)) meshNextObject++;
        G.objects[G.objectCount] = o;
        G.levels[G.objectCount++] = level;
    }
    if (meshObjectKind >= lastKind) meshPassFinished = 1;
    if (G.objectCount == 0 || G.groupCount == 0 || meshCount >= WORLD_MAX_MESHES) return;

    char name[16];
    std::snprintf(name, sizeof name, "World%d", meshCount);
    Mesh* mesh = EngineCreateWorldMesh(name, kind0, meshLodPass, G.groupCount, G.objectCount);
    if (!mesh) return;
    for (int i = 0; i < G.groupCount; i++) {
        const TrackMaterial* m = G.groups[i].material;
        const TextureHandle* texture = m && m->texture ? m->texture : EnginePlainTexture();
        EngineMeshSetPart(mesh, i, m, uint8_t(TrackMaterialDrawKind(m)), texture);
    }
    for (int i = 0; i < G.objectCount; i++) {
        WorldObject* o = G.objects[i];
        if (o->GetType() == WOT_POINT_LIST)
            static_cast<PointListObject*>(o)->AddToWorldMesh(mesh, meshCount);
        else
            static_cast<MeshObject*>(o)->AddToWorldMesh(mesh, meshCount, G.levels[i]);
    }
    EngineMeshCreateBuffers(mesh);
    meshes[meshCount++] = mesh;
}

void World::BuildMeshesStep() {
    const uint32_t deadline = plat::TimeMs() + LOAD_TIME_BUDGET_MS;
    const int32_t statics = objectCount - runTimeObjectCount;
    switch (meshBuildState) {
        case 1:
            ApplyEnvironment();
            for (int k = 0; k < kKindsDone; k++) WorldBatcherCreate(k);
            loadCounter = 0;
            meshBuildState = 2;
            return;
        case 2:
            if (statics <= 0) {
                SetLoadStatus(Tx(TX_3a_prgprelo));
                loadCounter = 0;
                meshBuildState = 4;
                return;
            }
            ConvertCameraLight();
            while (loadCounter < statics) {
                WorldObject* o = objects[loadCounter++];
                if (o && o->radius != 0) {
                    if (auto* m = dynamic_cast<MeshObject*>(o)) {
                        m->EnsureLods();
                        AddWPreGen(m, 0);
                    } else if (auto* p = dynamic_cast<PointListObject*>(o)) {
                        AddWSection(p, false);
                    }
                }
                if (Expired(deadline)) break;
            }
            if (loadCounter < statics) return;
            meshLodPass = 0;
            loadCounter = 0;
            meshBuildState = 3;
            ResetGathering(0);
            SetLoadStatus(Tx(TX_3g_prggener));
            return;
        case 3:
            while (meshBuildState == 3) {
                BuildOneMesh(false);
                if (meshCount >= WORLD_MAX_MESHES) {
                    Msg("MAX MESHES", InterfacePalette[PAL_BLACK]);
                    SetLoadStatus(Tx(TX_3a_prgprelo));
                    loadCounter = 0;
                    meshBuildState = 4;
                } else if (meshPassFinished) {
                    if (++meshLodPass >= kPasses) {
                        char line[32];
                        std::snprintf(line, sizeof line, "Meshes : %d", meshCount);
                        Log(line);
                        WorldBatcherFreeAll();
                        SetLoadStatus(Tx(TX_3a_prgprelo));
                        loadCounter = 0;
                        meshBuildState = 4;
                    } else {
                        Log("Next LOD");
                        for (int k = 0; k < kKindsDone; k++) WorldBatcherCreate(k);
                        for (int32_t i = 0; i < statics; i++) {
                            WorldObject* o = objects[i];
                            if (auto* m = o && o->radius != 0 ? dynamic_cast<MeshObject*>(o) : nullptr)
                                AddWPreGen(m, meshLodPass);
                        }
                        ResetGathering(0);
                    }
                }
                if (Expired(deadline)) break;
            }
            return;
        case 4:
            while (loadCounter < statics) {
                WorldObject* o = objects[loadCounter++];
                if (auto* m = o ? dynamic_cast<MeshObject*>(o) : nullptr) m->FreeLods();
                if (Expired(deadline)) break;
            }
            if (loadCounter < statics) return;
            loadCounter = 0;
            meshBuildState = 5;
            SetLoadStatus(Tx(TX_3a_fnshload));
            return;
        default:
            meshBuildState = 0;
            SetLoadStatus(Tx(TX_3a_fnshload));
            if (CountLayoutModels(nullptr) > 0) layoutMeshesPending = 1;
            return;
    }
}

void World::FreeRunTimeMeshes() {
    int32_t n = runTimeMeshCount < meshCount ? runTimeMeshCount : meshCount;
    for (int32_t i = 0; i < n; i++) {
        Mesh*& mesh = meshes[meshCount - 1 - i];
        if (mesh) DeleteMesh(mesh);
        mesh = nullptr;
    }
    meshCount -= n;
    runTimeMeshCount = 0;
    ResetObjectMeshSlots(objectCount - runTimeObjectCount, objectCount);
}

int World::BuildAllMeshes() {
    if (!GraphicsEnabled) return 0;
    FreeRunTimeMeshes();
    if (runTimeObjectCount <= 0) return 1;
    const int32_t first = objectCount - runTimeObjectCount;
    const int32_t before = meshCount;
    loadCounter = 0;
    ConvertCameraLight();
    for (int32_t i = first; i < objectCount; i++) {
        WorldObject* o = objects[i];
        if (auto* m = o && o->radius != 0 ? dynamic_cast<MeshObject*>(o) : nullptr) m->EnsureLods();
    }
    meshLodPass = 0;
    ResetGathering(first);
    meshObjectKind = 4;
    while (meshLodPass < kPasses) {
        BuildOneMesh(true);
        if (meshCount >= WORLD_MAX_MESHES) {
            Msg("MAX MESHES", InterfacePalette[PAL_BLACK]);
            break;
        }
        if (meshPassFinished) {
            meshLodPass++;
            ResetGathering(first);
            meshObjectKind = 4;
        }
    }
    runTimeMeshCount = meshCount - before;
    return 1;
}
