#pragma once
// Rigid bodies: the physics object base with its contact points and hull,
// contact detection against the world, the flat ground and other bodies, the
// spring-damper contact forces and the integration of one 10 ms step.
//
// Units: metres, kilograms, seconds; z is up. World positions are 16.16
// (65536 = 1 m); orientations are float matrices acting on column vectors
// (world direction = orientation . body direction).
#include <cstdint>

#include "base/types.h"

class PhysicsObject;
class WorldObject;
class LayoutObject;
struct ObjectNode;
struct TrackMaterial;

// One ray query into the world, also the probe of a contact point. The
// tested segment runs from end - ray to end. parameter is the hit's fraction
// of the ray vector measured back from the end point (16.16, 0 = no hit); a
// hit replaces an earlier one only with a greater parameter.
struct RayHit {
    FixVec end;
    FixVec ray;
    FixVec hitPoint;
    Vec3f normal;
    TrackMaterial* material;
    PhysicsObject* body;  // the body whose hull was hit; none for the world and the ground
    int32_t parameter;
    uint32_t tag;
};

// One place where a body can touch anything.
struct ContactPoint {
    Vec3f local;                       // body frame, constant
    Vec3f force;                       // contact force of the current sub-step, world axes
    Vec3f anchor;                      // friction anchor relative to the reference position (m)
    float depth;                       // penetration of the previous sub-step (m)
    uint8_t compression;               // 0 free, 1 the depth grew, 2 it stopped growing after growing
    uint8_t sliding;                   // 1 when friction was limited in the last sub-step
    uint8_t contactKind;               // 0 no contact, 1 or 2 the kind of the surface touched
    RayHit probe;                      // from the centre of mass to the point at the predicted pose
    Vec3f planePrev, planeCur, plane;  // a point of the contact plane, relative to the reference position
    float frictionPrev, frictionCur, frictionUsed;
    Vec3f normalPrev, normalCur, normal;

    // Zeroes every field after local.
    static void Reset(ContactPoint* point);
};

// One triangle of a hull. Corners are indices into the body's points and
// wind counter-clockwise seen from outside.
struct PhysicsFace {
    Vec3f localNormal;
    Vec3f worldNormal;  // refreshed from the predicted orientation every step
    int32_t corner[3];
};

// The ordered list of bodies that the world step simulates.
constexpr int PHYSICS_LIST_CAPACITY = 120;
struct PhysicsObjectList {
    int32_t warningAllowed;
    int32_t count;
    PhysicsObject* entries[PHYSICS_LIST_CAPACITY];

    // The list operations of the world step (car/worldstep.cpp).
    void Clear();
    void ResetToCars();
    bool Remove(PhysicsObject* body);
    bool Add(PhysicsObject* body);
    bool AddIfTouching(PhysicsObject* source, PhysicsObject* candidate);
};
// Bodies besides the cars that the list takes.
constexpr int PHYSICS_LIST_MAX_BODIES = 80;

constexpr int PHYSICS_SUBSTEPS = 20;
constexpr int MAX_CANDIDATE_OBJECTS = 64;  // world objects per contact step

// A push of one body on another (an impulse taken from the other body at a
// point): while the world step runs the cars' steps side by side, a car's
// pushes wait in its log and are applied in the list's order afterwards,
// so every body's impulse sums its pushes in the same order on any number
// of threads. The wheel and the contact point write the torque's term in
// two forms (the bits of a zero sum may differ), each kept as it is.
enum BodyPushForm : uint8_t {
    BODY_PUSH_WHEEL = 0,  // angular impulse less (at - body) x j
    BODY_PUSH_POINT = 1,  // angular impulse plus j x (at - body)
};
struct BodyPush {
    PhysicsObject* body;
    Vec3f j;    // the impulse taken from the body
    FixVec at;  // where it acts
    BodyPushForm form;
};
struct BodyPushLog {
    static constexpr int kCapacity = 256;
    int32_t count;
    BodyPush pushes[kCapacity];
};
// Applies one push to its body.
void ApplyBodyPush(const BodyPush& push);
// Pushes body from pusher: logged when the pusher has a log, else at once.
void PushBody(PhysicsObject* pusher, PhysicsObject* body, const Vec3f& j, const FixVec& at, BodyPushForm form);

