// Engine meshes made from object levels.
#include <cstring>
#include <new>

#include "engine/mesh.h"
#include "engine/texture.h"
#include "scene/meshbuild.h"

namespace {

// Stands for "no material" among the parts' material keys.
const char kNoMaterial = 0;

uint8_t MaterialKind(const ObjectMaterial* m) {
    if (!m) return 0;
    switch (m->alphaKind) {
        case 1: return 1;
        case 2: return 2;
        case 3: return 4;
        default: return 0;
    }
}

const void* KeyOf(const Object3D* o, const ObjectTriangle& t) {
    if (t.part != OBJECT3D_NO_PART) {
        const int32_t m = o->parts[t.part].material;
        if (m >= 0) return &o->materials[m];
    }
    return &kNoMaterial;
}

void ReleasePartTextures(Mesh* mesh) {
    for (MeshPart& p : mesh->parts) {
        TextureHandle::Release(const_cast<TextureHandle*>(p.texture));
        p.texture = nullptr;
    }
}

}  // namespace

Mesh* CreateObjectMesh(const char* name, const Object3D* object, int level) {
    if (level < 0 || level >= object->levelCount) return nullptr;
    const ObjectLevel& lv = object->levels[level];
    // The keys the triangles use: materials in material order, then none.
    const int keyCount = object->materialCount + 1;
    bool* used = new (std::nothrow) bool[keyCount]();
    int32_t* remap = new (std::nothrow) int32_t[lv.vertexCount > 0 ? lv.vertexCount : 1];
    if (!used || !remap) {
        delete[] used;
        delete[] remap;
        return nullptr;
    }
    for (int i = 0; i < lv.triangleCount; i++) {
        const void* key = KeyOf(object, lv.triangles[i]);
        used[key == &kNoMaterial ? object->materialCount
                                 : static_cast<const ObjectMaterial*>(key) - object->materials] = true;
    }
    int partCount = 0;
    for (int k = 0; k < keyCount; k++) partCount += used[k];

    Mesh* mesh = partCount ? CreateMesh(name) : nullptr;
    bool ok = mesh && Mesh::Init(mesh, partCount, 1);
    int part = 0;
    for (int k = 0; k < keyCount && ok; k++) {
        if (!used[k]) continue;
        const ObjectMaterial* m = k < object->materialCount ? &object->materials[k] : nullptr;
        const void* key = m ? static_cast<const void*>(m) : &kNoMaterial;
        TextureHandle* texture = nullptr;
        if (m && m->texture[0]) {
            const MaterialAlphaSettings alpha{m->alphaKind, m->blendMode};
            texture = GetTextureHandle(m->texture, 0, 0, &alpha);
        }
        ok = Mesh::SetPartMaterial(mesh, part++, key, MaterialKind(m), texture);
        if (!ok) TextureHandle::Release(texture);
    }
    if (ok) ok = Mesh::BeginBuild(mesh) >= 0;
    for (int p = 0; p < partCount && ok; p++) {
        MeshPart* target = &mesh->parts[p];
        for (int v = 0; v < lv.vertexCount; v++) remap[v] = -1;
        for (int i = 0; i < lv.triangleCount && ok; i++) {
            const ObjectTriangle& t = lv.triangles[i];
            if (KeyOf(object, t) != target->material) continue;
            const uint32_t colour = t.part != OBJECT3D_NO_PART ? object->parts[t.part].colour : 0xFFFFFFFFu;
            int corner[3];
            for (int c = 0; c < 3 && ok; c++) {
                const int v = t.corner[c];
                if (remap[v] < 0) {
                    const ObjectVertex& src = lv.vertices[v];
                    MeshVertex mv{};
                    mv.position = src.position;
                    mv.normal = src.normal;
                    mv.litColour = mv.shadowedColour = colour;
                    mv.u = src.u;
                    mv.v = src.v;
                    remap[v] = MeshPart::AddVertex(target, mv);
                    ok = remap[v] >= 0;
                }
                corner[c] = remap[v];
            }
            if (ok) ok = MeshPart::AddTriangle(target, corner[0], corner[1], corner[2]);
        }
    }
    delete[] used;
    delete[] remap;
    if (!ok) {
        if (mesh) {
            ReleasePartTextures(mesh);
            DeleteMesh(mesh);
        }
        return nullptr;
    }
    Mesh::EndBuild(mesh);
    Mesh::CreateBuffers(mesh, false);
    return mesh;
}

void DeleteObjectMesh(Mesh** mesh) {
    if (!mesh || !*mesh) return;
    ReleasePartTextures(*mesh);
    DeleteMesh(*mesh);
    *mesh = nullptr;
}
