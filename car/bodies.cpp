// The box bodies of human figures and the capture, restore and blend of their
// poses.
#include "car/bodies.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/fixmath.h"
#include "base/floatmath.h"

MovableBody::MovableBody() : halfSize{0.0f, 0.0f, 0.0f}, jointValue(0.0f) {
    ClearArrays();
    Init(1, 1, nullptr);
    stiffness = 18000.0f;
    friction = 0.5f;
    damping = 250.0f;
    CreatePoints(nullptr, 8);
}

MovableBody::~MovableBody() { FreeArrays(); }

int MovableBody::GetKind() { return 2; }

MovableBodyArray::MovableBodyArray()
    : bodyCount(0), segmentCount(0), bodies(nullptr), segments(nullptr), spare{0, 0} {}

MovableBodyArray::~MovableBodyArray() { Free(); }

bool MovableBodyArray::Create(int32_t bodyTotal, int32_t segmentTotal) {
    Free();
    if (bodyTotal < 0 || segmentTotal < 0) return false;
    if (bodyTotal > 0) {
        bodies = new (std::nothrow) MovableBody[bodyTotal];
        if (!bodies) return false;
        bodyCount = bodyTotal;
    }
    if (segmentTotal > 0) {
        segments = new (std::nothrow) LimbSegmentRecord[segmentTotal];
        if (!segments) {
            Free();
            return false;
        }
        std::memset(segments, 0, sizeof(LimbSegmentRecord) * static_cast<size_t>(segmentTotal));
        segmentCount = segmentTotal;
    }
    return true;
}

void MovableBodyArray::Free() {
    delete[] bodies;
    delete[] segments;
    bodies = nullptr;
    segments = nullptr;
    bodyCount = 0;
    segmentCount = 0;
}

BodyState* MovableBodyArray::CaptureStates() const {
    if (bodyCount <= 0) return nullptr;
    BodyState* states = new (std::nothrow) BodyState[bodyCount];
    if (!states) return nullptr;
    WriteStates(states);
    return states;
}

void MovableBodyArray::FreeStates(BodyState* states) { delete[] states; }

void MovableBodyArray::WriteStates(BodyState* out) const {
    for (int i = 0; i < bodyCount; ++i) {
        Mat3f::ToFixed(&bodies[i].orientation, &out[i].orientation);
        out[i].position = bodies[i].referencePosition;
    }
}

void MovableBodyArray::ReadStates(const BodyState* in) {
    for (int i = 0; i < bodyCount; ++i) {
        Mat3f::FromFixed(&bodies[i].orientation, &in[i].orientation);
        bodies[i].referencePosition = in[i].position;
    }
}

void InterpolateBodyStates(MovableBodyArray* array, const BodyState* a, const BodyState* b, float f) {
    for (int i = 0; i < array->bodyCount; ++i) {
        MovableBody& body = array->bodies[i];
        Mat3f ma, mb;
        Mat3f::FromFixed(&ma, &a[i].orientation);
        Mat3f::FromFixed(&mb, &b[i].orientation);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) body.orientation.m[r][c] = ma.m[r][c] + (mb.m[r][c] - ma.m[r][c]) * f;
        const int32_t pa[3] = {a[i].position.x, a[i].position.y, a[i].position.z};
        const int32_t pb[3] = {b[i].position.x, b[i].position.y, b[i].position.z};
        int32_t out[3];
        for (int k = 0; k < 3; ++k) {
            // Worked in double: a single float cannot hold a 16.16 position
            // beyond 256 m exactly, and f = 0 must give back the first pose.
            int32_t diff = WrapSub(pb[k], pa[k]);
            double v = std::nearbyint(static_cast<double>(pa[k]) + static_cast<double>(diff) * f);
            if (v > 2147483647.0) v = 2147483647.0;
            if (v < -2147483648.0) v = -2147483648.0;
            out[k] = static_cast<int32_t>(v);
        }
        body.referencePosition = FixVec{out[0], out[1], out[2]};
    }
}
