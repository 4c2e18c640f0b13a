// The axle's stored wheel values, its tyre model and its drawn wheel.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/datafile.h"
#include "car/axle.h"
#include "car/services.h"
#include "scene/object3d.h"

namespace {

// The simple tyre model (see docs/formats.md): the tread's shear stiffness
// per pascal of pressure grows with the tyre width; the carcass is a spring
// whose rate grows with the width; its damping is a tenth of critical for
// the wheel's mass on that spring.
constexpr float SHEAR_STIFFNESS_PER_WIDTH = 5.0f;  // N/m per Pa per m of width
// The wheel step takes the contact area as radial stiffness x deflection and
// the normal force as that area times the pressure: the stiffness is the
// growth of the patch area per metre of deflection. A patch as wide as the
// tyre and 2 sqrt(2 R d) long gives about 8 m per m of width near 1 cm of
// deflection on a 0.3 m wheel.
constexpr float RADIAL_STIFFNESS_PER_WIDTH = 8.0f;  // m^2 per m of deflection, per m of width
constexpr float REFERENCE_PRESSURE = 2.0e5f;        // Pa, for the damping's spring rate
constexpr float TYRE_DAMPING_RATIO = 0.1f;
constexpr float TYRE_MASS_PER_AREA = 12.0f;  // kg per m^2 of tread band
constexpr float PI = 3.14159265f;
constexpr int MAX_WHEEL_SEGMENTS = 256;
constexpr int DEFAULT_WHEEL_SEGMENTS = 24;

bool Finite(float v) { return std::isfinite(v); }

float AtLeast(float v, float min) { return v > min ? v : min; }

// Appends geometry to level 0 of the object as one new part.
bool AppendPart(Object3D* o, const char* name, const ObjectVertex* vertices, int vertexCount,
                const ObjectTriangle* triangles, int triangleCount) {
    if (o->levelCount == 0) {
        o->levels = new (std::nothrow) ObjectLevel[1]();
        if (!o->levels) return false;
        o->levelCount = 1;
    }
    ObjectLevel& lv = o->levels[0];
    if (o->partCount >= OBJECT3D_MAX_PARTS || lv.vertexCount + vertexCount > OBJECT3D_MAX_VERTICES)
        return false;
    ObjectPart* parts = new (std::nothrow) ObjectPart[o->partCount + 1]();
    ObjectVertex* vs = new (std::nothrow) ObjectVertex[lv.vertexCount + vertexCount];
    ObjectTriangle* ts = new (std::nothrow) ObjectTriangle[lv.triangleCount + triangleCount];
    if (!parts || !vs || !ts) {
        delete[] parts;
        delete[] vs;
        delete[] ts;
        return false;
    }
    if (o->partCount) std::memcpy(parts, o->parts, sizeof(ObjectPart) * o->partCount);
    if (lv.vertexCount) std::memcpy(vs, lv.vertices, sizeof(ObjectVertex) * lv.vertexCount);
    if (lv.triangleCount) std::memcpy(ts, lv.triangles, sizeof(ObjectTriangle) * lv.triangleCount);
    const int part = o->partCount;
    std::snprintf(parts[part].name, OBJECT3D_NAME_BYTES, "%s", name);
    parts[part].material = -1;
    parts[part].colour = 0xFFFFFFFFu;
    std::memcpy(vs + lv.vertexCount, vertices, sizeof(ObjectVertex) * vertexCount);
    for (int i = 0; i < triangleCount; i++) {
        ObjectTriangle t = triangles[i];
        for (int k = 0; k < 3; k++) t.corner[k] = static_cast<uint16_t>(t.corner[k] + lv.vertexCount);
        t.part = static_cast<uint16_t>(part);
        ts[lv.triangleCount + i] = t;
    }
    delete[] o->parts;
    delete[] lv.vertices;
    delete[] lv.triangles;
    o->parts = parts;
    o->partCount++;
    lv.vertices = vs;
    lv.vertexCount += vertexCount;
    lv.triangles = ts;
    lv.triangleCount += triangleCount;
    return true;
}

}  // namespace

