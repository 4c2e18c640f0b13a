#include "engine/mesh.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/debuglog.h"
#include "engine/device.h"
#include "engine/internal.h"
#include "engine/states.h"
#include "engine/texture.h"
#include "engine/transform.h"

namespace {

Mesh g_meshes[MAX_MESHES];

bool IsAlphaKind(uint8_t kind) { return kind == 2 || kind == 4; }
bool IsBlendedKind(uint8_t kind) { return kind == 2 || kind == 3 || kind == 4; }

void ReleaseBuffers(Mesh& mesh) {
    plat::GraphicsBackend* b = engine_detail::Backend();
    for (MeshPart& p : mesh.parts) {
        if (b && p.vertexBuffer) b->ReleaseObject(p.vertexBuffer);
        if (b && p.indexBuffer) b->ReleaseObject(p.indexBuffer);
        p.vertexBuffer = 0;
        p.indexBuffer = 0;
    }
    mesh.buffersMade = false;
}

bool MakeBuffers(Mesh& mesh) {
    plat::GraphicsBackend* b = engine_detail::Backend();
    if (!b) return false;
    ReleaseBuffers(mesh);
    for (MeshPart& p : mesh.parts) {
        if (p.vertices.empty()) continue;
        uint32_t vbytes = static_cast<uint32_t>(p.vertices.size() * sizeof(MeshVertex));
        uint32_t ibytes = static_cast<uint32_t>(p.indices.size() * sizeof(uint16_t));
        p.vertexBuffer = b->CreateObject(plat::GFX_VERTEX_BUFFER, 0, 0, 0, 1, vbytes);
        p.indexBuffer = ibytes ? b->CreateObject(plat::GFX_INDEX_BUFFER, 0, 0, 0, 1, ibytes) : 0;
        if (!p.vertexBuffer || (ibytes && !p.indexBuffer)) {
            LogF("Mesh %s : could not create buffers", mesh.name);
            ReleaseBuffers(mesh);
            return false;
        }
        b->UpdateObject(p.vertexBuffer, 0, p.vertices.data(), vbytes);
        if (ibytes) b->UpdateObject(p.indexBuffer, 0, p.indices.data(), ibytes);
    }
    mesh.buffersMade = true;
    return true;
}

bool CanDraw(const Mesh* mesh) {
    return mesh && mesh->inUse && mesh->buffersMade && engine_detail::Backend();
}

// The index runs of one draw, kept between draws so that drawing does not
// allocate once it has grown to the largest part.
std::vector<plat::GfxIndexRange> g_runs;

// Draws the visible triangles of one part, or of one element when element
// is not -1: one draw of the runs of its elements, neighbours joined.
void DrawPart(const MeshPart& p, const std::vector<uint8_t>& visible, int element) {
    if (!p.vertexBuffer || !p.indexBuffer) return;
    int triangles = 0;
    g_runs.clear();
    for (const MeshElementRange& r : p.ranges) {
        bool take = element >= 0 ? r.element == element : visible[r.element] != 0;
        if (!take || r.triangleCount <= 0) continue;
        triangles += r.triangleCount;
        const uint32_t first = static_cast<uint32_t>(r.firstTriangle) * 3;
        const uint32_t count = static_cast<uint32_t>(r.triangleCount) * 3;
        if (!g_runs.empty() && g_runs.back().firstIndex + g_runs.back().indexCount == first)
            g_runs.back().indexCount += count;
        else
            g_runs.push_back(plat::GfxIndexRange{first, count});
    }
    if (triangles == 0) return;
    BindTexture(0, p.texture);
    ApplyStates();
    plat::GfxDrawCall call{};
    call.kind = plat::GFX_TRIANGLES;
    call.layout = plat::GFX_LAYOUT_MESH;
    call.colourSet = PrelitColourSet == 1 ? 1 : 0;
    call.vertexCount = static_cast<int>(p.vertices.size());
    call.primitiveCount = triangles;
    call.vertexBuffer = p.vertexBuffer;
    call.indexBuffer = p.indexBuffer;
    call.ranges = g_runs.data();
    call.rangeCount = static_cast<int>(g_runs.size());
    SubmitDraw(call);
}

template <typename Pick>
void DrawVisible(Mesh* mesh, Pick pick) {
    if (!CanDraw(mesh)) return;
    UploadTransforms();
    for (const MeshPart& p : mesh->parts)
        if (pick(p.materialKind)) DrawPart(p, mesh->visible, -1);
}

}  // namespace

