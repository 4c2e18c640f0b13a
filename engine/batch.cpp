#include "engine/batch.h"

#include <cstring>

#include "base/debuglog.h"
#include "engine/device.h"
#include "engine/internal.h"
#include "engine/states.h"
#include "engine/texture.h"
#include "engine/transform.h"

InterfaceDrawListRecord InterfaceDrawList = {};

namespace {

template <typename V, int MaxV, int MaxT>
struct Batch {
    const TextureHandle* texture;
    bool open;
    int vertexRoom, triangleRoom;
    int vertexCount, triangleCount;
    V vertices[MaxV];
    uint16_t triangles[MaxT][3];
};

Batch<WorldVertex, WORLD_BATCH_VERTICES, WORLD_BATCH_TRIANGLES> g_world;
Batch<LitVertex, WORLD_BATCH_VERTICES, WORLD_BATCH_TRIANGLES> g_lit;
int g_refusals = 0;
uint32_t g_batchBuffers[2] = {0, 0};  // device buffers of the world and lit batches
int g_layerDepth = 0;

// The batches' device buffers, made on first use with the device.
bool EnsureBuffers() {
    plat::GraphicsBackend* b = engine_detail::Backend();
    if (!b) return false;
    if (!g_batchBuffers[0])
        g_batchBuffers[0] =
            b->CreateObject(plat::GFX_VERTEX_BUFFER, 0, 0, 0, 1, WORLD_BATCH_VERTICES * sizeof(WorldVertex));
    if (!g_batchBuffers[1])
        g_batchBuffers[1] =
            b->CreateObject(plat::GFX_VERTEX_BUFFER, 0, 0, 0, 1, WORLD_BATCH_VERTICES * sizeof(LitVertex));
    return g_batchBuffers[0] && g_batchBuffers[1];
}

template <typename B>
int Begin(B& batch, const TextureHandle* texture, int vertexRoom, int triangleRoom, int maxV, int maxT) {
    if (vertexRoom < 0 || triangleRoom < 0 || vertexRoom > maxV || triangleRoom > maxT) return 0;
    if (!EnsureBuffers()) return 0;
    batch.texture = texture;
    batch.open = true;
    batch.vertexRoom = vertexRoom ? vertexRoom : maxV;
    batch.triangleRoom = triangleRoom ? triangleRoom : maxT;
    batch.vertexCount = 0;
    batch.triangleCount = 0;
    return 1;
}

template <typename B>
bool AddTriangle(B& batch, int a, int b, int c) {
    if (!batch.open || batch.triangleCount >= batch.triangleRoom || a < 0 || b < 0 || c < 0 ||
        a >= batch.vertexCount || b >= batch.vertexCount || c >= batch.vertexCount) {
        ++g_refusals;
        return false;
    }
    uint16_t* t = batch.triangles[batch.triangleCount++];
    t[0] = static_cast<uint16_t>(a);
    t[1] = static_cast<uint16_t>(b);
    t[2] = static_cast<uint16_t>(c);
    return true;
}

template <typename B>
void Flush(B& batch, uint8_t layout) {
    if (!batch.open) return;
    batch.open = false;
    if (batch.triangleCount == 0 || !engine_detail::Backend()) return;
    BindTexture(0, batch.texture);
    UploadTransforms();
    ApplyStates();
    plat::GfxDrawCall call{};
    call.kind = plat::GFX_TRIANGLES;
    call.layout = layout;
    call.vertexCount = batch.vertexCount;
    call.primitiveCount = batch.triangleCount;
    call.vertices = batch.vertices;
    call.indices = &batch.triangles[0][0];
    SubmitDraw(call);
}

// The interface units of the current target as clip space of the viewport:
// x right and y down across the interface area.
void UploadInterfaceTransform() {
    plat::GraphicsBackend* b = engine_detail::Backend();
    const Viewport& vp = CurrentViewport();
    if (!b || vp.width <= 0 || vp.height <= 0) return;
    float x0, y0, x1, y1;
    InterfaceToPixels(0.0f, 0.0f, &x0, &y0);
    InterfaceToPixels(1.0f, 1.0f, &x1, &y1);
    const float sx = 2.0f / static_cast<float>(vp.width), sy = 2.0f / static_cast<float>(vp.height);
    float m[16] = {};
    m[0] = (x1 - x0) * sx;
    m[5] = -(y1 - y0) * sy;
    m[10] = 1.0f;
    m[12] = (x0 - static_cast<float>(vp.x)) * sx - 1.0f;
    m[13] = 1.0f - (y0 - static_cast<float>(vp.y)) * sy;
    m[15] = 1.0f;
    b->SetTransform(m);
}

void DrawGroups() {
    if (!engine_detail::Backend()) return;
    for (int i = 0; i < InterfaceDrawList.groupCount; ++i) {
        const InterfaceGroup& g = InterfaceDrawList.groups[i];
        if (g.triangleCount == 0) continue;
        BindTexture(0, g.texture);
        ApplyStates();
        plat::GfxDrawCall call{};
        call.kind = plat::GFX_TRIANGLES;
        call.layout = plat::GFX_LAYOUT_INTERFACE;
        call.vertexCount = g.vertexCount;
        call.primitiveCount = g.triangleCount;
        call.vertices = &InterfaceDrawList.vertices[g.firstVertex];
        call.indices = &InterfaceDrawList.triangles[g.firstTriangle][0];
        SubmitDraw(call);
    }
}

}  // namespace

