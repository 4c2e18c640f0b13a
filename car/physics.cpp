// The physics object base: construction, arrays, bounds, mass properties from
// the hull, the reset of the motion state and the broad tests between bodies.
#include "car/physics.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/assert.h"
#include "car/services.h"
#include "car/vecops.h"

using namespace vecops;

int32_t PhysicsVersion = 19;
PhysicsObjectList* ActivePhysicsList = nullptr;
PhysicsObject* CollidingCar = nullptr;
int32_t SteppingRemoteCar = 0;
uint8_t LayoutHasRoute = 0;

namespace {
uint32_t g_nextSerial = 1;
}

void SetActivePhysicsList(PhysicsObjectList* list) { ActivePhysicsList = list; }

void ApplyBodyPush(const BodyPush& push) {
    PhysicsObject* b = push.body;
    b->impulse = Sub(b->impulse, push.j);
    const Vec3f arm = FixDeltaMetres(b->predictedPosition, push.at);
    if (push.form == BODY_PUSH_WHEEL)
        b->angularImpulse = Sub(b->angularImpulse, Cross(arm, push.j));
    else
        b->angularImpulse = Add(b->angularImpulse, Cross(push.j, arm));
}

void PushBody(PhysicsObject* pusher, PhysicsObject* body, const Vec3f& j, const FixVec& at, BodyPushForm form) {
    const BodyPush push{body, j, at, form};
    BodyPushLog* log = pusher ? pusher->pushLog : nullptr;
    // The world step gives a log room for every push of the step.
    VKR_ASSERT(!log || log->count < BodyPushLog::kCapacity);
    if (log && log->count < BodyPushLog::kCapacity)
        log->pushes[log->count++] = push;
    else
        ApplyBodyPush(push);
}

void ClearActivePhysicsList() { ActivePhysicsList = nullptr; }

void ContactPoint::Reset(ContactPoint* point) {
    Vec3f local = point->local;
    std::memset(static_cast<void*>(point), 0, sizeof(ContactPoint));
    point->local = local;
}

PhysicsObject::PhysicsObject()
    : dynamic(0), awake(0), touched(0), collidable(0), surfaceFlags(0), reserved{0, 0, 0}, restSeconds(0),
      radius(0.0f), mass(0.0f), boundMaxY(0.0f), boundMinY(0.0f), boundMaxX(0.0f), boundMinX(0.0f),
      boundMaxZ(0.0f), centreOfMass{}, inertia{}, inverseInertia{}, referencePosition{}, orientation{},
      originOffset{}, velocity{}, angularMomentum{}, predictedPosition{},
      predictedOrientation{}, forceSum{}, torqueSum{}, impulse{}, angularImpulse{}, stiffness(0.0f),
      friction(0.0f), damping(0.0f), pointCount(0), points(nullptr), faceCount(0), faces(nullptr),
      owner(nullptr), displayNode(nullptr), serial(g_nextSerial++), fixedSurfaceForce{}, pushLog(nullptr) {
    for (int i = 0; i < 3; ++i) {
        orientation.m[i][i] = 1.0f;
        predictedOrientation.m[i][i] = 1.0f;
    }
}

PhysicsObject::~PhysicsObject() { FreeArrays(); }

// ---- virtual operations: base behaviour of the slots not in the contact files

int PhysicsObject::GetKind() { return 0; }

bool PhysicsObject::IsLocallySimulated() { return false; }

// ---- construction ----------------------------------------------------------

void PhysicsObject::ClearArrays() {
    surfaceFlags = 0;
    reserved[0] = reserved[1] = reserved[2] = 0;
    pointCount = 0;
    points = nullptr;
    faceCount = 0;
    faces = nullptr;
    owner = nullptr;
    displayNode = nullptr;
}

void PhysicsObject::Init(uint8_t isDynamic, uint8_t isAwake, LayoutObject* ownerObject) {
    dynamic = isDynamic;
    awake = isAwake;
    owner = ownerObject;
    mass = 0.0f;
    centreOfMass = Vec3f{0.0f, 0.0f, 0.0f};
    inertia = Mat3f{};
}

bool PhysicsObject::CreatePoints(const Vec3f* positions, int count) {
    delete[] points;
    points = nullptr;
    pointCount = 0;
    if (count <= 0) return count == 0;
    points = new (std::nothrow) ContactPoint[count];
    if (!points) return false;
    for (int i = 0; i < count; ++i) {
        points[i].local = positions ? positions[i] : Vec3f{0.0f, 0.0f, 0.0f};
        ContactPoint::Reset(&points[i]);
    }
    pointCount = count;
    return true;
}

