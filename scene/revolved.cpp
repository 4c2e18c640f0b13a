// Revolved meshes in the program's mesh builder (declared in car/services.h):
// a profile revolved ring after ring. Every ring puts two vertices per edge
// into the builder (the edge's two points with the edge's normal), and each
// edge gets two triangles between a ring and the next. Closing onto the first
// ring repeats its points, so the texture runs on around the last segment.
#include <cstring>
#include <new>

#include "car/lathe.h"
#include "car/services.h"
#include "scene/meshbuild.h"

namespace {

struct RevolvedBuild {
    bool active;
    int edgeCount;
    const LatheEdge* edges;
    int pointCount;
    int ring;          // rings added so far
    int32_t previous;  // first vertex of the previous ring
    float textureScale;
    FixVec* firstRing;  // copy of the first ring's points (owned)
};

RevolvedBuild g_build = {};

void EndBuild() {
    delete[] g_build.firstRing;
    g_build = RevolvedBuild{};
}

Vec3f UnitNormal(const FixVec* normals, int index) {
    if (!normals) return Vec3f{0.0f, 0.0f, 1.0f};
    const float k = 1.0f / 65536.0f;
    return Vec3f{normals[index].x * k, normals[index].y * k, normals[index].z * k};
}

// Appends one ring and joins it to the previous one.
bool AppendRing(MeshBuilder* b, const FixVec* ring, const FixVec* normals) {
    LevelMesh& m = b->content;
    const int edges = g_build.edgeCount;
    const int32_t base = m.vertexCount;
    const int32_t joins = g_build.ring > 0 ? 2 * edges : 0;
    if (!LevelMesh::Reserve(&m, base + 2 * edges, m.triangleCount + joins)) {
        b->failed = true;
        return false;
    }
    const float u = static_cast<float>(g_build.ring) * g_build.textureScale;
    for (int e = 0; e < edges; ++e) {
        const Vec3f n0 = UnitNormal(normals, 2 * e);
        const Vec3f n1 = UnitNormal(normals, 2 * e + 1);
        m.vertices[base + 2 * e] = LevelMeshVertex{ring[g_build.edges[e].a], n0, u, 0.0f};
        m.vertices[base + 2 * e + 1] = LevelMeshVertex{ring[g_build.edges[e].b], n1, u, 1.0f};
    }
    m.vertexCount = base + 2 * edges;
    if (g_build.ring > 0) {
        const int32_t p = g_build.previous;
        for (int e = 0; e < edges; ++e) {
            const int32_t pa = p + 2 * e, pb = pa + 1, ca = base + 2 * e, cb = ca + 1;
            m.triangles[m.triangleCount++] = LevelMeshTriangle{{pa, pb, ca}, nullptr};
            m.triangles[m.triangleCount++] = LevelMeshTriangle{{pb, cb, ca}, nullptr};
        }
    }
    g_build.previous = base;
    g_build.ring++;
    return true;
}

}  // namespace

int MeshProducerDefaultMaterial(MeshProducer* handedIn, MeshProducer** target, int* wantsNormals,
                                float textureValues[2], const float* material, int flag) {
    int submit = 0;
    MeshProducer::DefaultMaterial(handedIn, target, &submit, textureValues, material, flag);
    *wantsNormals = 1;
    return *target ? 1 : 0;
}

bool MeshProducerBegin(MeshProducer* target, const float values[2], int edgeCount, const LatheEdge* edges,
                       int pointCount, const FixVec* firstRing, const FixVec* firstNormals, int segments,
                       int levelByte, int32_t colour, float textureScale, float one, int mode) {
    MeshBuilder* b = ProgramMeshBuilder();
    if (target != b || segments <= 0 || pointCount <= 0 || edgeCount < 0) return false;
    for (int e = 0; e < edgeCount; ++e)
        if (edges[e].a >= pointCount || edges[e].b >= pointCount) return false;
    EndBuild();
    b->Begin(1, levelByte);
    g_build.firstRing = new (std::nothrow) FixVec[pointCount];
    if (!g_build.firstRing) {
        b->failed = true;
        return true;
    }
    std::memcpy(g_build.firstRing, firstRing, sizeof(FixVec) * pointCount);
    g_build.active = true;
    g_build.edgeCount = edgeCount;
    g_build.edges = edges;
    g_build.pointCount = pointCount;
    g_build.textureScale = textureScale;
    AppendRing(b, firstRing, firstNormals);
    return true;
}

bool MeshProducerAddRing(MeshProducer* target, const FixVec* ring, const FixVec* normals) {
    MeshBuilder* b = ProgramMeshBuilder();
    if (target != b || !g_build.active || b->failed) return false;
    return AppendRing(b, ring ? ring : g_build.firstRing, normals);
}

bool MeshProducerEmitDefault(MeshProducer* handedIn, LevelMesh* out, const float* material, int flag) {
    EndBuild();
    return MeshProducer::EmitDefault(handedIn, out, material, flag);
}

bool MeshBuilderAddObject(LevelMesh* out) {
    EndBuild();
    return ProgramMeshBuilder()->AddObject(out);
}