int BeginWorldBatch(const TextureHandle* texture, int vertexRoom, int triangleRoom) {
    if (g_world.open) FlushWorldBatch();
    return Begin(g_world, texture, vertexRoom, triangleRoom, WORLD_BATCH_VERTICES, WORLD_BATCH_TRIANGLES);
}

int AddWorldVertex(float x, float y, float z, float u, float v, uint32_t colour) {
    if (!g_world.open || g_world.vertexCount >= g_world.vertexRoom) {
        ++g_refusals;
        return -1;
    }
    g_world.vertices[g_world.vertexCount] = WorldVertex{x, y, z, colour, u, v};
    return g_world.vertexCount++;
}

bool AddWorldTriangle(int a, int b, int c) { return AddTriangle(g_world, a, b, c); }

bool AddWorldQuad(int a, int b, int c, int d) {
    // Both triangles or neither.
    if (!g_world.open || g_world.triangleCount + 2 > g_world.triangleRoom || d < 0 ||
        d >= g_world.vertexCount) {
        ++g_refusals;
        return false;
    }
    if (!AddTriangle(g_world, a, b, c)) return false;
    return AddTriangle(g_world, c, d, a);
}

void FlushWorldBatch() { Flush(g_world, plat::GFX_LAYOUT_WORLD); }
bool WorldBatchOpen() { return g_world.open; }

int BeginLitBatch(const TextureHandle* texture, int vertexRoom, int triangleRoom) {
    if (g_lit.open) FlushLitBatch();
    return Begin(g_lit, texture, vertexRoom, triangleRoom, WORLD_BATCH_VERTICES, WORLD_BATCH_TRIANGLES);
}

int AddLitVertex(float x, float y, float z, float u, float v, float u2, float v2, uint32_t colour) {
    if (!g_lit.open || g_lit.vertexCount >= g_lit.vertexRoom) {
        ++g_refusals;
        return -1;
    }
    g_lit.vertices[g_lit.vertexCount] = LitVertex{x, y, z, colour, u, v, u2, v2};
    return g_lit.vertexCount++;
}

bool AddLitTriangle(int a, int b, int c) { return AddTriangle(g_lit, a, b, c); }
void FlushLitBatch() { Flush(g_lit, plat::GFX_LAYOUT_LIT); }

int BatchRefusals() { return g_refusals; }
void ResetBatchRefusals() { g_refusals = 0; }

bool BeginInterfaceGroup(const TextureHandle* texture) {
    InterfaceDrawListRecord& l = InterfaceDrawList;
    if (l.groupOpen) EndInterfaceGroup();
    if (l.groupCount >= INTERFACE_GROUPS) {
        ++g_refusals;
        return false;
    }
    InterfaceGroup& g = l.groups[l.groupCount];
    g.texture = texture;
    g.firstVertex = l.vertexCount;
    g.vertexCount = 0;
    g.firstTriangle = l.triangleCount;
    g.triangleCount = 0;
    l.groupOpen = true;
    return true;
}