bool PhysicsObject::CreateFaces(const int32_t (*corners)[3], int count) {
    delete[] faces;
    faces = nullptr;
    faceCount = 0;
    if (count <= 0) return count == 0;
    for (int f = 0; f < count; ++f)
        for (int k = 0; k < 3; ++k)
            if (corners[f][k] < 0 || corners[f][k] >= pointCount) return false;
    PhysicsFace* made = new (std::nothrow) PhysicsFace[count];
    if (!made) return false;
    for (int f = 0; f < count; ++f) {
        const Vec3f& a = points[corners[f][0]].local;
        const Vec3f& b = points[corners[f][1]].local;
        const Vec3f& c = points[corners[f][2]].local;
        Vec3f n = Cross(Sub(b, a), Sub(c, a));
        if (!Vec3f::Normalise(&n)) {
            delete[] made;
            return false;
        }
        made[f].localNormal = n;
        made[f].worldNormal = Mul(orientation, n);
        for (int k = 0; k < 3; ++k) made[f].corner[k] = corners[f][k];
    }
    faces = made;
    faceCount = count;
    return true;
}

void PhysicsObject::FreeArrays() {
    delete[] points;
    points = nullptr;
    pointCount = 0;
    delete[] faces;
    faces = nullptr;
    faceCount = 0;
    FreeDisplayNode();
}

void PhysicsObject::FreeDisplayNode() {
    if (!displayNode) return;
    ObjectNodeDestroyChildren(displayNode);
    ObjectNodeDelete(displayNode);
    displayNode = nullptr;
}

void PhysicsObject::UpdateBounds() {
    boundMaxY = boundMinY = boundMaxX = boundMinX = boundMaxZ = 0.0f;
    for (int i = 0; i < pointCount; ++i) {
        const Vec3f& p = points[i].local;
        if (p.y > boundMaxY) boundMaxY = p.y;
        if (p.y < boundMinY) boundMinY = p.y;
        if (p.x > boundMaxX) boundMaxX = p.x;
        if (p.x < boundMinX) boundMinX = p.x;
        if (p.z > boundMaxZ) boundMaxZ = p.z;
    }
}

// The inverse by cofactors over the determinant; false when the matrix is
// singular (or not finite), leaving out untouched.
bool InvertByCofactors(const Mat3f& a, Mat3f* out) {
    const float(*m)[3] = a.m;
    float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    if (!(std::fabs(det) > 1e-30f) || !std::isfinite(det)) return false;
    float k = 1.0f / det;
    Mat3f r;
    r.m[0][0] = c00 * k;
    r.m[1][0] = c01 * k;
    r.m[2][0] = c02 * k;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
    *out = r;
    return true;
}

namespace {

inline float Coord(const Vec3f& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// One face of a thin shell: its mass (density x area) and its centre.
struct FaceMass {
    Vec3f a, b, c;
    float mass;
    Vec3f centre;
};

FaceMass FaceMassOf(const PhysicsObject& body, const PhysicsFace& face, float density) {
    FaceMass fm;
    fm.a = body.points[face.corner[0]].local;
    fm.b = body.points[face.corner[1]].local;
    fm.c = body.points[face.corner[2]].local;
    Vec3f n = Cross(Sub(fm.b, fm.a), Sub(fm.c, fm.a));
    fm.mass = 0.5f * std::sqrt(LengthSquared(n)) * density;
    fm.centre = Scale(Add(Add(fm.a, fm.b), fm.c), 0.33333334f);
    return fm;
}

}  // namespace

bool PhysicsObject::ComputeMassProperties(float density) {
    if (!(density > 0.0f) || faceCount <= 0) return false;
    float totalMass = 0.0f;
    Vec3f moment{0.0f, 0.0f, 0.0f};
    for (int f = 0; f < faceCount; ++f) {
        FaceMass fm = FaceMassOf(*this, faces[f], density);
        totalMass += fm.mass;
        moment = Add(moment, Scale(fm.centre, fm.mass));
    }
    if (!(totalMass > 0.0f) || !std::isfinite(totalMass)) return false;
    Vec3f com = Scale(moment, 1.0f / totalMass);

    Mat3f t{};
    for (int f = 0; f < faceCount; ++f) {
        FaceMass fm = FaceMassOf(*this, faces[f], density);
        const Vec3f &a = fm.a, &b = fm.b, &c = fm.c, &g = fm.centre;
        const float m = fm.mass;
        // The face's mass at its centre, about the body origin.
        t.m[0][0] += m * (g.y * g.y + g.z * g.z);
        t.m[1][1] += m * (g.x * g.x + g.z * g.z);
        t.m[2][2] += m * (g.x * g.x + g.y * g.y);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (i != j) t.m[i][j] -= m * Coord(g, i) * Coord(g, j);
        // The face's own spread about its centre.
        Vec3f ap = Sub(a, g), bp = Sub(b, g), cp = Sub(c, g);
        float k = m * 0.055555556f;
        float s[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                float ai = Coord(ap, i), bi = Coord(bp, i), ci = Coord(cp, i);
                float aj = Coord(ap, j), bj = Coord(bp, j), cj = Coord(cp, j);
                s[i][j] = k * (ai * aj + bi * bj + ci * cj -
                               0.5f * (ai * bj + ai * cj + bi * aj + bi * cj + ci * aj + ci * bj));
            }
        t.m[0][0] += s[1][1] + s[2][2];
        t.m[1][1] += s[0][0] + s[2][2];
        t.m[2][2] += s[0][0] + s[1][1];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (i != j) t.m[i][j] -= s[i][j];
    }
    // Moved to the centre of mass.
    t.m[0][0] -= totalMass * (com.y * com.y + com.z * com.z);
    t.m[1][1] -= totalMass * (com.x * com.x + com.z * com.z);
    t.m[2][2] -= totalMass * (com.x * com.x + com.y * com.y);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i != j) t.m[i][j] += totalMass * Coord(com, i) * Coord(com, j);