// What one body's casts at the world found, for the rest of its contact
// step: whether it stood on the flat ground of no world, and the world
// objects it cast its probes at.
struct WorldCasts {
    bool flatGround;
    int32_t count;
    WorldObject* objects[MAX_CANDIDATE_OBJECTS];
};
constexpr int MAX_POSTS = 64;              // posts per pre-step

class PhysicsObject;

// The contact points of a body that touch something in a step (contactKind
// set by its casts), in the points' order: the sub-steps look only at these
// where a point without contact has nothing to add. A body with more of them
// than the list holds has every point looked at, as if all touched.
struct TouchingPoints {
    static constexpr int kCapacity = 64;
    int32_t index[kCapacity];
    int count;
    bool all;

    void Gather(const PhysicsObject& body);
    // f(k) for every touching point k, in order.
    template <typename F>
    void ForEach(const PhysicsObject& body, F f) const;
};

class PhysicsObject {
public:
    // Virtual operations, in slot order.
    virtual int GetKind();              // 0 plain body, 1 car, 2 figure box
    virtual bool IsLocallySimulated();  // impacts are recorded only when one of the two says so
    // Casts the probes of the contact points against a world object: the
    // points above the centre of mass when upper is set, else those ahead
    // (y > 0) when positiveY is, else the others when other is. The legacy
    // form uses the ray cast of physics versions below 15.
    virtual void CastPointsAtObjectLegacy(WorldObject* object, uint8_t upper, uint8_t positiveY,
                                          uint8_t other);
    virtual void CastPointsAtObject(WorldObject* object, uint8_t upper, uint8_t positiveY, uint8_t other);
    virtual void TestPointsFacing(PhysicsObject* other, const FixVec* direction);
    virtual void TestAllPoints(PhysicsObject* other);
    virtual void TestFlatGround();
    virtual void UpdateContactPoints();
    virtual void Step(float dt, float gravity);
    virtual void PreStep(float dt);
    virtual void PostStep();
    virtual ~PhysicsObject();

    PhysicsObject();
    PhysicsObject(const PhysicsObject&) = delete;
    PhysicsObject& operator=(const PhysicsObject&) = delete;

    // Construction helpers, in the order every builder uses them.
    void ClearArrays();
    void Init(uint8_t isDynamic, uint8_t isAwake, LayoutObject* ownerObject);
    // Creates count points (each reset) at the given body-frame positions;
    // false (no points) when count is negative or the array cannot be made.
    bool CreatePoints(const Vec3f* positions, int count);
    // Creates the hull faces from corner index triples over the points and
    // their body-frame normals. Refused (false, no faces) when a corner index
    // is out of range or a face has no area.
    bool CreateFaces(const int32_t (*corners)[3], int count);
    void FreeArrays();
    void FreeDisplayNode();
    void UpdateBounds();
    // Mass, centre of mass, inertia, its inverse and radius from the hull
    // treated as a thin shell of the given density (kg/m^2). Refused (false,
    // mass properties left zero) for a density that is not positive, a hull
    // without area or a singular inertia tensor.
    bool ComputeMassProperties(float density);
    void ResetMotion();

    // Broad tests between two bodies at their predicted poses.
    bool MayTouch(PhysicsObject* other);
    bool PointsInside(PhysicsObject* other);
    // Whether the body is at, or within one second of reaching, margin
    // (whole metres) around (x, y) (16.16).
    bool IsNearPoint(int32_t x, int32_t y, int32_t margin);
    bool CanReportImpact();

