#pragma once
// The small value records that every subsystem shares: 16.16 fixed-point
// vectors, matrices and placements, float vectors and matrices, and colours.
// The operations on them live in base/fixmath.h, base/floatmath.h and
// base/colour.h.
#include <cstdint>

// Three 16.16 values. Positions: 65536 = 1 m; directions: 65536 = 1.0.
struct FixVec {
    int32_t x, y, z;
};

// Row-major 3 x 3 matrix in 16.16, acting on column vectors.
struct FixMat {
    int32_t m[3][3];
};

// A placement: rotation then translation (maps p to M.p + t).
struct FixTransform {
    FixMat m;
    FixVec t;
};

struct Vec3f {
    float x, y, z;
};

struct Vec2f {
    float x, y;
};

// Row-major 3 x 3 float matrix acting on column vectors.
struct Mat3f {
    float m[3][3];
};

// Red, green, blue and a flags byte (bit 0: a material colour that is not lit).
struct Colour {
    uint8_t r, g, b, flags;
};

static_assert(sizeof(FixVec) == 12);
static_assert(sizeof(FixMat) == 36);
static_assert(sizeof(FixTransform) == 48);
static_assert(sizeof(Vec3f) == 12);
static_assert(sizeof(Mat3f) == 36);
static_assert(sizeof(Colour) == 4);