int MeshPart::AddVertex(MeshPart* part, const MeshVertex& vertex) {
    if (!part || !part->building) return -1;
    if (part->vertices.size() >= static_cast<size_t>(MESH_PART_VERTICES)) return -1;
    part->vertices.push_back(vertex);
    return static_cast<int>(part->vertices.size() - 1);
}

bool MeshPart::AddTriangle(MeshPart* part, int a, int b, int c) {
    if (!part || !part->building || part->TriangleCount() >= MESH_PART_TRIANGLES) return false;
    int n = static_cast<int>(part->vertices.size());
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) return false;
    part->indices.push_back(static_cast<uint16_t>(a));
    part->indices.push_back(static_cast<uint16_t>(b));
    part->indices.push_back(static_cast<uint16_t>(c));
    return true;
}

bool Mesh::Init(Mesh* mesh, int partCount, int elementCount) {
    if (!mesh || !mesh->inUse) return false;
    ReleaseBuffers(*mesh);
    mesh->parts.clear();
    mesh->visible.clear();
    mesh->elementValues.clear();
    mesh->partCount = 0;
    mesh->elementCount = 0;
    mesh->nextBuild = 0;
    mesh->currentBuild = -1;
    mesh->wantBuffers = false;
    if (partCount < 0 || partCount > MESH_MAX_PARTS || elementCount < 0 || elementCount > MESH_MAX_ELEMENTS) {
        LogF("Mesh %s : %d parts, %d elements out of range", mesh->name, partCount, elementCount);
        return false;
    }
    mesh->parts.resize(partCount);
    for (MeshPart& p : mesh->parts) {
        p.material = nullptr;
        p.texture = nullptr;
        p.materialKind = 0;
        p.building = false;
        p.buildVertexStart = p.buildTriangleStart = 0;
        p.vertexBuffer = p.indexBuffer = 0;
    }
    mesh->visible.assign(elementCount, 0);
    mesh->elementValues.assign(elementCount, 0);
    mesh->partCount = partCount;
    mesh->elementCount = elementCount;
    return true;
}

bool Mesh::SetPartMaterial(Mesh* mesh, int part, const void* material, uint8_t materialKind,
                           const TextureHandle* texture) {
    if (!mesh || part < 0 || part >= mesh->partCount) return false;
    MeshPart& p = mesh->parts[part];
    p.material = material;
    p.materialKind = materialKind;
    p.texture = texture;
    return true;
}

int Mesh::BeginBuild(Mesh* mesh) {
    if (!mesh || !mesh->inUse) return -1;
    for (MeshPart& p : mesh->parts) {
        if (p.building) {
            p.vertices.resize(p.buildVertexStart);
            p.indices.resize(static_cast<size_t>(p.buildTriangleStart) * 3);
        }
        p.building = false;
    }
    mesh->currentBuild = -1;
    if (mesh->nextBuild >= mesh->elementCount) {
        LogF("Mesh %s : no element left to build", mesh->name);
        return -1;
    }
    for (MeshPart& p : mesh->parts) {
        p.building = true;
        p.buildVertexStart = static_cast<int>(p.vertices.size());
        p.buildTriangleStart = p.TriangleCount();
    }
    mesh->currentBuild = mesh->nextBuild++;
    return mesh->currentBuild;
}

MeshPart* Mesh::FindPart(Mesh* mesh, const void* material) {
    if (!mesh || !material) return nullptr;
    for (MeshPart& p : mesh->parts)
        if (p.material == material) return &p;
    return nullptr;
}

void Mesh::EndBuild(Mesh* mesh) {
    if (!mesh || mesh->currentBuild < 0) return;
    for (MeshPart& p : mesh->parts) {
        int count = p.TriangleCount() - p.buildTriangleStart;
        if (count > 0) p.ranges.push_back(MeshElementRange{mesh->currentBuild, p.buildTriangleStart, count});
        p.building = false;
    }
    mesh->currentBuild = -1;
}

bool Mesh::CreateBuffers(Mesh* mesh, bool dynamic) {
    if (!mesh || !mesh->inUse) return false;
    mesh->dynamic = dynamic;
    mesh->wantBuffers = true;
    return MakeBuffers(*mesh);
}

void Mesh::MarkVisible(Mesh* mesh, int element) {
    if (!mesh || element < 0 || element >= mesh->elementCount) return;
    mesh->visible[element] = 1;
}

void Mesh::SetElementValue(Mesh* mesh, int element, int32_t value) {
    if (!mesh || element < 0 || element >= mesh->elementCount) return;
    mesh->visible[element] = 1;
    mesh->elementValues[element] = value;
}