    // The contact step of one body (dt is not used; gather asks for the
    // colliding car's shadow lists to be rebuilt): CastAtWorld, then
    // CollideWithBodies. The first reads the world and writes only this
    // body's probes and *casts, so the world step runs it for every body side
    // by side; the second tests the other bodies, records the impacts and
    // takes the contact points, one body after the other.
    void Collide(float dt, int32_t gather);
    void CastAtWorld(WorldCasts* casts);
    void CollideWithBodies(int32_t gather, const WorldCasts& casts);
    // Tests a probe segment (end point, ray vector) against this body's hull.
    void ProbeFaces(const FixVec* end, const FixVec* ray, RayHit* probe);
    // The contact points' forces over a sub-step. A point without contact
    // this step keeps its friction anchor on itself; only the step's last
    // sub-step (lastSubStep) places it there, since the anchor is read
    // again only once the point touches, in a later step.
    void ComputeContactForces(float h, bool lastSubStep = true);
    // The same for a sub-step between a step's first and its last: only the
    // points in contact change (the first left the others free, with no
    // force, and nothing but the last moves their anchors).
    void ComputeTouchingContactForces(float h, const TouchingPoints& touching);
    // One point's force over a sub-step, as ComputeContactForces takes it.
    void ContactForce(ContactPoint& pt, float h, bool lastSubStep);
    void IntegrateRotation(float h, Vec3f* angularVelocity);

    uint8_t dynamic;
    uint8_t awake;
    uint8_t touched;
    uint8_t collidable;
    uint8_t surfaceFlags;  // bit 0: contact kind offered (1 + bit); bit 1: report the up axis as normal
    uint8_t reserved[3];
    int32_t restSeconds;
    float radius;
    float mass;
    float boundMaxY, boundMinY, boundMaxX, boundMinX, boundMaxZ;
    Vec3f centreOfMass;
    Mat3f inertia;
    Mat3f inverseInertia;
    FixVec referencePosition;
    Mat3f orientation;
    Vec3f originOffset;
    Vec3f velocity;
    Vec3f angularMomentum;
    FixVec predictedPosition;
    Mat3f predictedOrientation;
    Vec3f forceSum, torqueSum;
    Vec3f impulse, angularImpulse;
    float stiffness;
    float friction;
    float damping;
    int32_t pointCount;
    ContactPoint* points;
    int32_t faceCount;
    PhysicsFace* faces;
    LayoutObject* owner;
    ObjectNode* displayNode;
    // Stable creation number: pairs of bodies are ordered by it, never by
    // address, so a run repeats exactly.
    uint32_t serial;
    // Sum of the normal forces that the body's points (and a car's wheels)
    // exert on fixed surfaces in its step, cleared at the start of the step.
    Vec3f fixedSurfaceForce;
    // Where the body's pushes on other bodies wait while the world step runs
    // the cars side by side; null: a push acts at once.
    BodyPushLog* pushLog;
};

template <typename F>
void TouchingPoints::ForEach(const PhysicsObject& body, F f) const {
    if (!all) {
        for (int j = 0; j < count; ++j) f(index[j]);
        return;
    }
    for (int k = 0; k < body.pointCount; ++k)
        if (body.points[k].contactKind) f(k);
}

// The 3 x 3 inverse by cofactors over the determinant; false when the
// matrix is singular or not finite (out untouched).
bool InvertByCofactors(const Mat3f& a, Mat3f* out);

// The flat-ground test of one probe against the plane z = 0.
void ProbeFlatGround(RayHit* probe);

// The physics rule version in force (19 while driving).
extern int32_t PhysicsVersion;
// The list of the running game view, or none: set when the game view is
// created and cleared when it is destroyed.
extern PhysicsObjectList* ActivePhysicsList;
void SetActivePhysicsList(PhysicsObjectList* list);
void ClearActivePhysicsList();
// The car whose contact step runs at the moment, or none.
extern PhysicsObject* CollidingCar;
// Nonzero while a car driven from elsewhere is stepped by itself.
extern int32_t SteppingRemoteCar;
// Set when the loaded layout has a start position: enables the object-hit report.
extern uint8_t LayoutHasRoute;

// Blames the nearest local car for an object that was moved at position.
void ReportObjectHit(const FixVec* position, float radius);