int AddInterfaceVertex(float x, float y, float u, float v, uint32_t colour) {
    InterfaceDrawListRecord& l = InterfaceDrawList;
    if (!l.groupOpen || l.vertexCount >= INTERFACE_VERTICES ||
        l.groups[l.groupCount].vertexCount >= INTERFACE_GROUP_VERTICES) {
        ++g_refusals;
        return -1;
    }
    l.vertices[l.vertexCount++] = InterfaceVertex{x, y, u, v, colour};
    return l.groups[l.groupCount].vertexCount++;
}

bool AddInterfaceTriangle(int a, int b, int c) {
    InterfaceDrawListRecord& l = InterfaceDrawList;
    if (!l.groupOpen || l.triangleCount >= INTERFACE_TRIANGLES) {
        ++g_refusals;
        return false;
    }
    InterfaceGroup& g = l.groups[l.groupCount];
    if (a < 0 || b < 0 || c < 0 || a >= g.vertexCount || b >= g.vertexCount || c >= g.vertexCount) {
        ++g_refusals;
        return false;
    }
    uint16_t* t = l.triangles[l.triangleCount++];
    t[0] = static_cast<uint16_t>(a);
    t[1] = static_cast<uint16_t>(b);
    t[2] = static_cast<uint16_t>(c);
    ++g.triangleCount;
    return true;
}

bool AddInterfaceQuad(int a, int b, int c, int d) {
    InterfaceDrawListRecord& l = InterfaceDrawList;
    if (!l.groupOpen || l.triangleCount + 2 > INTERFACE_TRIANGLES || d < 0 ||
        d >= l.groups[l.groupCount].vertexCount) {
        ++g_refusals;
        return false;
    }
    if (!AddInterfaceTriangle(a, b, c)) return false;
    return AddInterfaceTriangle(c, d, a);
}

int InterfaceGroupTriangleCount() {
    const InterfaceDrawListRecord& l = InterfaceDrawList;
    return l.groupOpen ? l.groups[l.groupCount].triangleCount : 0;
}

void EndInterfaceGroup() {
    InterfaceDrawListRecord& l = InterfaceDrawList;
    if (!l.groupOpen) return;
    l.groupOpen = false;
    InterfaceGroup& g = l.groups[l.groupCount];
    if (g.triangleCount == 0) {
        // Dropped, with any vertices it had.
        l.vertexCount = g.firstVertex;
        return;
    }
    ++l.groupCount;
}

void MoveLastInterfaceGroupFirst() {
    InterfaceDrawListRecord& l = InterfaceDrawList;
    if (l.groupOpen || l.groupCount < 2) return;
    const InterfaceGroup last = l.groups[l.groupCount - 1];
    std::memmove(&l.groups[1], &l.groups[0], sizeof(InterfaceGroup) * size_t(l.groupCount - 1));
    l.groups[0] = last;
}

void DrawInterfaceList() {
    EndInterfaceGroup();
    UploadInterfaceTransform();
    DrawGroups();
}

void DrawInterfaceListIn3D() {
    EndInterfaceGroup();
    UploadTransforms();
    DrawGroups();
}

void ClearInterfaceList() {
    InterfaceDrawList.groupCount = 0;
    InterfaceDrawList.vertexCount = 0;
    InterfaceDrawList.triangleCount = 0;
    InterfaceDrawList.groupOpen = false;
}

void BeginInterfaceLayer() {
    ClearInterfaceList();
    ++g_layerDepth;
}

void EndInterfaceLayer() {
    if (g_layerDepth == 0) return;
    --g_layerDepth;
    DrawInterfaceList();
    ClearInterfaceList();
}

void ReleaseEngineResources(bool recreateBatches) {
    engine_detail::ResetBatches();
    ReleaseShadowTextures();
    ReleaseShaders();
    TextureHandle::Release(WhiteTextureHandle());
    if (recreateBatches && engine_detail::Backend()) {
        engine_detail::RestoreTextureObjects();
        EnsureBuffers();
    }
}

namespace engine_detail {

void ResetBatches() {
    g_world.open = false;
    g_lit.open = false;
    plat::GraphicsBackend* b = Backend();
    for (uint32_t& id : g_batchBuffers) {
        if (id && b) b->ReleaseObject(id);
        id = 0;
    }
}

}  // namespace engine_detail
