#pragma once
// Float maths: the operations of Vec3f, Vec2f and Mat3f (declared with the
// records in base/types.h), the CubicRamp smoother, the collision triangle's
// plane set-up and the sphere tests against the current view.
#include <cstdint>

#include "base/fixmath.h"
#include "base/types.h"

// Moves one value from its position and rate to a target position and rate
// over a duration, its rate following a cubic in time so that it arrives
// with the target rate and no jolt. Times are in the caller's unit (seconds
// everywhere in the program). Owned by value inside its user's record.
struct CubicRamp {
    float position;
    float targetPosition;
    float targetRate;
    float rate;
    float spare;
    float elapsed;
    float duration;
    float startPosition;
    float startRate;
    float c1, c2, c3;

    // Every field 0 except the target rate, which keeps its value.
    static void Clear(CubicRamp* ramp);
    // At rest on its target: position p, rate r.
    static void Set(CubicRamp* ramp, float p, float r);
    // Starts a move from the current position and rate to position p and
    // rate r over duration t. A duration of 0 or less completes at the next
    // Advance.
    static void Plan(CubicRamp* ramp, float p, float r, float t);
    // Advances the elapsed time by dt and updates position and rate; at the
    // end of the move both are set to their targets.
    static void Advance(CubicRamp* ramp, float dt);
};
static_assert(sizeof(CubicRamp) == 48);

// A corner of a collision triangle: one 32-bit field and its 16.16 position.
struct TriangleVertex {
    int32_t field;
    FixVec position;
};
static_assert(sizeof(TriangleVertex) == 16);

// One collision triangle. The surface and corners are indices into the
// owner's tables.
struct Triangle {
    FixVec normal;      // unit plane normal, 65536 = 1.0
    int32_t values[3];  // filled by the owner
    uint16_t tag;
    uint16_t word;
    uint32_t surface;
    uint32_t a, b, c;  // corners in the owner's vertex table

    // Stores the corners, surface and tag, clears the word and computes the
    // plane normal (b - a) x (c - a) from vertices[a], [b], [c]; corners in
    // line give the normal (0, 0, 0). Returns 1, or 0 and changes nothing
    // when a corner index is not below vertexCount.
    static int Setup(Triangle* tri, const TriangleVertex* vertices, uint32_t vertexCount, uint32_t a,
                     uint32_t b, uint32_t c, uint32_t surface, uint16_t tag);
};
static_assert(sizeof(Triangle) == 44);

// The depths between which the view tests keep spheres (16.16): 0.25 m and
// 8192 m.
constexpr int32_t VIEW_NEAR_LIMIT = 16384;
constexpr int32_t VIEW_FAR_LIMIT = 536870912;

// The two answers of the view tests.
constexpr int SPHERE_OUTSIDE = 256;
constexpr int SPHERE_MAYBE_VISIBLE = 15;

// Tests a sphere against the current view (CurrentViewFrustum, and the size
// cull factor of CurrentCamera; with no camera the size test is skipped).
// centre is in view axes (x across, y up, z depth), radius in 16.16.
// Returns SPHERE_OUTSIDE when the sphere is certainly outside the view,
// else SPHERE_MAYBE_VISIBLE.
int SphereInViewFrustum(const FixVec* centre, int32_t radius);
// The same for a centre given as an offset from the camera position in
// world axes, turned into view axes by the view rotation.
int SphereInWorldFrustum(const FixVec* offset, int32_t radius);
