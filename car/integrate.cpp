// Contact forces and integration: 20 sub-steps per step of spring-damper
// normal forces with anchored friction, explicit Euler integration with air
// drag and gravity, then the rest test and the fold of the step's
// displacement into the fixed-point position.
#include <cmath>

#include "car/physics.h"
#include "car/services.h"
#include "car/vecops.h"

using namespace vecops;

namespace {

constexpr float kDepthRateLimit = 4.0f;    // m/s
constexpr float kFrictionFloor = 0.0001f;  // on the square of the friction limit
constexpr float kRestSpeedSquared = 0.0004f;
constexpr float kRotationThreshold = 1e-5f;

}  // namespace

void TouchingPoints::Gather(const PhysicsObject& body) {
    count = 0;
    all = false;
    for (int k = 0; k < body.pointCount; ++k) {
        if (!body.points[k].contactKind) continue;
        if (count == kCapacity) {
            all = true;
            return;
        }
        index[count++] = k;
    }
}

void PhysicsObject::ComputeContactForces(float h, bool lastSubStep) {
    for (int i = 0; i < pointCount; ++i) ContactForce(points[i], h, lastSubStep);
}

void PhysicsObject::ComputeTouchingContactForces(float h, const TouchingPoints& touching) {
    touching.ForEach(*this, [&](int k) { ContactForce(points[k], h, false); });
}

void PhysicsObject::ContactForce(ContactPoint& pt, float h, bool lastSubStep) {
    pt.sliding = 0;
    if (!pt.contactKind && !lastSubStep) {
        pt.depth = 0.0f;
        pt.force = Vec3f{0.0f, 0.0f, 0.0f};
        pt.compression = 0;
        return;
    }
    Vec3f p = Add(Mul(orientation, pt.local), originOffset);
    float e = pt.contactKind ? Dot(Sub(pt.plane, p), pt.normal) : 0.0f;
    if (!pt.contactKind || !(e > 0.0f)) {
        pt.depth = 0.0f;
        pt.force = Vec3f{0.0f, 0.0f, 0.0f};
        pt.anchor = p;
        pt.compression = 0;
        return;
    }
    PhysicsObject* b = pt.probe.body;
    float k = stiffness, c = damping;
    if (b && (b->dynamic || PhysicsVersion < 15)) {
        if (b->stiffness < k) k = b->stiffness;
        if (b->damping < c) c = b->damping;
    }
    Vec3f s = Add(p, Scale(pt.normal, e));
    Vec3f spring = Scale(Sub(pt.anchor, s), k);
    float previousDepth = pt.depth;
    float rate = (e - previousDepth) / h;
    if (rate > kDepthRateLimit) rate = kDepthRateLimit;
    if (rate < -kDepthRateLimit) rate = -kDepthRateLimit;
    pt.depth = e;
    float fn = c * rate + k * e;
    pt.force = Scale(pt.normal, fn);
    if (!b || !b->dynamic) fixedSurfaceForce = Add(fixedSurfaceForce, pt.force);
    float mu = pt.frictionUsed * friction * fn;
    if (mu * mu < kFrictionFloor) {
        pt.anchor = s;
        spring = Vec3f{0.0f, 0.0f, 0.0f};
    } else {
        float t2 = LengthSquared(spring);
        if (t2 > mu * mu) {
            spring = Scale(spring, mu / std::sqrt(t2));
            pt.anchor = Add(s, Scale(spring, 1.0f / k));
            pt.sliding = 1;
        }
    }
    pt.force = Add(pt.force, spring);
    if (b) PushBody(this, b, Scale(pt.force, h), pt.probe.end, BODY_PUSH_POINT);
    if (e - previousDepth > 0.0f)
        pt.compression = 1;
    else if (pt.compression == 1)
        pt.compression = 2;
}

void PhysicsObject::IntegrateRotation(float h, Vec3f* angularVelocity) {
    originOffset = Add(originOffset, Scale(velocity, h));
#if defined(__SSE2__)
    const __m128 rows[3] = {RowOf(orientation, 0), RowOf(orientation, 1), RowOf(orientation, 2)};
    const __m128 columns[3] = {ColumnOf(orientation, 0), ColumnOf(orientation, 1), ColumnOf(orientation, 2)};
    const __m128 inertia[3] = {ColumnOf(inverseInertia, 0), ColumnOf(inverseInertia, 1),
                               ColumnOf(inverseInertia, 2)};
    const __m128 wl = Combine(columns, Combine(inertia, Combine(rows, Lanes(angularMomentum))));
    Vec3f w = ToVec3(wl);
#else
    Vec3f w = Mul(orientation, Mul(inverseInertia, MulTransposed(orientation, angularMomentum)));
#endif
    if (angularVelocity) *angularVelocity = w;
    Vec3f q = Scale(w, h);
    float angle = std::sqrt(LengthSquared(q));
    if (!(angle > kRotationThreshold)) return;
    Vec3f axis = Scale(q, 1.0f / angle);
    Mat3f turn;
    Mat3f::FromAxisAngle(&turn, &axis, angle);
#if defined(__SSE2__)
    Mat3f next;
    for (int i = 0; i < 3; ++i) {
        const Vec3f r = ToVec3(Combine(rows, RowOf(turn, i)));
        next.m[i][0] = r.x;
        next.m[i][1] = r.y;
        next.m[i][2] = r.z;
    }
    Vec3f before = ToVec3(Combine(columns, Lanes(centreOfMass)));
#else
    Mat3f next = MulMat(turn, orientation);
    Vec3f before = Mul(orientation, centreOfMass);
#endif
    Vec3f after = Mul(next, centreOfMass);
    orientation = next;
    originOffset = Add(originOffset, Sub(before, after));
}

