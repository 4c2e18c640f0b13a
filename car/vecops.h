#pragma once
// Small float vector and matrix helpers shared by the physics files of the
// car folder. Each operation is written out element by element in a fixed
// order, so results do not depend on how the compiler groups them.
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "base/fixmath.h"
#include "base/floatmath.h"
#include "base/types.h"

namespace vecops {

constexpr float kFixToMetres = 1.0f / 65536.0f;

inline Vec3f V(float x, float y, float z) { return Vec3f{x, y, z}; }
inline Vec3f Add(const Vec3f& a, const Vec3f& b) { return Vec3f{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3f Sub(const Vec3f& a, const Vec3f& b) { return Vec3f{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3f Scale(const Vec3f& a, float s) { return Vec3f{a.x * s, a.y * s, a.z * s}; }
inline float Dot(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3f Cross(const Vec3f& a, const Vec3f& b) {
    return Vec3f{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float LengthSquared(const Vec3f& a) { return Dot(a, a); }

// m.v, in the order of Mat3f::Transform (written out here so that the
// step's many products are inlined; the result is the same bit for bit).
inline Vec3f Mul(const Mat3f& m, const Vec3f& v) {
    return Vec3f{m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z,
                 m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
                 m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}
// transpose(m).v
inline Vec3f MulTransposed(const Mat3f& m, const Vec3f& v) {
    return Vec3f{m.m[0][0] * v.x + m.m[1][0] * v.y + m.m[2][0] * v.z,
                 m.m[0][1] * v.x + m.m[1][1] * v.y + m.m[2][1] * v.z,
                 m.m[0][2] * v.x + m.m[1][2] * v.y + m.m[2][2] * v.z};
}
// a.b
inline Mat3f MulMat(const Mat3f& a, const Mat3f& b) {
    Mat3f out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return out;
}
inline Vec3f Column(const Mat3f& m, int j) { return Vec3f{m.m[0][j], m.m[1][j], m.m[2][j]}; }

#if defined(__SSE2__)
// The products above in four-float registers (the fourth lane unused): each
// lane takes the operations of the written-out forms in their order, so the
// bits are the same. A matrix is held by its rows or by its columns.
inline __m128 RowOf(const Mat3f& m, int i) { return _mm_set_ps(0.0f, m.m[i][2], m.m[i][1], m.m[i][0]); }
inline __m128 ColumnOf(const Mat3f& m, int j) { return _mm_set_ps(0.0f, m.m[2][j], m.m[1][j], m.m[0][j]); }
inline __m128 Lanes(const Vec3f& v) { return _mm_set_ps(0.0f, v.z, v.y, v.x); }
inline Vec3f ToVec3(__m128 r) {
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, r);
    return Vec3f{lanes[0], lanes[1], lanes[2]};
}
// c[0] x + c[1] y + c[2] z: with the columns of m it is Mul(m, (x, y, z)),
// with its rows MulTransposed(m, (x, y, z)), and the rows of a product a.b
// are the rows of b combined by the rows of a.
inline __m128 Combine(const __m128 c[3], __m128 xyz) {
    const __m128 x = _mm_shuffle_ps(xyz, xyz, 0x00);
    const __m128 y = _mm_shuffle_ps(xyz, xyz, 0x55);
    const __m128 z = _mm_shuffle_ps(xyz, xyz, 0xaa);
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c[0], x), _mm_mul_ps(c[1], y)), _mm_mul_ps(c[2], z));
}
#endif

// 16.16 difference b - a in metres (wrapping subtraction first).
inline Vec3f FixDeltaMetres(const FixVec& a, const FixVec& b) {
    return Vec3f{static_cast<float>(WrapSub(b.x, a.x)) * kFixToMetres,
                 static_cast<float>(WrapSub(b.y, a.y)) * kFixToMetres,
                 static_cast<float>(WrapSub(b.z, a.z)) * kFixToMetres};
}
// round(65536 x v) per component.
inline FixVec ToFix(const Vec3f& v) {
    return FixVec{RoundToInt32(v.x * 65536.0f), RoundToInt32(v.y * 65536.0f), RoundToInt32(v.z * 65536.0f)};
}
inline FixVec FixAdd(const FixVec& a, const FixVec& b) {
    return FixVec{WrapAdd(a.x, b.x), WrapAdd(a.y, b.y), WrapAdd(a.z, b.z)};
}
inline FixVec FixSub(const FixVec& a, const FixVec& b) {
    return FixVec{WrapSub(a.x, b.x), WrapSub(a.y, b.y), WrapSub(a.z, b.z)};
}
// The product rule over three pairs: (a . b) >> 16 with one shift after the sum.
inline int32_t FixDot(const FixVec& a, const FixVec& b) {
    return FixProductSum3(a.x, b.x, a.y, b.y, a.z, b.z);
}

}  // namespace vecops
