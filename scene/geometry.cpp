// Geometry made out of 3D objects: the placed triangles of one level for the
// world's meshes, and the collision hull of a body.
#include <cmath>
#include <cstring>
#include <new>

#include "base/growarray.h"
#include "car/physics.h"
#include "scene/object3d.h"

CollisionTriangleList CollisionTriangleOverride = {0, nullptr};

namespace {

// The density of the thin shell that a movable body's mass is taken from
// (kg per square metre of hull).
constexpr float MOVABLE_SHELL_DENSITY = 10.0f;

int32_t ToFix(float metres) {
    return static_cast<int32_t>(std::lrint(static_cast<double>(metres) * 65536.0));
}

bool AddLevel(const Object3D* o, LevelMesh* out, const FixTransform* placement, const FixMat* rotation,
              int level) {
    if (level < 0 || level >= o->levelCount) return true;
    const ObjectLevel& lv = o->levels[level];
    int32_t base = out->vertexCount;
    if (!LevelMesh::Reserve(out, int64_t(base) + lv.vertexCount,
                            int64_t(out->triangleCount) + lv.triangleCount))
        return false;
    Mat3f turn;
    Mat3f::FromFixed(&turn, rotation);
    for (int i = 0; i < lv.vertexCount; i++) {
        const ObjectVertex& v = lv.vertices[i];
        FixVec local{ToFix(v.position.x), ToFix(v.position.y), ToFix(v.position.z)};
        LevelMeshVertex& w = out->vertices[base + i];
        FixTransform::Apply(placement, &local, &w.position);
        Mat3f::Transform(&turn, &v.normal, &w.normal);
        w.u = v.u;
        w.v = v.v;
    }
    out->vertexCount = base + lv.vertexCount;
    for (int i = 0; i < lv.triangleCount; i++) {
        const ObjectTriangle& t = lv.triangles[i];
        LevelMeshTriangle& w = out->triangles[out->triangleCount++];
        for (int k = 0; k < 3; k++) w.corner[k] = base + t.corner[k];
        w.material = nullptr;
        if (t.part != OBJECT3D_NO_PART) {
            int32_t m = o->parts[t.part].material;
            if (m >= 0) w.material = &o->materials[m];
        }
    }
    for (int c = 0; c < o->childCount; c++) {
        const Object3D* child = &o->children[c];
        // The child's position lies in the parent's axes, so it is placed as
        // the parent's points are; its axes are the parent's.
        FixTransform childPlacement = *placement;
        FixTransform::Apply(placement, &child->position, &childPlacement.t);
        if (!AddLevel(child, out, &childPlacement, rotation, level)) return false;
    }
    return true;
}

const char* Refuse(PhysicsObject* body, const char* text) {
    body->CreatePoints(nullptr, 0);
    body->CreateFaces(nullptr, 0);
    return text;
}

}  // namespace

void LevelMesh::Init(LevelMesh* mesh) { std::memset(mesh, 0, sizeof(*mesh)); }

bool LevelMesh::Reserve(LevelMesh* mesh, int64_t vertices, int64_t triangles) {
    return ReserveArray(&mesh->vertices, &mesh->vertexCapacity, mesh->vertexCount, vertices) &&
           ReserveArray(&mesh->triangles, &mesh->triangleCapacity, mesh->triangleCount, triangles);
}

void LevelMesh::Free(LevelMesh* mesh) {
    delete[] mesh->vertices;
    delete[] mesh->triangles;
    Init(mesh);
}

bool BuildObjectLevelMesh(const Object3D* object, LevelMesh* out, const FixTransform* placement,
                          const FixMat* rotation, int level, int flags) {
    if (level < 0 || level >= object->levelCount) return true;
    return AddLevel(object, out, placement, rotation, level);
}

const char* BuildCollisionMesh(const Object3D* object, PhysicsObject* body, float scale, int variant,
                               bool movable) {
    if (object->levelCount < 1) return Refuse(body, ": No physics - No points in lowest LOD");
    const ObjectLevel& lv = object->levels[object->levelCount - 1];
    const bool fixed = CollisionTriangleOverride.corners && CollisionTriangleOverride.count > 0;
    const int32_t triangles = fixed ? CollisionTriangleOverride.count : lv.triangleCount;
    if (lv.vertexCount < 1) return Refuse(body, ": No physics - No points in lowest LOD");
    if (triangles < 1) return Refuse(body, ": No physics - No triangles in lowest LOD");
    if (triangles > COLLISION_MAX_TRIANGLES) return Refuse(body, ": No physics - Too many triangles");

    // The level's vertices that a triangle uses, in vertex order, become the
    // points; remap[] takes a vertex to its point.
    int32_t* remap = new (std::nothrow) int32_t[lv.vertexCount];
    int32_t(*corners)[3] = new (std::nothrow) int32_t[triangles][3];
    Vec3f* positions = new (std::nothrow) Vec3f[COLLISION_MAX_VERTICES];
    const char* result = nullptr;
    if (!remap || !corners || !positions) result = ": No physics - Out of memory";
    if (!result) {
        for (int i = 0; i < lv.vertexCount; i++) remap[i] = -1;
        for (int t = 0; t < triangles && !result; t++)
            for (int k = 0; k < 3; k++) {
                int32_t v = fixed ? CollisionTriangleOverride.corners[t][k] : lv.triangles[t].corner[k];
                if (v < 0 || v >= lv.vertexCount) {
                    result = ": No physics - Bad triangle";
                    break;
                }
                remap[v] = 0;
            }
    }
    int32_t pointCount = 0;
    if (!result) {
        for (int i = 0; i < lv.vertexCount; i++) {
            if (remap[i] < 0) continue;
            if (pointCount == COLLISION_MAX_VERTICES) {
                result = ": No physics - Too many vertices";
                break;
            }
            const Vec3f& p = lv.vertices[i].position;
            positions[pointCount] = Vec3f{p.x * scale, p.y * scale, p.z * scale};
            remap[i] = pointCount++;
        }
    }
    if (!result) {
        // Triangles without area (a model's slivers) carry no normal and are
        // left out of the hull.
        int32_t faces = 0;
        for (int t = 0; t < triangles; t++) {
            for (int k = 0; k < 3; k++) {
                int32_t v = fixed ? CollisionTriangleOverride.corners[t][k] : lv.triangles[t].corner[k];
                corners[faces][k] = remap[v];
            }
            const Vec3f& a = positions[corners[faces][0]];
            const Vec3f& b = positions[corners[faces][1]];
            const Vec3f& c = positions[corners[faces][2]];
            Vec3f e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
            Vec3f n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
            if (n.x * n.x + n.y * n.y + n.z * n.z >= 1e-12f) faces++;
        }
        body->Init(movable ? 1 : 0, movable ? 1 : 0, body->owner);
        if (faces == 0)
            result = ": No physics - No triangles in lowest LOD";
        else if (!body->CreatePoints(positions, pointCount))
            result = ": No physics - Out of memory";
        else if (!body->CreateFaces(corners, faces))
            result = ": No physics - Faces without area";
        else if (movable && !body->ComputeMassProperties(MOVABLE_SHELL_DENSITY))
            result = ": No physics - No mass";
    }
    delete[] remap;
    delete[] corners;
    delete[] positions;
    if (result) return Refuse(body, result);
    body->UpdateBounds();
    return ": OK";
}