CarAxle::CarAxle() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    wheelModel = new (std::nothrow) Object3D;
    if (wheelModel) Object3D::Init(wheelModel);
}

CarAxle::~CarAxle() {
    if (wheelModel) {
        Object3D::Free(wheelModel);
        delete wheelModel;
    }
}

void CarAxle::ResetWheelModel() {
    if (wheelModel) Object3D::Free(wheelModel);
}

bool CarAxle::Read(DataFile* file, int32_t version) {
    if (!file->Holds(1, STORED_SIZE)) return false;
    float dims[4], two[2], shape[4], treadValues[3];
    uint8_t style[4], extra[4] = {0, 0, 0, 0};
    for (float& v : dims) v = file->ReadFloat();
    for (uint8_t& b : style) b = static_cast<uint8_t>(file->ReadByte());
    for (float& v : two) v = file->ReadFloat();
    if (version >= EXTRA_STYLE_FROM_VERSION) {
        for (uint8_t& b : extra) b = static_cast<uint8_t>(file->ReadByte());
    } else {
        file->Skip(4);
    }
    for (float& v : shape) v = file->ReadFloat();
    file->Skip(4);
    for (float& v : treadValues) v = file->ReadFloat();
    for (float v : dims)
        if (!Finite(v)) return false;
    for (float v : two)
        if (!Finite(v)) return false;
    for (float v : shape)
        if (!Finite(v)) return false;
    for (float v : treadValues)
        if (!Finite(v)) return false;
    tyreWidth = dims[0];
    rimRadius = dims[1];
    rimWidth = dims[2];
    sidewallHeight = dims[3];
    std::memcpy(styleBytes, style, 4);
    spokeWidth = two[0];
    dishDepth = two[1];
    std::memcpy(extraStyleBytes, extra, 4);
    std::memcpy(rimShape, shape, sizeof shape);
    std::memcpy(tread, treadValues, sizeof tread);
    return true;
}

void CarAxle::BuildTyreModel() {
    const float width = AtLeast(tyreWidth, MIN_DIMENSION);
    const float rim = AtLeast(rimRadius, MIN_DIMENSION);
    const float wall = AtLeast(sidewallHeight, MIN_DIMENSION);
    const int type = tyreType >= 0 && tyreType < TYRE_TYPE_COUNT ? tyreType : 0;
    const float scale = TyreTypeTable[type].stiffnessScale;
    tyreRadius = rim + wall;
    profileRadius = 0.5f * width;
    contactStiffnessFactor = scale * width * SHEAR_STIFFNESS_PER_WIDTH;
    radialStiffness = scale * width * RADIAL_STIFFNESS_PER_WIDTH;
    const float tyreMass = 2.0f * PI * tyreRadius * width * TYRE_MASS_PER_AREA;
    const float wheelMass = (rimMass > 0.0f ? rimMass : 0.0f) + tyreMass;
    tyreDamping = 2.0f * TYRE_DAMPING_RATIO * std::sqrt(REFERENCE_PRESSURE * radialStiffness * wheelMass);
}

