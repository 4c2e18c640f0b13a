// Contact detection: the pre-step that predicts the end-of-step pose and
// places one probe per contact point, the hull and flat-ground tests, the
// posts, and the contact step of one body over the world and other bodies.
#include <cmath>
#include <cstring>

#include "car/impacts.h"
#include "car/physics.h"
#include "car/services.h"
#include "car/vecops.h"

using namespace vecops;

namespace {

// Posts are held in 16.16 units of 0.01 m.
constexpr int32_t kPostUnit = 655;

struct Post {
    WorldObject* object;
    int32_t top;
};

// 64-bit product-rule helpers for the integer hull test.
inline int64_t Dot64(const FixVec& a, const FixVec& b) {
    return static_cast<int64_t>(a.x) * b.x + static_cast<int64_t>(a.y) * b.y +
           static_cast<int64_t>(a.z) * b.z;
}

}  // namespace

void PhysicsObject::PreStep(float dt) {
    if (!awake && !touched) {
        for (int i = 0; i < pointCount; ++i) {
            points[i].probe.material = nullptr;
            points[i].probe.body = nullptr;
        }
        return;
    }
    touched = 0;

    // Posts: vertical cylinders of the layout up to their top height.
    if (WorldExists() && awake) {
        Post posts[MAX_POSTS];
        int postCount = 0;
        int32_t r = RoundToInt32(radius * 65536.0f);
        int x0, x1, y0, y1;
        const FixVec& ref = referencePosition;
        if (WorldGridCellRange(&x0, &x1, &y0, &y1, ref.x, ref.y, r)) {
            for (int row = y0; row <= y1; ++row)
                for (int col = x0; col <= x1; ++col) {
                    int n = WorldStaticCellCount(1, row, col);
                    for (int i = 0; i < n; ++i) {
                        WorldObject* o = WorldStaticCellObject(1, row, col, i);
                        if (!o) continue;
                        FixVec op = WorldObjectPosition(o);
                        int32_t h = WorldObjectCellRadius(o) * kPostUnit;
                        if (!(op.x - h < ref.x + r && ref.x - r < op.x + h && op.y - h < ref.y + r &&
                              ref.y - r < op.y + h))
                            continue;
                        int32_t top = WorldObjectTopHeight(o);
                        if (!(ref.z - r < top + h)) continue;
                        bool taken = false;
                        for (int k = 0; k < postCount; ++k)
                            if (posts[k].object == o) taken = true;
                        if (taken || postCount >= MAX_POSTS) continue;
                        posts[postCount++] = Post{o, top};
                    }
                }
        }
        for (int k = 0; k < postCount; ++k) {
            WorldObject* o = posts[k].object;
            FixVec op = WorldObjectPosition(o);
            float ro = static_cast<float>(WorldObjectCellRadius(o)) * 0.01f;
            float big = ro + radius;
            FixVec c = FixAdd(referencePosition, ToFix(Mul(orientation, centreOfMass)));
            float dz = 0.0f;
            if (c.z > posts[k].top) dz = static_cast<float>(WrapSub(c.z, posts[k].top)) * kFixToMetres;
            Vec3f d{static_cast<float>(WrapSub(c.x, op.x)) * kFixToMetres,
                    static_cast<float>(WrapSub(c.y, op.y)) * kFixToMetres, dz};
            float d2 = LengthSquared(d);
            if (!(d2 > 0.0001f)) continue;
            float dist = std::sqrt(d2);
            Vec3f n = Scale(d, 1.0f / dist);
            RayHit probe;
            std::memset(static_cast<void*>(&probe), 0, sizeof probe);
            probe.end = c;
            probe.ray = ToFix(Scale(n, big));
            ProbeFaces(&probe.end, &probe.ray, &probe);
            if (!probe.parameter) continue;
            float cosine = Dot(probe.normal, n);
            if (!(cosine < 0.0f)) continue;
            cosine = -cosine;
            if (cosine < 0.5f) cosine = 0.5f;
            float e = static_cast<float>(probe.parameter) * kFixToMetres * big - dist + ro / cosine;
            if (!(e > 0.0f)) continue;
            float fi = e * stiffness * dt;
            float fv = Dot(n, velocity) * damping * dt;
            Vec3f j = Add(Scale(n, fv), Scale(probe.normal, fi));
            impulse = Sub(impulse, j);
            Vec3f arm = FixDeltaMetres(referencePosition, probe.hitPoint);
            angularImpulse = Add(angularImpulse, Cross(j, arm));
        }
    }

    // The impulses received from other bodies and posts.
    if (mass > 0.0f) velocity = Add(velocity, Scale(impulse, 1.0f / mass));
    Vec3f c = Mul(orientation, centreOfMass);
    angularMomentum = Add(angularMomentum, Add(angularImpulse, Cross(impulse, c)));
    impulse = Vec3f{0.0f, 0.0f, 0.0f};
    angularImpulse = Vec3f{0.0f, 0.0f, 0.0f};

    // The pose at the end of the step.
    predictedPosition = FixAdd(referencePosition, ToFix(Scale(velocity, dt)));
    Vec3f w = Mul(orientation, Mul(inverseInertia, MulTransposed(orientation, angularMomentum)));
    Vec3f q = Scale(w, dt);
    float angle = std::sqrt(LengthSquared(q));
    if (!(angle > 1e-5f)) {
        predictedOrientation = orientation;
    } else {
        Vec3f axis = Scale(q, 1.0f / angle);
        Mat3f turn;
        Mat3f::FromAxisAngle(&turn, &axis, angle);
        predictedOrientation = MulMat(turn, orientation);
        Vec3f before = Mul(orientation, centreOfMass);
        Vec3f after = Mul(predictedOrientation, centreOfMass);
        predictedPosition = FixAdd(predictedPosition, ToFix(Sub(before, after)));
    }
    originOffset = Vec3f{0.0f, 0.0f, 0.0f};

    FixVec comOffset = ToFix(Mul(predictedOrientation, centreOfMass));
    for (int i = 0; i < pointCount; ++i) {
        RayHit& probe = points[i].probe;
        FixVec wpos = ToFix(Mul(predictedOrientation, points[i].local));
        std::memset(static_cast<void*>(&probe), 0, sizeof probe);
        probe.end = FixAdd(predictedPosition, wpos);
        probe.ray = FixSub(wpos, comOffset);
    }
    for (int f = 0; f < faceCount; ++f)
        faces[f].worldNormal = Mul(predictedOrientation, faces[f].localNormal);
}

