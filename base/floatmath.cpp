#include "base/floatmath.h"

#include <cmath>

#include "base/view.h"

// ---- Vec3f, Vec2f ----

int Vec3f::Normalise(Vec3f* v) {
    float lengthSquared = v->x * v->x + v->y * v->y + v->z * v->z;
    if (lengthSquared < 1e-12f) return 0;
    float length = std::sqrt(lengthSquared);
    *v = Vec3f{v->x / length, v->y / length, v->z / length};
    return 1;
}

void Vec3f::SetScaled(Vec3f* dst, const Vec3f* v, float s) { *dst = Vec3f{v->x * s, v->y * s, v->z * s}; }

float Vec2f::Length(const Vec2f* v) { return std::sqrt(v->x * v->x + v->y * v->y); }

float Vec2f::LengthSquared(const Vec2f* v) { return v->x * v->x + v->y * v->y; }

float Vec2f::Normalise(Vec2f* v) {
    float length = Length(v);
    *v = Vec2f{v->x / length, v->y / length};
    return length;
}

// ---- Mat3f ----

void Mat3f::FromEuler(Mat3f* mat, float a, float b, float c) {
    float ca = std::cos(a), sa = std::sin(a);
    float cb = std::cos(b), sb = std::sin(b);
    float cc = std::cos(c), sc = std::sin(c);
    *mat = Mat3f{{{ca * cc - sa * sb * sc, -sa * cb, ca * sc + sa * sb * cc},
                  {sa * cc + ca * sb * sc, ca * cb, sa * sc - ca * sb * cc},
                  {-cb * sc, sb, cb * cc}}};
}

void Mat3f::FromAxisAngle(Mat3f* mat, const Vec3f* axis, float angle) {
    float x = axis->x, y = axis->y, z = axis->z;
    float c = std::cos(angle), s = std::sin(angle), k = 1.0f - c;
    *mat = Mat3f{{{x * x + (1.0f - x * x) * c, x * y * k - z * s, x * z * k + y * s},
                  {x * y * k + z * s, y * y + (1.0f - y * y) * c, y * z * k - x * s},
                  {x * z * k - y * s, y * z * k + x * s, z * z + (1.0f - z * z) * c}}};
}

void Mat3f::FromFixed(Mat3f* mat, const FixMat* src) {
    const float perUnit = 1.0f / 65536.0f;
    Mat3f r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = static_cast<float>(src->m[i][j]) * perUnit;
    *mat = r;
}

void Mat3f::ToFixed(const Mat3f* mat, FixMat* dst) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) dst->m[i][j] = RoundToInt32(mat->m[i][j] * 65536.0f);
}

void Mat3f::TransformToFixed(const Mat3f* mat, const Vec3f* v, const FixVec* origin, FixVec* dst) {
    int32_t d[3];
    for (int i = 0; i < 3; ++i) {
        const float* row = mat->m[i];
        float dot = row[0] * v->x + row[1] * v->y + row[2] * v->z;
        d[i] = RoundToInt32(dot * 65536.0f);
    }
    *dst = FixVec{WrapAdd(origin->x, d[0]), WrapAdd(origin->y, d[1]), WrapAdd(origin->z, d[2])};
}

// ---- CubicRamp ----

void CubicRamp::Clear(CubicRamp* ramp) {
    float keep = ramp->targetRate;
    *ramp = CubicRamp{};
    ramp->targetRate = keep;
}

void CubicRamp::Set(CubicRamp* ramp, float p, float r) {
    *ramp = CubicRamp{};
    ramp->position = p;
    ramp->targetPosition = p;
    ramp->startPosition = p;
    ramp->rate = r;
    ramp->targetRate = r;
}

void CubicRamp::Plan(CubicRamp* ramp, float p, float r, float t) {
    float p0 = ramp->position, r0 = ramp->rate;
    ramp->startPosition = p0;
    ramp->startRate = r0;
    ramp->targetPosition = p;
    ramp->targetRate = r;
    ramp->duration = t;
    ramp->elapsed = 0.0f;
    if (!(t > 0.0f)) {
        // Completes at the next Advance; the coefficients are never used.
        ramp->c1 = ramp->c2 = ramp->c3 = 0.0f;
        return;
    }
    float dp = p - p0 - r0 * t;  // what is left after coasting at the start rate
    float dv = r - r0;
    float t2 = t * t, t3 = t2 * t, t4 = t3 * t;
    ramp->c1 = 12.0f * dp / t2 - 6.0f * dv / t;
    ramp->c2 = 30.0f * dv / t2 - 48.0f * dp / t3;
    ramp->c3 = 72.0f * dp / t4 - 48.0f * dv / t3;
}

