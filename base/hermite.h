#pragma once
// The float cubic used by interface animation, the tyre curves and paths.

// value(u) = ((a u + b) u + c) u + d for u from 0 to 1.
struct HermiteSegment {
    float a, b, c, d;

    // The cubic from value p0 to value p1 with end tangents t0 and t1 (in the
    // cubic's own parameter).
    static void Set(HermiteSegment* s, float p0, float p1, float t0, float t1) {
        s->a = 2.0f * p0 - 2.0f * p1 + t0 + t1;
        s->b = 3.0f * p1 - 3.0f * p0 - 2.0f * t0 - t1;
        s->c = t0;
        s->d = p0;
    }
    float Value(float u) const { return ((a * u + b) * u + c) * u + d; }
};
static_assert(sizeof(HermiteSegment) == 16);
