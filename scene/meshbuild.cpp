// Mesh batchers and the program's mesh builder.
#include "scene/meshbuild.h"

#include <cstring>
#include <new>

#include "base/growarray.h"

namespace {

MeshBatcher* g_batchers[MESH_BATCHERS] = {};

bool SameMaterials(const MeshBatcher::Combination& c, int count, const void* const* materials) {
    if (c.materialCount != count) return false;
    for (int i = 0; i < count; i++)
        if (c.materials[i] != materials[i]) return false;
    return true;
}

const char* Add(MeshBatcher* b, const void* object, int level, int count, const void* const* materials) {
    if (count > MESH_BATCHER_MATERIALS) return "Too many materials";
    if (b->entryCount >= MESH_BATCHER_OBJECTS) return "Too many objects";
    int combination = -1;
    for (int i = 0; i < b->combinationCount && combination < 0; i++)
        if (SameMaterials(b->combinations[i], count, materials)) combination = i;
    if (combination < 0) {
        if (b->combinationCount >= MESH_BATCHER_COMBINATIONS) return "Too many materials";
        combination = b->combinationCount;
        MeshBatcher::Combination& c = b->combinations[combination];
        c.materialCount = count;
        for (int i = 0; i < count; i++) c.materials[i] = materials[i];
        c.first = c.last = -1;
    }
    if (!ReserveArray(&b->entries, &b->entryCapacity, b->entryCount, int64_t(b->entryCount) + 1, 256,
                      MESH_BATCHER_OBJECTS))
        return "Too many objects";
    if (combination == b->combinationCount) b->combinationCount++;
    const int e = b->entryCount++;
    b->entries[e] = MeshBatcher::Entry{object, combination, level, -1};
    MeshBatcher::Combination& c = b->combinations[combination];
    if (c.last >= 0)
        b->entries[c.last].next = e;
    else
        c.first = e;
    c.last = e;
    return nullptr;
}

// Two triangles for each edge between ring a and ring b (count points each);
// the room is reserved.
void JoinRings(LevelMesh* m, int32_t a, int32_t b, int count) {
    for (int i = 0; i + 1 < count; i++) {
        m->triangles[m->triangleCount++] = LevelMeshTriangle{{a + i, b + i, b + i + 1}, nullptr};
        m->triangles[m->triangleCount++] = LevelMeshTriangle{{a + i, b + i + 1, a + i + 1}, nullptr};
    }
}

}  // namespace

MeshBatcher* MeshBatcher::Create(int slot) {
    if (slot < 0 || slot >= MESH_BATCHERS) return nullptr;
    if (!g_batchers[slot]) {
        MeshBatcher* b = new (std::nothrow) MeshBatcher();
        if (!b) return nullptr;
        b->combinations = new (std::nothrow) Combination[MESH_BATCHER_COMBINATIONS];
        if (!b->combinations) {
            delete b;
            return nullptr;
        }
        g_batchers[slot] = b;
    }
    Reset(g_batchers[slot]);
    return g_batchers[slot];
}

MeshBatcher* MeshBatcher::Get(int slot) {
    return slot >= 0 && slot < MESH_BATCHERS ? g_batchers[slot] : nullptr;
}

void MeshBatcher::Reset(MeshBatcher* batcher) {
    batcher->entryCount = 0;
    batcher->combinationCount = 0;
    Rewind(batcher);
}

void MeshBatcher::Free(int slot) {
    MeshBatcher* b = Get(slot);
    if (!b) return;
    delete[] b->entries;
    delete[] b->combinations;
    delete b;
    g_batchers[slot] = nullptr;
}

void MeshBatcher::FreeAll() {
    for (int i = 0; i < MESH_BATCHERS; i++) Free(i);
}

const char* MeshBatcher::AddMesh(MeshBatcher* batcher, const MeshBatchObject* meshObject, int level) {
    if (!meshObject || !meshObject->object) return "No mesh";
    if (!meshObject->isMeshObject) return "Wrong type of mesh";
    if (level < 0 || level >= meshObject->levelCount) return "No mesh";
    if (meshObject->materialCount < 0) return "Too many materials";
    return Add(batcher, meshObject->object, level, meshObject->materialCount, meshObject->materials);
}

const char* MeshBatcher::AddPointList(MeshBatcher* batcher, const void* pointList, const void* material) {
    if (!pointList) return "No point list";
    return Add(batcher, pointList, 0, 1, &material);
}

const void* MeshBatcher::TakeNext(MeshBatcher* batcher, int* code, int* level) {
    while (batcher->takeEntry < 0 && batcher->takeCombination + 1 < batcher->combinationCount) {
        batcher->takeCombination++;
        batcher->takeEntry = batcher->combinations[batcher->takeCombination].first;
    }
    if (batcher->takeEntry < 0) {
        *code = MESH_BATCH_END;
        batcher->lastTaken = -1;
        return nullptr;
    }
    const Entry& e = batcher->entries[batcher->takeEntry];
    batcher->lastTaken = batcher->takeEntry;
    batcher->lastTakenCombination = batcher->takeCombination;
    batcher->takeEntry = e.next;
    *code = MESH_BATCH_OBJECT;
    if (level) *level = e.level;
    return e.object;
}

