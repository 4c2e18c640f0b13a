#pragma once
// The box bodies of a human figure: one MovableBody per joint instance, kept
// with its siblings in a MovableBodyArray, and the poses of the whole figure
// as arrays of 48-byte BodyState records that can be captured, restored and
// blended.
#include <cstdint>

#include "base/types.h"
#include "car/physics.h"

// The box-shaped body of one joint: a physics object of kind 2 with eight
// contact points. The figure code sets the half sizes, the points, the mass
// properties, stiffness and damping of its own.
class MovableBody : public PhysicsObject {
public:
    MovableBody();
    ~MovableBody() override;
    int GetKind() override;

    float halfSize[3];  // x, y, z half extents of the box
    float jointValue;   // a value of the joint copied by the figure code
};

// One 92-byte limb segment record of the figure code.
struct LimbSegmentRecord {
    uint8_t bytes[92];
};
static_assert(sizeof(LimbSegmentRecord) == 92);

// One body's pose: orientation (16.16, row-major) and position.
struct BodyState {
    FixMat orientation;
    FixVec position;
};
static_assert(sizeof(BodyState) == 48);

struct MovableBodyArray {
    int32_t bodyCount;
    int32_t segmentCount;
    MovableBody* bodies;
    LimbSegmentRecord* segments;
    int32_t spare[2];

    MovableBodyArray();
    ~MovableBodyArray();
    MovableBodyArray(const MovableBodyArray&) = delete;
    MovableBodyArray& operator=(const MovableBodyArray&) = delete;

    // Makes count new bodies and count limb segments (zeroed), after freeing
    // what the array held; false (and an empty array) when a count is
    // negative or the memory cannot be had.
    bool Create(int32_t bodyTotal, int32_t segmentTotal);
    // Destroys every body and segment; all counts and pointers become 0.
    void Free();
    // A new array of bodyCount states filled from the bodies; null when it
    // cannot be allocated or there are no bodies. Free it with FreeStates.
    BodyState* CaptureStates() const;
    void WriteStates(BodyState* out) const;
    void ReadStates(const BodyState* in);
    static void FreeStates(BodyState* states);
};

// Poses every body between states a (f = 0) and b (f = 1), element by
// element (the blended orientation is not made orthonormal again).
void InterpolateBodyStates(MovableBodyArray* array, const BodyState* a, const BodyState* b, float f);