    Mat3f inv;
    if (!InvertByCofactors(t, &inv)) return false;
    mass = totalMass;
    centreOfMass = com;
    inertia = t;
    inverseInertia = inv;
    float r2 = 0.0f;
    for (int i = 0; i < pointCount; ++i) {
        float l2 = LengthSquared(points[i].local);
        if (l2 > r2) r2 = l2;
    }
    radius = std::sqrt(r2);
    return true;
}

void PhysicsObject::ResetMotion() {
    touched = 0;
    collidable = 1;
    restSeconds = 0;
    const Vec3f zero{0.0f, 0.0f, 0.0f};
    velocity = angularMomentum = forceSum = torqueSum = impulse = angularImpulse = originOffset = zero;
    for (int i = 0; i < pointCount; ++i) ContactPoint::Reset(&points[i]);
    for (int f = 0; f < faceCount; ++f) faces[f].worldNormal = Mul(orientation, faces[f].localNormal);
}

// ---- broad tests -----------------------------------------------------------

bool PhysicsObject::MayTouch(PhysicsObject* other) {
    Vec3f d = FixDeltaMetres(predictedPosition, other->predictedPosition);
    float r = radius + other->radius;
    if (!(LengthSquared(d) < r * r)) return false;
    return PointsInside(other) && other->PointsInside(this);
}

bool PhysicsObject::PointsInside(PhysicsObject* other) {
    Vec3f d = FixDeltaMetres(predictedPosition, other->predictedPosition);
    Vec3f ax = Column(orientation, 0), ay = Column(orientation, 1);
    float x = Dot(ax, d), y = Dot(ay, d);
    unsigned bits = 0;
    if (y > boundMaxY) bits |= 1;
    if (y < boundMinY) bits |= 2;
    if (x > boundMaxX) bits |= 4;
    if (x < boundMinX) bits |= 8;
    if (!bits) return true;
    for (int i = 0; i < other->pointCount; ++i) {
        Vec3f p = FixDeltaMetres(predictedPosition, other->points[i].probe.end);
        float px = Dot(ax, p), py = Dot(ay, p);
        if (py < boundMaxY) bits &= ~1u;
        if (py > boundMinY) bits &= ~2u;
        if (px < boundMaxX) bits &= ~4u;
        if (px > boundMinX) bits &= ~8u;
        if (!bits) return true;
    }
    return false;
}

bool PhysicsObject::IsNearPoint(int32_t x, int32_t y, int32_t margin) {
    float dx = static_cast<float>(WrapSub(x, referencePosition.x)) * kFixToMetres;
    float dy = static_cast<float>(WrapSub(y, referencePosition.y)) * kFixToMetres;
    float d2 = dx * dx + dy * dy;
    if (d2 > 6400.0f) return false;
    if (d2 < 1.0f) return true;
    float dist = std::sqrt(d2);
    float closing = dx * velocity.x + dy * velocity.y;
    if (closing < 0.0f) closing = 0.0f;
    float s = closing / dist;
    return dist - radius - static_cast<float>(margin) - s < 0.0f;
}

bool PhysicsObject::CanReportImpact() {
    if (dynamic) return true;
    if (owner) return LayoutObjectHasLayoutFlag(owner);
    return false;
}