void PhysicsObject::ProbeFaces(const FixVec* end, const FixVec* ray, RayHit* probe) {
    const FixVec& p = *end;
    const FixVec& d = *ray;
    for (int f = 0; f < faceCount; ++f) {
        const PhysicsFace& face = faces[f];
        FixVec n = ToFix(face.worldNormal);
        int32_t dn = FixDot(d, n);
        if (!(dn < -64)) continue;
        const FixVec& v0 = points[face.corner[0]].probe.end;
        int32_t pv = FixDot(FixSub(p, v0), n);
        if (!(pv < 0 && dn < pv)) continue;
        int32_t t = static_cast<int32_t>((static_cast<int64_t>(pv) * 65536) / dn);
        if (!(t > probe->parameter)) continue;
        FixVec hit{WrapSub(p.x, static_cast<int32_t>((static_cast<int64_t>(d.x) * t) >> 16)),
                   WrapSub(p.y, static_cast<int32_t>((static_cast<int64_t>(d.y) * t) >> 16)),
                   WrapSub(p.z, static_cast<int32_t>((static_cast<int64_t>(d.z) * t) >> 16))};
        bool inside = true;
        for (int e = 0; e < 3 && inside; ++e) {
            const FixVec& va = points[face.corner[e]].probe.end;
            const FixVec& vb = points[face.corner[(e + 1) % 3]].probe.end;
            FixVec edge = FixSub(vb, va);
            FixVec rel = FixSub(hit, va);
            FixVec cross{
                static_cast<int32_t>(
                    (static_cast<int64_t>(edge.y) * rel.z - static_cast<int64_t>(edge.z) * rel.y) >> 16),
                static_cast<int32_t>(
                    (static_cast<int64_t>(edge.z) * rel.x - static_cast<int64_t>(edge.x) * rel.z) >> 16),
                static_cast<int32_t>(
                    (static_cast<int64_t>(edge.x) * rel.y - static_cast<int64_t>(edge.y) * rel.x) >> 16)};
            if (!((Dot64(cross, n) >> 16) > 0)) inside = false;
        }
        if (!inside) continue;
        probe->normal = (surfaceFlags & 2) ? Column(orientation, 2) : face.worldNormal;
        probe->hitPoint = hit;
        probe->material = nullptr;
        probe->body = this;
        probe->parameter = t;
    }
}