void Mesh::ResetDrawState(Mesh* mesh) {
    if (!mesh) return;
    std::fill(mesh->visible.begin(), mesh->visible.end(), 0);
}

void Mesh::Draw(Mesh* mesh) {
    DrawVisible(mesh, [](uint8_t kind) { return !IsBlendedKind(kind); });
}

void Mesh::DrawReflection(Mesh* mesh) {
    DrawVisible(mesh, [](uint8_t kind) { return !IsBlendedKind(kind); });
}

void Mesh::DrawBlended(Mesh* mesh) {
    DrawVisible(mesh, [](uint8_t kind) { return IsBlendedKind(kind); });
}

void Mesh::DrawPointList(Mesh* mesh) {
    if (!CanDraw(mesh)) return;
    UploadTransforms();
    for (const MeshPart& p : mesh->parts) {
        if (!p.vertexBuffer) continue;
        BindTexture(0, p.texture);
        ApplyStates();
        plat::GfxDrawCall call{};
        call.kind = plat::GFX_POINTS;
        call.layout = plat::GFX_LAYOUT_MESH;
        call.colourSet = PrelitColourSet == 1 ? 1 : 0;
        call.vertexCount = static_cast<int>(p.vertices.size());
        call.primitiveCount = call.vertexCount;
        call.vertexBuffer = p.vertexBuffer;
        SubmitDraw(call);
    }
}

void Mesh::DrawElementBlended(Mesh* mesh, int element, bool alphaFlag, bool envFlag) {
    if (!CanDraw(mesh) || element < 0 || element >= mesh->elementCount) return;
    UploadTransforms();
    for (const MeshPart& p : mesh->parts) {
        bool take = (alphaFlag && IsAlphaKind(p.materialKind)) || (envFlag && p.materialKind == 3);
        if (take) DrawPart(p, mesh->visible, element);
    }
}

Mesh* CreateMesh(const char* name) {
    if (!name || std::strlen(name) >= MESH_NAME_BYTES) {
        Log("CreateMesh : bad name");
        return nullptr;
    }
    for (Mesh& m : g_meshes) {
        if (m.inUse) continue;
        std::snprintf(m.name, sizeof(m.name), "%s", name);
        m.inUse = true;
        m.gatherKind = 0;
        m.pass = 0;
        m.dynamic = false;
        m.wantBuffers = false;
        m.buffersMade = false;
        Mesh::Init(&m, 0, 0);
        return &m;
    }
    LogF("CreateMesh : mesh map full : %s", name);
    return nullptr;
}

void DeleteMesh(Mesh*& mesh) {
    if (!mesh) return;
    if (mesh->inUse) {
        ReleaseBuffers(*mesh);
        mesh->parts.clear();
        mesh->parts.shrink_to_fit();
        mesh->visible.clear();
        mesh->visible.shrink_to_fit();
        mesh->elementValues.clear();
        mesh->elementValues.shrink_to_fit();
        mesh->partCount = 0;
        mesh->elementCount = 0;
        mesh->nextBuild = 0;
        mesh->currentBuild = -1;
        mesh->wantBuffers = false;
        mesh->inUse = false;
        mesh->name[0] = 0;
    }
    mesh = nullptr;
}

Mesh* FindMesh(const char* name) {
    if (!name) return nullptr;
    for (Mesh& m : g_meshes)
        if (m.inUse && std::strcmp(m.name, name) == 0) return &m;
    return nullptr;
}

int MeshCount() {
    int n = 0;
    for (const Mesh& m : g_meshes) n += m.inUse ? 1 : 0;
    return n;
}

void DeleteAllMeshes() {
    for (Mesh& m : g_meshes) {
        if (!m.inUse) continue;
        Mesh* ref = &m;
        DeleteMesh(ref);
    }
}

namespace engine_detail {

void ReleaseMeshObjects() {
    for (Mesh& m : g_meshes)
        if (m.inUse) ReleaseBuffers(m);
}

void RestoreMeshObjects() {
    for (Mesh& m : g_meshes)
        if (m.inUse && m.wantBuffers) MakeBuffers(m);
}

void ReleaseDynamicMeshObjects() {
    for (Mesh& m : g_meshes)
        if (m.inUse && m.dynamic) ReleaseBuffers(m);
}

void RestoreDynamicMeshObjects() {
    for (Mesh& m : g_meshes)
        if (m.inUse && m.dynamic && m.wantBuffers) MakeBuffers(m);
}

}  // namespace engine_detail