bool CarAxle::BuildWheelModel(const PointList2D* profile, int segments) {
    ResetWheelModel();
    if (!wheelModel) return false;
    if (segments < 3) segments = 3;
    if (segments > MAX_WHEEL_SEGMENTS) segments = MAX_WHEEL_SEGMENTS;
    Vec2f box[4];
    const Vec2f* points = nullptr;
    int count = 0;
    if (profile && profile->count >= 2) {
        points = profile->points;
        count = profile->count;
    } else {
        const float r0 = AtLeast(rimRadius, MIN_DIMENSION);
        const float r1 = r0 + AtLeast(sidewallHeight, MIN_DIMENSION);
        const float h = 0.5f * AtLeast(tyreWidth, MIN_DIMENSION);
        box[0] = Vec2f{r0, -h};
        box[1] = Vec2f{r1, -h};
        box[2] = Vec2f{r1, h};
        box[3] = Vec2f{r0, h};
        points = box;
        count = 4;
    }
    if (static_cast<int64_t>(count) * segments > OBJECT3D_MAX_VERTICES) return false;
    const int vertexCount = count * segments;
    const int triangleCount = 2 * (count - 1) * segments;
    ObjectVertex* vs = new (std::nothrow) ObjectVertex[vertexCount]();
    ObjectTriangle* ts = new (std::nothrow) ObjectTriangle[triangleCount]();
    bool ok = vs && ts;
    if (ok) {
        // The axle is the y axis; ring s lies at angle 2 pi s / segments.
        for (int s = 0; s < segments; s++) {
            const float a = 2.0f * PI * static_cast<float>(s) / static_cast<float>(segments);
            const float c = std::cos(a), sn = std::sin(a);
            for (int p = 0; p < count; p++) {
                ObjectVertex& v = vs[s * count + p];
                v.position = Vec3f{points[p].x * c, points[p].y, points[p].x * sn};
                v.normal = Vec3f{c, 0.0f, sn};
                v.u = static_cast<float>(s) / static_cast<float>(segments);
                v.v = static_cast<float>(p) / static_cast<float>(count - 1);
            }
        }
        int t = 0;
        for (int s = 0; s < segments; s++) {
            const int n = (s + 1) % segments;
            for (int p = 0; p + 1 < count; p++) {
                const uint16_t a = static_cast<uint16_t>(s * count + p);
                const uint16_t b = static_cast<uint16_t>(n * count + p);
                const uint16_t c = static_cast<uint16_t>(n * count + p + 1);
                const uint16_t d = static_cast<uint16_t>(s * count + p + 1);
                ts[t++] = ObjectTriangle{{a, b, c}, 0};
                ts[t++] = ObjectTriangle{{a, c, d}, 0};
            }
        }
        ok = AppendPart(wheelModel, "TYRE", vs, vertexCount, ts, triangleCount);
    }
    delete[] vs;
    delete[] ts;
    if (!ok) ResetWheelModel();
    return ok;
}

bool CarAxle::BuildRimMesh(int segments) {
    if (!wheelModel) return false;
    if (segments < 3) segments = 3;
    if (segments > MAX_WHEEL_SEGMENTS) segments = MAX_WHEEL_SEGMENTS;
    // A disc at the rim's outer face: the centre, then the ring.
    const float r = AtLeast(rimRadius, MIN_DIMENSION);
    const float y = 0.5f * (rimWidth > 0.0f ? rimWidth : 0.0f);
    ObjectVertex* vs = new (std::nothrow) ObjectVertex[segments + 1]();
    ObjectTriangle* ts = new (std::nothrow) ObjectTriangle[segments]();
    bool ok = vs && ts;
    if (ok) {
        vs[0].position = Vec3f{0.0f, y, 0.0f};
        vs[0].normal = Vec3f{0.0f, 1.0f, 0.0f};
        vs[0].u = vs[0].v = 0.5f;
        for (int s = 0; s < segments; s++) {
            const float a = 2.0f * PI * static_cast<float>(s) / static_cast<float>(segments);
            ObjectVertex& v = vs[s + 1];
            v.position = Vec3f{r * std::cos(a), y, r * std::sin(a)};
            v.normal = Vec3f{0.0f, 1.0f, 0.0f};
            v.u = 0.5f + 0.5f * std::cos(a);
            v.v = 0.5f + 0.5f * std::sin(a);
            // Counter-clockwise seen from +y.
            ts[s] = ObjectTriangle{
                {0, static_cast<uint16_t>(1 + (s + 1) % segments), static_cast<uint16_t>(1 + s)}, 0};
        }
        ok = AppendPart(wheelModel, "RIM", vs, segments + 1, ts, segments);
    }
    delete[] vs;
    delete[] ts;
    return ok;
}

bool CarAxle::CreateWheelObjects(const PointList2D* profile) {
    BuildTyreModel();
    const int segments = DEFAULT_WHEEL_SEGMENTS;
    return BuildWheelModel(profile, segments) && BuildRimMesh(segments);
}
