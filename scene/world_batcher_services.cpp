// The mesh batchers as the world mesh build uses them (declared in
// world/services.h).
#include "scene/meshbuild.h"
#include "world/services.h"

bool WorldBatcherCreate(int slot) { return MeshBatcher::Create(slot) != nullptr; }
void WorldBatcherFreeAll() { MeshBatcher::FreeAll(); }
bool WorldBatcherExists(int slot) { return MeshBatcher::Get(slot) != nullptr; }

const char* WorldBatcherAddMesh(int slot, const void* object, int levelCount, const void* const* materials,
                                int materialCount, int level) {
    MeshBatcher* b = MeshBatcher::Get(slot);
    if (!b) return "No mesh";
    const MeshBatchObject o{object, true, levelCount, materialCount, materials};
    return MeshBatcher::AddMesh(b, &o, level);
}

const char* WorldBatcherAddPointList(int slot, const void* pointList, const void* material) {
    MeshBatcher* b = MeshBatcher::Get(slot);
    if (!b) return "No point list";
    return MeshBatcher::AddPointList(b, pointList, material);
}

const void* WorldBatcherTake(int slot, int* code, int* level) {
    MeshBatcher* b = MeshBatcher::Get(slot);
    if (!b) {
        *code = MESH_BATCH_END;
        return nullptr;
    }
    return MeshBatcher::TakeNext(b, code, level);
}

void WorldBatcherPutBack(int slot) {
    if (MeshBatcher* b = MeshBatcher::Get(slot)) MeshBatcher::PutBack(b);
}