void MeshBatcher::PutBack(MeshBatcher* batcher) {
    if (batcher->lastTaken < 0) return;
    batcher->takeEntry = batcher->lastTaken;
    batcher->takeCombination = batcher->lastTakenCombination;
    batcher->lastTaken = -1;
}

void MeshBatcher::Rewind(MeshBatcher* batcher) {
    batcher->takeCombination = -1;
    batcher->takeEntry = -1;
    batcher->lastTaken = -1;
    batcher->lastTakenCombination = -1;
}

// ---- The mesh builder -------------------------------------------------------------

MeshProducer::~MeshProducer() = default;

int MeshProducer::DefaultMaterial(MeshProducer* handedIn, MeshProducer** builder, int* submit,
                                  float textureValues[2], const float* lightList, int flag) {
    *builder = ProgramMeshBuilder();
    *submit = 1;
    textureValues[0] = lightList ? lightList[0] : 0.0f;
    textureValues[1] = lightList ? lightList[1] : 0.0f;
    return 1;
}

bool MeshProducer::EmitDefault(MeshProducer* handedIn, LevelMesh* levelSlot, const float* lightList,
                               int flag) {
    if (handedIn) return true;
    return ProgramMeshBuilder()->End(levelSlot);
}

MeshBuilder::MeshBuilder()
    : mode(0), level(0), failed(false), firstRing(-1), ringSize(0), lastRing(-1), decorations(0) {
    LevelMesh::Init(&content);
}

MeshBuilder::~MeshBuilder() { LevelMesh::Free(&content); }

void MeshBuilder::Begin(int buildMode, int buildLevel) {
    LevelMesh::Free(&content);
    mode = buildMode;
    level = buildLevel;
    failed = false;
    firstRing = -1;
    ringSize = 0;
    lastRing = -1;
    decorations = 0;
}

bool MeshBuilder::AddObject(const Object3D* object, const FixTransform* placement, const FixMat* rotation,
                            int objectLevel) {
    if (!BuildObjectLevelMesh(object, &content, placement, rotation, objectLevel, 0)) failed = true;
    return !failed;
}

bool MeshBuilder::AddStrip(const FixVec* points, const Vec3f* normals, int count) {
    if (failed) return false;
    if (count < 2 || (ringSize && count != ringSize)) {
        failed = true;
        return false;
    }
    const int32_t base = content.vertexCount;
    const int32_t joins = lastRing >= 0 ? 2 * (count - 1) : 0;
    if (!LevelMesh::Reserve(&content, base + count, content.triangleCount + joins)) {
        failed = true;
        return false;
    }
    for (int i = 0; i < count; i++)
        content.vertices[base + i] = LevelMeshVertex{points[i], normals ? normals[i] : Vec3f{0, 0, 1}, 0, 0};
    content.vertexCount = base + count;
    if (lastRing >= 0)
        JoinRings(&content, lastRing, base, count);
    else
        firstRing = base;
    lastRing = base;
    ringSize = count;
    return true;
}

bool MeshBuilder::AddRing(const FixVec* points, const Vec3f* normals, int count) {
    if (points) return AddStrip(points, normals, count);
    // Close onto the first ring.
    if (failed || lastRing < 0 || lastRing == firstRing) return false;
    if (!LevelMesh::Reserve(&content, content.vertexCount, content.triangleCount + 2 * (ringSize - 1))) {
        failed = true;
        return false;
    }
    JoinRings(&content, lastRing, firstRing, ringSize);
    lastRing = firstRing;
    return true;
}

bool MeshBuilder::AddSection(const FixVec* points, const Vec3f* normals, int count) {
    return points ? AddStrip(points, normals, count) : false;
}

int MeshBuilder::AddDecoration(const Object3D* object, const FixTransform* placement) {
    if (decorations >= MAX_DECORATIONS) return 1;
    decorations++;
    FixMat turn = placement->m;
    return AddObject(object, placement, &turn, level) ? 0 : 1;
}

bool MeshBuilder::End(LevelMesh* out) {
    bool ok = !failed;
    if (ok && content.vertexCount) {
        ok = LevelMesh::Reserve(out, int64_t(out->vertexCount) + content.vertexCount,
                                int64_t(out->triangleCount) + content.triangleCount);
        if (ok) {
            const int32_t base = out->vertexCount;
            std::memcpy(out->vertices + base, content.vertices,
                        sizeof(LevelMeshVertex) * content.vertexCount);
            for (int i = 0; i < content.triangleCount; i++) {
                LevelMeshTriangle t = content.triangles[i];
                for (int k = 0; k < 3; k++) t.corner[k] += base;
                out->triangles[out->triangleCount + i] = t;
            }
            out->vertexCount += content.vertexCount;
            out->triangleCount += content.triangleCount;
        }
    }
    LevelMesh::Free(&content);
    firstRing = lastRing = -1;
    ringSize = 0;
    return ok;
}

MeshBuilder* ProgramMeshBuilder() {
    static MeshBuilder builder;
    return &builder;
}