void ProbeFlatGround(RayHit* probe) {
    const FixVec& p = probe->end;
    const FixVec& d = probe->ray;
    if (!(d.z < -64 && p.z < 0 && p.z > d.z)) return;
    int32_t t = static_cast<int32_t>((static_cast<int64_t>(p.z) * 65536) / d.z);
    if (!(t > probe->parameter)) return;
    probe->normal = Vec3f{0.0f, 0.0f, 1.0f};
    probe->hitPoint = FixVec{p.x, p.y, 0};
    probe->material = nullptr;
    probe->body = nullptr;
    probe->parameter = t;
}

// ---- slots 2 to 7 ------------------------------------------------------------

namespace {

uint8_t Selector(const PhysicsObject& body, const ContactPoint& point, uint8_t upper, uint8_t positiveY,
                 uint8_t other) {
    if (point.local.z > body.centreOfMass.z) return upper;
    if (point.local.y > 0.0f) return positiveY;
    return other;
}

}  // namespace

void PhysicsObject::CastPointsAtObjectLegacy(WorldObject* object, uint8_t upper, uint8_t positiveY,
                                             uint8_t other) {
    for (int i = 0; i < pointCount; ++i) {
        RayHit& probe = points[i].probe;
        if (Selector(*this, points[i], upper, positiveY, other))
            WorldObjectRayCastLegacy(object, &probe.end, &probe.ray, &probe, 0, 0, 0);
    }
}

void PhysicsObject::CastPointsAtObject(WorldObject* object, uint8_t upper, uint8_t positiveY, uint8_t other) {
    for (int i = 0; i < pointCount; ++i) {
        RayHit& probe = points[i].probe;
        if (Selector(*this, points[i], upper, positiveY, other))
            WorldObjectRayCast(object, &probe.end, &probe.ray, &probe, 0, 0, 0);
    }
}

void PhysicsObject::TestPointsFacing(PhysicsObject* other, const FixVec* direction) {
    for (int i = 0; i < pointCount; ++i) {
        RayHit& probe = points[i].probe;
        if (FixDot(probe.ray, *direction) > 0) other->ProbeFaces(&probe.end, &probe.ray, &probe);
    }
}

void PhysicsObject::TestAllPoints(PhysicsObject* other) {
    for (int i = 0; i < pointCount; ++i) {
        RayHit& probe = points[i].probe;
        other->ProbeFaces(&probe.end, &probe.ray, &probe);
    }
}

void PhysicsObject::TestFlatGround() {
    for (int i = 0; i < pointCount; ++i) ProbeFlatGround(&points[i].probe);
}

void PhysicsObject::UpdateContactPoints() {
    for (int i = 0; i < pointCount; ++i) {
        ContactPoint& pt = points[i];
        RayHit& probe = pt.probe;
        if (!(probe.parameter > 0)) {
            pt.contactKind = 0;
            continue;
        }
        if (pt.compression) {
            pt.planePrev = pt.planeCur;
            pt.normalPrev = pt.normalCur;
        }
        pt.planeCur = FixDeltaMetres(referencePosition, probe.hitPoint);
        pt.normalCur = probe.normal;
        if (!pt.compression) {
            pt.planePrev = pt.planeCur;
            pt.normalPrev = pt.normalCur;
        }
        pt.frictionPrev = pt.frictionCur;
        pt.frictionCur = 1.0f;
        PhysicsObject* b = probe.body;
        if (b && (awake || b->awake)) {
            if (dynamic) touched = 1;
            if (b->dynamic) b->touched = 1;
            if ((IsLocallySimulated() || b->IsLocallySimulated()) && CanReportImpact() &&
                b->CanReportImpact())
                AddImpact(this, b, &probe.normal);
            pt.contactKind = static_cast<uint8_t>(1 + (b->surfaceFlags & 1));
        } else {
            const uint8_t* material = reinterpret_cast<const uint8_t*>(probe.material);
            pt.contactKind = static_cast<uint8_t>(material ? 1 + (material[0] & 1) : 1);
        }
    }
}