void CubicRamp::Advance(CubicRamp* ramp, float dt) {
    float t = ramp->elapsed + dt;
    ramp->elapsed = t;
    if (t < ramp->duration) {
        float t2 = t * t, t3 = t2 * t, t4 = t3 * t;
        float r0 = ramp->startRate;
        ramp->rate = r0 + ramp->c1 * t + ramp->c2 * t2 / 2.0f + ramp->c3 * t3 / 6.0f;
        ramp->position = ramp->startPosition + r0 * t + ramp->c1 * t2 / 2.0f + ramp->c2 * t3 / 6.0f +
                         ramp->c3 * t4 / 24.0f;
    } else {
        ramp->position = ramp->targetPosition;
        ramp->rate = ramp->targetRate;
        ramp->spare = 0.0f;
        ramp->elapsed = ramp->duration;
    }
}

// ---- Triangle ----

int Triangle::Setup(Triangle* tri, const TriangleVertex* vertices, uint32_t vertexCount, uint32_t a,
                    uint32_t b, uint32_t c, uint32_t surface, uint16_t tag) {
    if (a >= vertexCount || b >= vertexCount || c >= vertexCount) return 0;
    const FixVec& pa = vertices[a].position;
    const FixVec& pb = vertices[b].position;
    const FixVec& pc = vertices[c].position;
    const float perUnit = 1.0f / 65536.0f;
    float e1x = static_cast<float>(WrapSub(pb.x, pa.x)) * perUnit;
    float e1y = static_cast<float>(WrapSub(pb.y, pa.y)) * perUnit;
    float e1z = static_cast<float>(WrapSub(pb.z, pa.z)) * perUnit;
    float e2x = static_cast<float>(WrapSub(pc.x, pa.x)) * perUnit;
    float e2y = static_cast<float>(WrapSub(pc.y, pa.y)) * perUnit;
    float e2z = static_cast<float>(WrapSub(pc.z, pa.z)) * perUnit;
    float nx = e1y * e2z - e1z * e2y;
    float ny = e1z * e2x - e1x * e2z;
    float nz = e1x * e2y - e1y * e2x;
    float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length > 0.000001f) {
        float k = 65536.0f / length;
        nx *= k;
        ny *= k;
        nz *= k;
    }
    tri->a = a;
    tri->b = b;
    tri->c = c;
    tri->surface = surface;
    tri->tag = tag;
    tri->word = 0;
    tri->normal = FixVec{RoundToInt32(nx), RoundToInt32(ny), RoundToInt32(nz)};
    return 1;
}

// ---- View tests ----

// Steps 1 and 2 of both tests: near and far limits, then the size cull.
static bool OutsideByDepth(int32_t depth, int32_t radius) {
    if (static_cast<int64_t>(depth) + radius < VIEW_NEAR_LIMIT || depth > VIEW_FAR_LIMIT) return true;
    if (CurrentCamera) {
        int64_t size = (static_cast<int64_t>(radius) * CurrentCamera->sizeCullFactor) >> 16;
        if (size < (depth >> 16)) return true;
    }
    return false;
}

// The four planes through the eye: the first two are tested with the up
// coordinate, the last two with the across coordinate.
static bool OutsideBySides(int32_t across, int32_t up, int32_t depth, int32_t radius) {
    const FrustumPlane* p = CurrentViewFrustum.planes;
    int64_t limit = -static_cast<int64_t>(radius);
    for (int i = 0; i < 2; ++i)
        if (FixProductSum2(p[i].normal.y, up, p[i].normal.z, depth) < limit) return true;
    for (int i = 2; i < 4; ++i)
        if (FixProductSum2(p[i].normal.x, across, p[i].normal.z, depth) < limit) return true;
    return false;
}

int SphereInViewFrustum(const FixVec* centre, int32_t radius) {
    if (OutsideByDepth(centre->z, radius)) return SPHERE_OUTSIDE;
    if (OutsideBySides(centre->x, centre->y, centre->z, radius)) return SPHERE_OUTSIDE;
    return SPHERE_MAYBE_VISIBLE;
}

int SphereInWorldFrustum(const FixVec* offset, int32_t radius) {
    const int32_t(*m)[3] = CurrentViewFrustum.rotation.m;
    int32_t depth = FixProductSum3(m[2][0], offset->x, m[2][1], offset->y, m[2][2], offset->z);
    if (OutsideByDepth(depth, radius)) return SPHERE_OUTSIDE;
    int32_t across = FixProductSum3(m[0][0], offset->x, m[0][1], offset->y, m[0][2], offset->z);
    int32_t up = FixProductSum3(m[1][0], offset->x, m[1][1], offset->y, m[1][2], offset->z);
    if (OutsideBySides(across, up, depth, radius)) return SPHERE_OUTSIDE;
    return SPHERE_MAYBE_VISIBLE;
}