void PhysicsObject::Step(float dt, float gravity) {
    float h = 0.05f * dt;
    fixedSurfaceForce = Vec3f{0.0f, 0.0f, 0.0f};
    Vec3f air = Sub(velocity, WorldWindVelocity());
    Vec3f drag = Scale(air, -std::sqrt(LengthSquared(air)));
    // A body without mass takes no forces: it is held where it is.
    bool integrates = mass > 0.0f;
    TouchingPoints touching;
    touching.Gather(*this);

    for (int i = 0; i < PHYSICS_SUBSTEPS; ++i) {
        float wOld = static_cast<float>(PHYSICS_SUBSTEPS - i) * 0.05f;
        float wNew = static_cast<float>(i) * 0.05f;
        if (awake && integrates) {
            Vec3f w;
            IntegrateRotation(h, &w);
        }
        touching.ForEach(*this, [&](int k) {
            ContactPoint& pt = points[k];
            pt.normal = Add(Scale(pt.normalPrev, wOld), Scale(pt.normalCur, wNew));
            pt.plane = Add(Scale(pt.planePrev, wOld), Scale(pt.planeCur, wNew));
            pt.frictionUsed = pt.frictionPrev * wOld + pt.frictionCur * wNew;
        });
        if (i == 0 || i == PHYSICS_SUBSTEPS - 1)
            ComputeContactForces(h, i == PHYSICS_SUBSTEPS - 1);
        else
            ComputeTouchingContactForces(h, touching);
        if ((awake || touched) && integrates) {
            forceSum = drag;
            torqueSum = Vec3f{0.0f, 0.0f, 0.0f};
            touching.ForEach(*this, [&](int k) {
                const ContactPoint& pt = points[k];
                if (!pt.compression) return;
                forceSum = Add(forceSum, pt.force);
                torqueSum = Add(torqueSum, Cross(Sub(pt.anchor, originOffset), pt.force));
            });
            Vec3f c = Mul(orientation, centreOfMass);
            float g = gravity * mass;
            forceSum.z += g;
            torqueSum = Add(torqueSum, Cross(c, Vec3f{0.0f, 0.0f, g}));
            velocity = Add(velocity, Scale(forceSum, h / mass));
            angularMomentum = Add(angularMomentum, Scale(Sub(torqueSum, Cross(c, forceSum)), h));
        }
    }

    // Rest test. Bodies of layout objects also leave and re-enter the grid;
    // a body without an owner (a figure box) only goes to sleep and wakes.
    bool moving = LengthSquared(velocity) > kRestSpeedSquared;
    // A body slow only for a moment at the top of its flight touches nothing:
    // it goes to rest only while one of its points is in contact.
    bool supported = false;
    for (int k = 0; k < pointCount && !supported; ++k)
        if (points[k].contactKind) supported = true;
    if (awake && !moving && supported) {
        predictedOrientation = orientation;
        awake = 0;
        if (owner) WorldGridInsert(owner);
    } else if (!awake && moving) {
        awake = 1;
        if (owner) {
            if (!RaceStarted() && LayoutHasRoute) ReportObjectHit(&referencePosition, radius);
            if (RaceHotLapTiming()) RaceInvalidateHotLap(2);
            LayoutObjectSetMoved(owner);
            WorldGridRemove(owner);
            WorldAddMovedObject(owner);
        }
    }
    if (!awake) {
        const Vec3f zero{0.0f, 0.0f, 0.0f};
        velocity = angularMomentum = impulse = angularImpulse = zero;
        return;
    }
    PostStep();
}

void PhysicsObject::PostStep() {
    referencePosition = FixAdd(referencePosition, ToFix(originOffset));
    for (int i = 0; i < pointCount; ++i) {
        points[i].anchor = Sub(points[i].anchor, originOffset);
        points[i].planeCur = Sub(points[i].planeCur, originOffset);
    }
}

void ReportObjectHit(const FixVec* position, float radius) {
    if (!GameViewExists()) return;
    int best = -1;
    float bestDistance = 0.0f;
    for (int slot = 0; slot < RACE_PLAYER_SLOTS; ++slot) {
        PhysicsObject* car = RaceSlotCar(slot);
        if (!car) continue;
        float d2 = FixVec::DistanceSquaredMetres(&car->referencePosition, position);
        float reach = radius + car->radius;
        if (!(d2 < reach * reach)) continue;
        if (best < 0 || d2 < bestDistance) {
            best = slot;
            bestDistance = d2;
        }
    }
    if (best < 0 || RaceSlotPlayerKind(best) != PLAYER_LOCAL) return;
    if (RaceSlotCar(best) == GameViewViewedCar()) PlayUISound(3);
    if (MprPlaybackActive()) return;
    const uint8_t message[4] = {'2', RaceSlotPlayerId(best), 2, 0};
    QueueGamePacket(message, 4);
}