// ---- the contact step ----------------------------------------------------------

void PhysicsObject::Collide(float dt, int32_t gather) {
    if (!collidable) return;
    WorldCasts casts;
    CastAtWorld(&casts);
    CollideWithBodies(gather, casts);
}

void PhysicsObject::CastAtWorld(WorldCasts* casts) {
    casts->flatGround = false;
    casts->count = 0;
    if (!collidable) return;
    if (!WorldExists()) {
        casts->flatGround = true;
        TestFlatGround();
        return;
    }

    WorldObject* candidates[MAX_CANDIDATE_OBJECTS];
    int candidateCount = 0;
    auto addCandidate = [&](WorldObject* o) {
        for (int k = 0; k < candidateCount; ++k)
            if (candidates[k] == o) return;
        if (candidateCount < MAX_CANDIDATE_OBJECTS) candidates[candidateCount++] = o;
    };
    const FixVec& pp = predictedPosition;
    int32_t r = RoundToInt32(radius * 65536.0f);
    auto overlaps = [&](WorldObject* o) {
        int32_t xMin, xMax, yMin, yMax;
        WorldObjectBounds(o, &xMin, &xMax, &yMin, &yMax);
        return xMin < pp.x + r && pp.x - r < xMax && yMin < pp.y + r && pp.y - r < yMax;
    };
    int x0, x1, y0, y1;
    if (WorldGridCellRange(&x0, &x1, &y0, &y1, pp.x, pp.y, r)) {
        for (int row = y0; row <= y1; ++row)
            for (int col = x0; col <= x1; ++col) {
                int n = WorldStaticCellCount(0, row, col);
                for (int i = 0; i < n; ++i) {
                    WorldObject* o = WorldStaticCellObject(0, row, col, i);
                    if (o && overlaps(o)) addCandidate(o);
                }
                if (PhysicsVersion >= 18) {
                    int m = WorldGridCellCount(row, col);
                    for (int i = 0; i < m; ++i) {
                        LayoutObject* lo = WorldGridCellObject(row, col, i);
                        if (!lo) continue;
                        PhysicsObject* body = LayoutObjectBody(lo);
                        WorldObject* o = LayoutObjectAsWorldObject(lo);
                        if (!body || body->dynamic || !o) continue;
                        if (overlaps(o) && MayTouch(body)) addCandidate(o);
                    }
                }
            }
    }

    if (candidateCount == 0) {
        TestFlatGround();
        return;
    }
    for (int k = 0; k < candidateCount; ++k) {
        WorldObject* o = candidates[k];
        if (!WorldObjectQueryPoint(o, pp.x, pp.y, r)) continue;
        if (PhysicsVersion < 15)
            CastPointsAtObjectLegacy(o, 1, 1, 1);
        else
            CastPointsAtObject(o, 1, 1, 1);
        casts->objects[casts->count++] = o;
    }
}

void PhysicsObject::CollideWithBodies(int32_t gather, const WorldCasts& casts) {
    if (!collidable) return;
    if (casts.flatGround) {
        UpdateContactPoints();
        return;
    }
    if (gather && CollidingCar) {
        CarClearShadowLists(CollidingCar);
        for (int k = 0; k < casts.count; ++k) CarAddShadowObject(CollidingCar, casts.objects[k]);
    }

    if (ActivePhysicsList && SteppingRemoteCar == 0) {
        PhysicsObjectList* list = ActivePhysicsList;
        int count = list->count;
        if (count > PHYSICS_LIST_CAPACITY) count = PHYSICS_LIST_CAPACITY;
        for (int i = 0; i < count; ++i) {
            PhysicsObject* b = list->entries[i];
            if (!b || b == this || !b->collidable || !(awake || b->awake)) continue;
            Vec3f d = FixDeltaMetres(predictedPosition, b->predictedPosition);
            float reach = radius + b->radius;
            if (!(LengthSquared(d) < reach * reach)) continue;
            if (!PointsInside(b) || !b->PointsInside(this)) continue;
            if (PhysicsVersion < 17) {
                FixVec dir = FixSub(b->predictedPosition, predictedPosition);
                TestPointsFacing(b, &dir);
            } else {
                TestAllPoints(b);
            }
        }
    }

    UpdateContactPoints();
}
