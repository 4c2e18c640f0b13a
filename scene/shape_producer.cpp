// The mesh producer of the lofted shape meshes (declared in world/services.h):
// every face becomes one part of the level's geometry, a strip of two
// triangles per subdivision between the face's two segments, coloured by
// the world's light at each vertex normal.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "scene/object3d.h"
#include "world/layoutobject.h"
#include "world/material.h"
#include "world/meshobject.h"
#include "world/panel.h"
#include "world/services.h"
#include "world/shapemesh.h"
#include "world/world.h"

struct ShapeBuild {
    const ShapeMeshObject* shape;
    int mode;
    int level;
    int sections;
    std::vector<std::vector<LitMeshVertex>> faceVertices;
    std::vector<std::vector<LitMeshTriangle>> faceTriangles;  // the faces', then one per decoration copy
    int decorations = 0;
};

namespace {

Colour FaceColour(const ShapeMeshObject* shape, int face) {
    const World* w = CurrentWorld;
    uint16_t m = shape->faces[face].material;
    if (!w || !w->materials || m >= w->materialCount) return Colour{255, 255, 255, 0};
    return w->materials[m].litColour;
}

}  // namespace

ShapeBuild* ShapeProducerBegin(int mode, int level, const ShapeMeshObject* shape, bool) {
    if (!shape || mode < 0 || mode > 2) return nullptr;
    ShapeBuild* b = new (std::nothrow) ShapeBuild();
    if (!b) return nullptr;
    b->shape = shape;
    b->mode = mode;
    b->level = level;
    b->sections = 0;
    b->faceVertices.resize(shape->faceCount);
    b->faceTriangles.resize(shape->faceCount);
    return b;
}

void ShapeProducerSection(ShapeBuild* b, int section, const FixVec* points, const Vec3f (*normals)[2]) {
    if (!b) return;
    const ShapeMeshObject* shape = b->shape;
    for (int f = 0; f < shape->faceCount; ++f) {
        const ShapeFace& face = shape->faces[f];
        auto& vs = b->faceVertices[f];
        int base = static_cast<int>(vs.size());
        Colour colour = FaceColour(shape, f);
        for (int k = 0; k < 2; ++k) {
            const FixVec& p = points[k == 0 ? face.firstSegment : face.secondSegment];
            const Vec3f& n = normals[f][k];
            LitColourResult c = LitColour(n, colour, 0);
            LitMeshVertex v{};
            v.position[0] = p.x;
            v.position[1] = p.y;
            v.position[2] = p.z;
            v.normal[0] = n.x;
            v.normal[1] = n.y;
            v.normal[2] = n.z;
            v.litColour = c.lit;
            v.shadowedColour = c.shadowed;
            v.u = static_cast<float>(k);
            v.v = static_cast<float>(section);
            vs.push_back(v);
        }
        if (section > 0) {
            int a0 = base - 2, b0 = base - 1, a1 = base, b1 = base + 1;
            b->faceTriangles[f].push_back(LitMeshTriangle{{a0, b1, b0}, 0});
            b->faceTriangles[f].push_back(LitMeshTriangle{{a0, a1, b1}, 0});
        }
    }
    ++b->sections;
}

