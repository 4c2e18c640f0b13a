// The mesh producer of the lofted shape meshes (declared in world/services.h):
// every face becomes one part of the level's geometry, a strip of two
// triangles per subdivision between the face's two segments, coloured by
// the world's light at each vertex normal.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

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
    std::vector<std::vector<LitMeshTriangle>> faceTriangles;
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

int ShapeProducerDecoration(ShapeBuild*, int, const FixTransform*, const LightList*) { return 1; }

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
            uint16_t m = b->shape->faces[f].material;
            LitMeshPart& part = g->parts[g->partCount++];
            part.word = 0;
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
