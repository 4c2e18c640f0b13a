// The car's 3D objects as the car record asks for them.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/fixmath.h"

#include "base/colour.h"
#include "base/services.h"
#include "car/physics.h"
#include "car/services.h"
#include "scene/object3d.h"

Object3D* CarObjectNew() {
    Object3D* object = new (std::nothrow) Object3D;
    if (object) Object3D::Init(object);
    return object;
}

Object3D* CarModelLoad(const char* name) {
    Object3D* object = CarObjectNew();
    if (!object) return nullptr;
    char file[40];
    std::snprintf(file, sizeof file, "%s.qxe", name);
    if (!LoadObjectFile(object, 0, "data\\veh", 1, file)) {
        delete object;
        return nullptr;
    }
    return object;
}

bool CarObjectRead(Object3D* object, DataFile* file, int32_t version) {
    return object && Object3D::Read(object, file, version, 0);
}

bool CarObjectWrite(const Object3D* object, DataFile* file) {
    if (object) return Object3D::Write(object, file);
    Object3D empty;
    Object3D::Init(&empty);
    return Object3D::Write(&empty, file);
}

void CarObjectFree(Object3D* object) {
    if (!object) return;
    Object3D::Free(object);
    delete object;
}

bool CarModelBuildHull(const Object3D* model, PhysicsObject* car) {
    if (!model) return false;
    const char* result = BuildCollisionMesh(model, car, 1.0f, 0, false);
    if (car->pointCount > 0) return true;
    MsgF2(model->name, result, InterfacePalette[11]);
    return false;
}

// ---- dents --------------------------------------------------------------------

namespace {

struct SavedShape {
    int32_t vertexCount;
    int32_t childCount;
    // vertexCount x (position, normal), then childCount positions
};

int32_t CountVertices(const Object3D* o) {
    int32_t n = 0;
    for (int l = 0; l < o->levelCount; ++l) n += o->levels[l].vertexCount;
    return n;
}

}  // namespace

void* CarModelSaveShape(const Object3D* model) {
    if (!model) return nullptr;
    const int32_t v = CountVertices(model), c = model->childCount;
    const size_t bytes = sizeof(SavedShape) + sizeof(Vec3f) * 2 * v + sizeof(FixVec) * c;
    SavedShape* s = static_cast<SavedShape*>(std::malloc(bytes));
    if (!s) return nullptr;
    s->vertexCount = v;
    s->childCount = c;
    Vec3f* out = reinterpret_cast<Vec3f*>(s + 1);
    for (int l = 0; l < model->levelCount; ++l)
        for (int i = 0; i < model->levels[l].vertexCount; ++i) {
            *out++ = model->levels[l].vertices[i].position;
            *out++ = model->levels[l].vertices[i].normal;
        }
    FixVec* pos = reinterpret_cast<FixVec*>(out);
    for (int k = 0; k < c; ++k) pos[k] = model->children[k].position;
    return s;
}

void CarModelRestoreShape(Object3D* model, const void* shape) {
    const SavedShape* s = static_cast<const SavedShape*>(shape);
    if (!model || !s || s->vertexCount != CountVertices(model) || s->childCount != model->childCount) return;
    const Vec3f* in = reinterpret_cast<const Vec3f*>(s + 1);
    for (int l = 0; l < model->levelCount; ++l)
        for (int i = 0; i < model->levels[l].vertexCount; ++i) {
            model->levels[l].vertices[i].position = *in++;
            model->levels[l].vertices[i].normal = *in++;
        }
    const FixVec* pos = reinterpret_cast<const FixVec*>(in);
    for (int k = 0; k < s->childCount; ++k) model->children[k].position = pos[k];
}

void CarModelFreeShape(void* shape) { std::free(shape); }

int CarModelApplyDent(Object3D* model, const Vec3f& centre, const Vec3f& D, float R, float strength) {
    if (!model || !(R > 0.0f)) return 0;
    const float R2 = R * R, reach = 0.333f * R;
    auto amount = [&](const Vec3f& p, float* out) {
        const Vec3f o{p.x - centre.x, p.y - centre.y, p.z - centre.z};
        const float od = o.x * D.x + o.y * D.y + o.z * D.z;
        const float o2 = o.x * o.x + o.y * o.y + o.z * o.z;
        if (!(od < reach && o2 < R2)) return false;
        const float f = od >= 0.0f ? 1.0f - od / reach : 1.0f;
        *out = (1.0f - o2 / R2) * f * strength;
        return true;
    };
    int moved = 0;
    for (int l = 0; l < model->levelCount; ++l) {
        ObjectLevel& lv = model->levels[l];
        for (int i = 0; i < lv.vertexCount; ++i) {
            ObjectVertex& v = lv.vertices[i];
            v.mark = 0;
            float a;
            if (!amount(v.position, &a)) continue;
            // An irregular dent: each vertex moves 0.5 .. 1 of the amount.
            const int32_t sum = RoundToInt32(v.position.x * 65536.0f) +
                                RoundToInt32(v.position.y * 65536.0f) + RoundToInt32(v.position.z * 65536.0f);
            const float k = static_cast<float>((sum & 127) * 256 + 32768) / 65536.0f;
            v.position =
                Vec3f{v.position.x + D.x * a * k, v.position.y + D.y * a * k, v.position.z + D.z * a * k};
            v.normal = Vec3f{0.0f, 0.0f, 0.0f};
            v.mark = 1;
            ++moved;
        }
        if (!moved) continue;
        for (int t = 0; t < lv.triangleCount; ++t) {
            const ObjectTriangle& tri = lv.triangles[t];
            if (tri.corner[0] >= lv.vertexCount || tri.corner[1] >= lv.vertexCount ||
                tri.corner[2] >= lv.vertexCount)
                continue;
            ObjectVertex* c[3] = {&lv.vertices[tri.corner[0]], &lv.vertices[tri.corner[1]],
                                  &lv.vertices[tri.corner[2]]};
            if (!(c[0]->mark || c[1]->mark || c[2]->mark)) continue;
            const Vec3f e1{c[1]->position.x - c[0]->position.x, c[1]->position.y - c[0]->position.y,
                           c[1]->position.z - c[0]->position.z};
            const Vec3f e2{c[2]->position.x - c[0]->position.x, c[2]->position.y - c[0]->position.y,
                           c[2]->position.z - c[0]->position.z};
            const float l1 = std::sqrt(e1.x * e1.x + e1.y * e1.y + e1.z * e1.z);
            const float l2 = std::sqrt(e2.x * e2.x + e2.y * e2.y + e2.z * e2.z);
            if (!(l1 * l2 >= 0.000001f)) continue;
            const Vec3f n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
            for (ObjectVertex* v : c)
                if (v->mark) v->normal = Vec3f{v->normal.x + n.x, v->normal.y + n.y, v->normal.z + n.z};
        }
        for (int i = 0; i < lv.vertexCount; ++i) {
            ObjectVertex& v = lv.vertices[i];
            if (!v.mark) continue;
            Vec3f::Normalise(&v.normal);
            v.mark = 0;
        }
    }
    for (int k = 0; k < model->childCount; ++k) {
        Object3D& child = model->children[k];
        const Vec3f p{child.position.x / 65536.0f, child.position.y / 65536.0f, child.position.z / 65536.0f};
        float a;
        if (!amount(p, &a)) continue;
        child.position.x += RoundToInt32(D.x * a * 65536.0f);
        child.position.y += RoundToInt32(D.y * a * 65536.0f);
        child.position.z += RoundToInt32(D.z * a * 65536.0f);
    }
    return moved;
}