// A copy of the decoration model becomes one more part of the level (after
// the faces' parts, without a track material). Nonzero ends the placement:
// no build, no model, or the level would pass the vertices one level holds.
int ShapeProducerDecoration(ShapeBuild* b, int modelIndex, const FixTransform* placement, const LightList*) {
    const World* w = CurrentWorld;
    if (!b || !w || !w->models || modelIndex < 0 || modelIndex >= w->modelCount || !w->models[modelIndex])
        return 1;
    const Object3D* o = w->models[modelIndex]->GetObject3D();
    if (!o) return 1;
    LevelMesh mesh;
    LevelMesh::Init(&mesh);
    FixMat rotation = placement->m;
    const bool built = BuildObjectLevelMesh(o, &mesh, placement, &rotation, 0, 0) && mesh.triangleCount > 0;
    size_t total = 0;
    for (const auto& v : b->faceVertices) total += v.size();
    if (!built || total + size_t(mesh.vertexCount) > size_t(OBJECT3D_MAX_VERTICES)) {
        LevelMesh::Free(&mesh);
        return 1;
    }
    std::vector<LitMeshVertex> vs(size_t(mesh.vertexCount));
    for (int32_t i = 0; i < mesh.vertexCount; i++) {
        const LevelMeshVertex& m = mesh.vertices[i];
        LitMeshVertex& v = vs[size_t(i)];
        v = LitMeshVertex{};
        v.position[0] = m.position.x;
        v.position[1] = m.position.y;
        v.position[2] = m.position.z;
        v.normal[0] = m.normal.x;
        v.normal[1] = m.normal.y;
        v.normal[2] = m.normal.z;
        v.litColour = v.shadowedColour = 0xFFFFFFFFu;
        v.u = m.u;
        v.v = m.v;
    }
    std::vector<LitMeshTriangle> ts(size_t(mesh.triangleCount));
    for (int32_t t = 0; t < mesh.triangleCount; t++)
        ts[size_t(t)] = LitMeshTriangle{
            {mesh.triangles[t].corner[0], mesh.triangles[t].corner[1], mesh.triangles[t].corner[2]}, 0};
    LevelMesh::Free(&mesh);
    b->faceVertices.push_back(std::move(vs));
    b->faceTriangles.push_back(std::move(ts));
    b->decorations++;
    return 0;
}

LitMeshObject* ShapeProducerEnd(ShapeBuild* b, bool, const FixVec* centre, int32_t radius, bool* consumed) {
    if (consumed) *consumed = false;
    if (!b) return nullptr;
    size_t vertexCount = 0, triangleCount = 0;
    int parts = 0;
    for (size_t f = 0; f < b->faceVertices.size(); ++f) {
        if (b->faceTriangles[f].empty()) continue;
        vertexCount += b->faceVertices[f].size();
        triangleCount += b->faceTriangles[f].size();
        ++parts;
    }
    LitMeshObject* g = nullptr;
    if (parts) g = new (std::nothrow) LitMeshObject();
    if (g) {
        g->vertices = static_cast<LitMeshVertex*>(std::malloc(vertexCount * sizeof(LitMeshVertex)));
        g->triangles = static_cast<LitMeshTriangle*>(std::malloc(triangleCount * sizeof(LitMeshTriangle)));
        g->parts = static_cast<LitMeshPart*>(std::malloc(parts * sizeof(LitMeshPart)));
        if (!g->vertices || !g->triangles || !g->parts) {
            g->Free();
            delete g;
            g = nullptr;
        }
    }
    if (g) {
        const World* w = CurrentWorld;
        for (size_t f = 0; f < b->faceVertices.size(); ++f) {
            if (b->faceTriangles[f].empty()) continue;
            int first = g->vertexCount;
            std::memcpy(g->vertices + first, b->faceVertices[f].data(),
                        b->faceVertices[f].size() * sizeof(LitMeshVertex));
            for (const LitMeshTriangle& t : b->faceTriangles[f]) {
                LitMeshTriangle& out = g->triangles[g->triangleCount++];
                out = t;
                for (int32_t& v : out.vertex) v += first;
            }
            const bool face = f < size_t(b->shape->faceCount);
            const uint16_t m = face ? b->shape->faces[f].material : 0xFFFF;
            LitMeshPart& part = g->parts[g->partCount++];
            part.word = face ? 0 : 1;  // 1: a decoration copy
            part.material = (w && w->materials && m < w->materialCount) ? &w->materials[m] : nullptr;
            part.vertexCount = static_cast<int32_t>(b->faceVertices[f].size());
            part.triangleCount = static_cast<int32_t>(b->faceTriangles[f].size());
            g->vertexCount += part.vertexCount;
        }
        if (centre) g->centre = *centre;
        g->radius = radius;
    }
    delete b;
    return g;
}
