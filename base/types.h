#pragma once
// The small value records that every subsystem shares: 16.16 fixed-point
// vectors, matrices and placements, float vectors and matrices, and colours.
//
// The records carry their operations as static functions that take the
// records by pointer (FixMat::Multiply(&a, &b, &out)), so they stay plain
// data. The fixed-point operations are defined in base/fixmath.cpp, the float
// ones in base/floatmath.cpp, their file reading and writing in
// base/fixio.cpp. Include base/fixmath.h or base/floatmath.h for the tables,
// constants and free functions that go with them.
#include <cstdint>

struct DataFile;

// Three 16.16 values. Positions: 65536 = 1 m; directions: 65536 = 1.0.
struct FixVec {
    int32_t x, y, z;

    // Scales v to length 65536. Returns 1, or 0 (v unchanged) when its
    // rounded length is 0.
    static int Normalise(FixVec* v);
    // dst = src scaled to length 65536, or (0, 0, 65536) when the rounded
    // length of src is below 256.
    static void NormaliseTo(const FixVec* src, FixVec* dst);
    // dst = a x b scaled to length 65536, or zero when a x b is (nearly) zero.
    static void UnitCross(const FixVec* a, const FixVec* b, FixVec* dst);
    // Distances between two 16.16 positions in metres.
    static float DistanceSquaredMetres(const FixVec* a, const FixVec* b);
    static float DistanceMetres(const FixVec* a, const FixVec* b);
    static float DistanceMetres2D(const FixVec* a, const FixVec* b);
    // *radiusSquared = the squared length of v in square metres when that
    // is strictly larger.
    static void GrowRadiusSquared(float* radiusSquared, const FixVec* v);
    // x, y, z as three 32-bit integers (a short file reads as zeros).
    static void Read(FixVec* v, DataFile* file);
    static void Write(const FixVec* v, DataFile* file);
};

// Row-major 3 x 3 matrix in 16.16, acting on column vectors.
struct FixMat {
    int32_t m[3][3];

    static void Set(FixMat* mat, int32_t m00, int32_t m01, int32_t m02, int32_t m10, int32_t m11, int32_t m12,
                    int32_t m20, int32_t m21, int32_t m22);
    static void FromColumns(FixMat* mat, const FixVec* c0, const FixVec* c1, const FixVec* c2);
    static void SetScale(FixMat* mat, int32_t s);
    // dst = a.b
    static void Multiply(const FixMat* a, const FixMat* b, FixMat* dst);
    // dst = mat.v
    static void TransformVector(const FixMat* mat, const FixVec* v, FixVec* dst);
    // dst = transpose(mat).v, the inverse rotation of an orthonormal mat.
    static void TransformVectorTransposed(const FixMat* mat, const FixVec* v, FixVec* dst);
    // Rotations by 16-bit angles (65536 = one turn; higher bits ignored).
    static void RotationX(FixMat* mat, uint32_t a);
    static void RotationY(FixMat* mat, uint32_t a);
    static void RotationZ(FixMat* mat, uint32_t a);
    // RotationX(a).RotationY(b)
    static void RotationXY(FixMat* mat, uint32_t a, uint32_t b);
    // RotationZ(a).RotationX(b)
    static void RotationZX(FixMat* mat, uint32_t a, uint32_t b);
    // RotationZ(heading).RotationXY(pitch, roll)
    static void RotationZXY(FixMat* mat, uint32_t heading, uint32_t pitch, uint32_t roll);
    // Nine 32-bit integers in row order (a short file reads as zeros).
    static void Read(FixMat* mat, DataFile* file);
};

// A placement: rotation then translation (maps p to M.p + t).
struct FixTransform {
    FixMat m;
    FixVec t;

    static void Set(FixTransform* tr, const FixMat* m, const FixVec* t);
    // The transform that applies b first, then a.
    static void Compose(const FixTransform* a, const FixTransform* b, FixTransform* dst);
    // dst = M.p + t
    static void Apply(const FixTransform* tr, const FixVec* p, FixVec* dst);
    // dst = transpose(M).(p - t)
    static void ApplyInverse(const FixTransform* tr, const FixVec* p, FixVec* dst);
    // The matrix, then the translation.
    static void Read(FixTransform* tr, DataFile* file);
};

struct Vec3f {
    float x, y, z;

    // Scales v to unit length and returns 1; returns 0 (v unchanged) when its
    // squared length is below 1e-12.
    static int Normalise(Vec3f* v);
    static void SetScaled(Vec3f* dst, const Vec3f* v, float s);
    // Three little-endian floats as one 12-byte block. Returns 1 when all
    // 12 bytes came, else 0.
    static int Read(Vec3f* v, DataFile* file);
};

struct Vec2f {
    float x, y;

    static float Length(const Vec2f* v);
    static float LengthSquared(const Vec2f* v);
    // Divides v by its length and returns the old length; v must not be zero.
    static float Normalise(Vec2f* v);
};

// Row-major 3 x 3 float matrix acting on column vectors.
struct Mat3f {
    float m[3][3];

    // RotZ(a).RotX(b).RotY(c) in radians: heading, pitch, roll.
    static void FromEuler(Mat3f* mat, float a, float b, float c);
    // Rotation by angle (radians) about a unit axis.
    static void FromAxisAngle(Mat3f* mat, const Vec3f* axis, float angle);
    static void FromFixed(Mat3f* mat, const FixMat* src);
    static void ToFixed(const Mat3f* mat, FixMat* dst);
    // dst = origin + round(mat.v x 65536): a float offset in a body's frame
    // placed into 16.16 world coordinates.
    static void TransformToFixed(const Mat3f* mat, const Vec3f* v, const FixVec* origin, FixVec* dst);
    // out = mat.v, each row's three products summed from left to right; out
    // may be v.
    static void Transform(const Mat3f* mat, const Vec3f* v, Vec3f* out);
    // Nine little-endian floats in row order as one 36-byte block.
    static void Write(const Mat3f* mat, DataFile* file);
};

// Red, green, blue and a flags byte (bit 0: a material colour that is not lit).
struct Colour {
    uint8_t r, g, b, flags;
};

static_assert(sizeof(FixVec) == 12);
static_assert(sizeof(FixMat) == 36);
static_assert(sizeof(FixTransform) == 48);
static_assert(sizeof(Vec3f) == 12);
static_assert(sizeof(Vec2f) == 8);
static_assert(sizeof(Mat3f) == 36);
static_assert(sizeof(Colour) == 4);
