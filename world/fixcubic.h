#pragma once
// The 16.16 fixed-point cubic used by the path splines, the ground tables,
// the shape meshes and the start grids.
#include <cstdint>

// value(u) = d + (c u >> 16) + (b u2 >> 16) + (a u3 >> 16) with
// u2 = (u u) >> 16 and u3 = (u2 u) >> 16, every product taken in 64 bits,
// u in 16.16 from 0 to 65536.
struct FixCubic {
    int32_t a, b, c, d;

    // The cubic from p0 to p1 with end tangents t0 and t1 in the cubic's own
    // parameter (integer arithmetic, wrapping).
    static void SetHermite(FixCubic* cubic, int32_t p0, int32_t p1, int32_t t0, int32_t t1);
    // The straight line from p0 to p1.
    static void SetLinear(FixCubic* cubic, int32_t p0, int32_t p1);
    int32_t Value(int32_t u) const;
    // The derivative 3 a u^2 + 2 b u + c (64-bit products, each >> 16).
    int32_t Slope(int32_t u) const;
};
static_assert(sizeof(FixCubic) == 16);
