// The rigid-body base: bounds, mass properties, broad tests, probes, contact
// forces, and whole scenes of boxes on the ground and on each other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "physics_fixture.h"
#include "support/realbackends.h"
#include "support/testutil.h"

using fixture::BoxShape;
using fixture::BuildBox;
using fixture::Metres;

namespace {

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override { fixture::ResetGlobals(); }
    void TearDown() override { fixture::ResetGlobals(); }
};

TEST_F(PhysicsTest, BoundsStartAtTheOrigin) {
    PhysicsObject body;
    const Vec3f pts[2] = {{-1.0f, -2.0f, -3.0f}, {-0.5f, -1.0f, -0.25f}};
    ASSERT_TRUE(body.CreatePoints(pts, 2));
    body.UpdateBounds();
    EXPECT_EQ(body.boundMaxY, 0.0f);
    EXPECT_EQ(body.boundMinY, -2.0f);
    EXPECT_EQ(body.boundMaxX, 0.0f);
    EXPECT_EQ(body.boundMinX, -1.0f);
    EXPECT_EQ(body.boundMaxZ, 0.0f);
}

TEST_F(PhysicsTest, CubeShellMassProperties) {
    // A cube of side 2 off the body origin: mass 6 s^2 rho, centre at the
    // cube centre, equal diagonal inertia 5/18 M s^2, no products.
    PhysicsObject body;
    BoxShape shape;
    shape.hx = shape.hy = shape.hz = 1.0f;
    shape.density = 3.0f;
    shape.centre = Vec3f{0.5f, -1.0f, 2.0f};
    ASSERT_TRUE(BuildBox(&body, shape, Metres(0, 0, 0)));
    EXPECT_NEAR(body.mass, 6.0f * 4.0f * 3.0f, 1e-3f);
    EXPECT_NEAR(body.centreOfMass.x, 0.5f, 1e-5f);
    EXPECT_NEAR(body.centreOfMass.y, -1.0f, 1e-5f);
    EXPECT_NEAR(body.centreOfMass.z, 2.0f, 1e-5f);
    float expected = 5.0f / 18.0f * body.mass * 4.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(body.inertia.m[i][j], i == j ? expected : 0.0f, 1e-3f) << i << j;
            float product = 0.0f;
            for (int k = 0; k < 3; ++k) product += body.inertia.m[i][k] * body.inverseInertia.m[k][j];
            EXPECT_NEAR(product, i == j ? 1.0f : 0.0f, 1e-5f);
        }
    // The radius is the farthest corner from the body origin.
    EXPECT_NEAR(body.radius, std::sqrt(1.5f * 1.5f + 2.0f * 2.0f + 3.0f * 3.0f), 1e-5f);
}

TEST_F(PhysicsTest, HullsWithoutMassAreRefused) {
    const Vec3f line[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const int32_t face[1][3] = {{0, 1, 2}};
    const int32_t outOfRange[1][3] = {{0, 1, 3}};
    {
        PhysicsObject body;
        ASSERT_TRUE(body.CreatePoints(line, 3));
        EXPECT_FALSE(body.CreateFaces(face, 1)) << "a face without area";
        EXPECT_FALSE(body.CreateFaces(outOfRange, 1));
        EXPECT_EQ(body.faceCount, 0);
        EXPECT_FALSE(body.ComputeMassProperties(1.0f)) << "no faces";
        EXPECT_EQ(body.mass, 0.0f);
    }
    {
        PhysicsObject body;
        ASSERT_FALSE(BuildBox(&body, BoxShape{.density = 0.0f}, Metres(0, 0, 0)));
        EXPECT_EQ(body.mass, 0.0f);
    }
}

TEST_F(PhysicsTest, FootprintAndSphereTests) {
    PhysicsObject a, b;
    ASSERT_TRUE(BuildBox(&a, BoxShape{}, Metres(0, 0, 0)));
    // The other body's centre inside the footprint: true without looking at
    // any point.
    b.predictedPosition = Metres(0.2f, 0.3f, 5.0f);
    EXPECT_TRUE(a.PointsInside(&b));
    // Centre outside and no points: that side separates.
    b.predictedPosition = Metres(3.0f, 0.0f, 0.0f);
    EXPECT_FALSE(a.PointsInside(&b));

    // Spheres that just touch do not pass; a little closer they do.
    PhysicsObject c;
    ASSERT_TRUE(BuildBox(&c, BoxShape{.hx = 0.6f, .hy = 0.6f, .hz = 0.6f}, Metres(1.0f, 0, 0)));
    a.PreStep(0.0f);  // places the probes at the predicted poses
    c.PreStep(0.0f);
    a.radius = 0.5f;
    c.radius = 0.5f;
    EXPECT_FALSE(a.MayTouch(&c));
    c.radius = 0.5001f;
    EXPECT_TRUE(a.MayTouch(&c));
    EXPECT_TRUE(c.MayTouch(&a));
}

TEST_F(PhysicsTest, NearPointCases) {
    PhysicsObject body;
    body.radius = 0.5f;
    body.referencePosition = Metres(0, 0, 0);
    struct Case {
        float x;
        float vx;
        int margin;
        bool near;
    } cases[] = {
        {0.9f, -100.0f, 0, true},    // within 1 m whatever the speed
        {81.0f, 1000.0f, 0, false},  // beyond 80 m whatever the speed
        {3.0f, -50.0f, 2, false},    // moving away counts as standing: 3 - 0.5 - 2 > 0
        {3.0f, 0.0f, 3, true},       // the margin reaches it
        {10.0f, 9.6f, 0, true},      // one second away
        {10.0f, 9.4f, 0, false},
    };
    for (const Case& c : cases) {
        body.velocity = Vec3f{c.vx, 0.0f, 0.0f};
        EXPECT_EQ(body.IsNearPoint(Metres(c.x, 0, 0).x, 0, c.margin), c.near) << c.x << " " << c.vx;
    }
}

TEST_F(PhysicsTest, FlatGroundProbe) {
    struct Case {
        int32_t endZ, rayZ, before;
        int32_t expected;  // parameter afterwards
    } cases[] = {
        {-10, -64, 0, 0},  // at most 1/1024 m below the centre of mass: ignored
        {-10, -65, 0, (-10 * 65536) / -65},
        {10, -65536, 0, 0},      // the point above the plane
        {-65536, -32768, 0, 0},  // the centre of mass below it too
        {-16384, -65536, 0, 16384},
        {-16384, -65536, 20000, 20000},  // a nearer hit stays
    };
    for (const Case& c : cases) {
        RayHit probe{};
        probe.end = FixVec{5, 6, c.endZ};
        probe.ray = FixVec{0, 0, c.rayZ};
        probe.parameter = c.before;
        ProbeFlatGround(&probe);
        EXPECT_EQ(probe.parameter, c.expected) << c.endZ << " " << c.rayZ;
        if (c.expected != c.before) {
            EXPECT_EQ(probe.hitPoint.x, 5);
            EXPECT_EQ(probe.hitPoint.z, 0);
            EXPECT_EQ(probe.normal.z, 1.0f);
            EXPECT_EQ(probe.body, nullptr);
        }
    }
}

// A hull of two flat slabs 2 m apart, the upper slab's faces first or last.
bool BuildTwoSlabs(PhysicsObject* body, bool upperFirst) {
    Vec3f corners[16];
    for (int slab = 0; slab < 2; ++slab) {
        float z = (slab == 0) == upperFirst ? 2.0f : 0.0f;
        for (int i = 0; i < 8; ++i)
            corners[slab * 8 + i] =
                Vec3f{(i & 1) ? 2.0f : -2.0f, (i & 2) ? 2.0f : -2.0f, z + ((i & 4) ? 0.5f : -0.5f)};
    }
    int32_t faces[24][3];
    for (int f = 0; f < 24; ++f)
        for (int k = 0; k < 3; ++k) faces[f][k] = fixture::kBoxFaces[f % 12][k] + (f / 12) * 8;
    body->Init(1, 1, nullptr);
    if (!body->CreatePoints(corners, 16) || !body->CreateFaces(faces, 24)) return false;
    body->ResetMotion();
    body->PreStep(0.0f);
    return true;
}

TEST_F(PhysicsTest, HullProbeTakesTheCrossingNearestTheCentreOfMass) {
    for (bool upperFirst : {true, false}) {
        PhysicsObject hull;
        ASSERT_TRUE(BuildTwoSlabs(&hull, upperFirst));
        // From 4 m down to 0.25 m: crosses the upper slab's top (z 2.5) and
        // the lower slab's top (z 0.5); the upper crossing is nearer the
        // segment's start and wins.
        RayHit probe{};
        probe.end = Metres(0.3f, 0.2f, 0.25f);
        probe.ray = Metres(0.0f, 0.0f, -3.75f);
        hull.ProbeFaces(&probe.end, &probe.ray, &probe);
        ASSERT_GT(probe.parameter, 0);
        EXPECT_NEAR(probe.parameter / 65536.0, 2.25 / 3.75, 1e-4) << upperFirst;
        EXPECT_NEAR(probe.hitPoint.z / 65536.0, 2.5, 1e-4);
        EXPECT_EQ(probe.body, &hull);
        EXPECT_FLOAT_EQ(probe.normal.z, 1.0f);

        // A ray vector with at most 1/1024 m against the face normal is not tested.
        RayHit grazing{};
        grazing.end = Metres(0.3f, 0.2f, 0.4999f);
        grazing.ray = FixVec{65536, 0, -64};
        hull.ProbeFaces(&grazing.end, &grazing.ray, &grazing);
        EXPECT_EQ(grazing.parameter, 0);
    }
}

TEST_F(PhysicsTest, ContactForceCases) {
    PhysicsObject body;
    ASSERT_TRUE(BuildBox(&body, BoxShape{}, Metres(0, 0, 1)));
    ContactPoint& pt = body.points[0];  // at (-0.5, -0.5, -0.5)
    const float h = 0.0005f;
    pt.contactKind = 1;
    pt.normal = Vec3f{0, 0, 1};
    pt.frictionUsed = 1.0f;

    // The plane exactly at the point: free, anchor follows.
    pt.plane = pt.local;
    body.ComputeContactForces(h);
    EXPECT_EQ(pt.compression, 0);
    EXPECT_EQ(pt.force.z, 0.0f);
    EXPECT_EQ(pt.anchor.x, pt.local.x);

    body.fixedSurfaceForce = Vec3f{0.0f, 0.0f, 0.0f};
    // First touch 1 cm deep: depth rate e / h clamped to 4 m/s.
    pt.plane = Vec3f{pt.local.x, pt.local.y, pt.local.z + 0.01f};
    body.ComputeContactForces(h);
    // The normal force is c x 4 + k x e; the friction spring pulls back
    // towards the anchor, which sat at the point, 1 cm off the surface.
    EXPECT_EQ(pt.compression, 1);
    EXPECT_NEAR(pt.force.z, 300.0f * 4.0f + 60000.0f * 0.01f - 60000.0f * 0.01f, 1e-2f);
    EXPECT_NEAR(body.fixedSurfaceForce.z, 300.0f * 4.0f + 60000.0f * 0.01f, 1e-2f) << "the normal part only";

    // No friction factor: the anchor sits on the surface point, no side force.
    pt.anchor = Vec3f{5.0f, 5.0f, 0.0f};
    body.friction = 0.0f;
    body.ComputeContactForces(h);
    EXPECT_EQ(pt.force.x, 0.0f);
    EXPECT_NEAR(pt.anchor.x, pt.local.x, 1e-6f);
    EXPECT_NEAR(pt.anchor.z, pt.local.z + 0.01f, 1e-6f);
    EXPECT_EQ(pt.compression, 2) << "the depth stopped growing";

    // A far anchor with friction: the side force is limited and the point slides.
    body.friction = 0.5f;
    pt.anchor = Vec3f{pt.local.x + 1.0f, pt.local.y, pt.local.z + 0.01f};
    body.ComputeContactForces(h);
    EXPECT_EQ(pt.sliding, 1);
    EXPECT_NEAR(pt.force.x, 0.5f * 600.0f, 1e-2f);  // mu = 0.5 x Fn, Fn = k e (no depth change)
    EXPECT_NEAR(pt.anchor.x, pt.local.x + 300.0f / 60000.0f, 1e-6f);
}

// A middle sub-step that takes only the touching points leaves every point
// as the full pass over all of them does, once the first sub-step has freed
// the others; with more touching points than the list holds, all are taken.
TEST_F(PhysicsTest, TouchingPointsSubStepMatchesTheFullPass) {
    for (int touchingCount : {3, TouchingPoints::kCapacity + 6}) {
        SCOPED_TRACE(touchingCount);
        const int n = touchingCount * 3 / 2 + 9;  // two of every three touch, up to the count
        std::vector<Vec3f> local;
        for (int i = 0; i < n; ++i) local.push_back(Vec3f{0.01f * float(i) - 0.3f, 0.25f - 0.007f * float(i), -0.5f});
        PhysicsObject full, part;
        for (PhysicsObject* b : {&full, &part}) {
            b->ClearArrays();
            b->Init(1, 1, nullptr);
            b->stiffness = 60000.0f;
            b->damping = 300.0f;
            b->friction = 0.8f;
            ASSERT_TRUE(b->CreatePoints(local.data(), n));
            b->orientation = Mat3f{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
            // Every third point off the ground, left with the forces of an
            // earlier contact; the others pressed in by different depths.
            int touching = 0;
            for (int i = 0; i < n; ++i) {
                ContactPoint& pt = b->points[i];
                const bool touches = i % 3 != 1 && touching < touchingCount;
                touching += touches ? 1 : 0;
                pt.contactKind = touches ? 1 : 0;
                pt.normal = Vec3f{0.0f, 0.1f, 0.995f};
                pt.plane = Vec3f{pt.local.x, pt.local.y, pt.local.z + 0.002f * float(i % 5 + 1)};
                pt.frictionUsed = 0.9f;
                pt.force = Vec3f{1.0f, 2.0f, 3.0f};
                pt.depth = 0.001f;
                pt.compression = 1;
            }
        }
        TouchingPoints touching;
        touching.Gather(part);
        EXPECT_EQ(touching.all, touchingCount > TouchingPoints::kCapacity);
        int listed = 0, last = -1;
        touching.ForEach(part, [&](int k) {
            EXPECT_GT(k, last);
            EXPECT_NE(part.points[k].contactKind, 0) << k;
            last = k;
            ++listed;
        });
        EXPECT_EQ(listed, touchingCount);
        const float h = 0.0005f;
        full.ComputeContactForces(h, false);
        part.ComputeContactForces(h, false);
        for (int sub = 1; sub < 4; ++sub) {
            full.ComputeContactForces(h, false);
            part.ComputeTouchingContactForces(h, touching);
        }
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(std::memcmp(&full.points[i], &part.points[i], sizeof(ContactPoint)), 0) << "point " << i;
        EXPECT_EQ(std::memcmp(&full.fixedSurfaceForce, &part.fixedSurfaceForce, sizeof(Vec3f)), 0);
    }
}

TEST_F(PhysicsTest, SubStepsBlendFromThePreviousContactTowardsThisStepsOne) {
    // A resting, untouched body only blends and measures its contacts. The
    // last of the 20 sub-steps uses 5 % of the previous step's plane, normal
    // and friction and 95 % of this step's (the normal is not renormalised);
    // a point without contact keeps what it had.
    PhysicsObject body;
    ASSERT_TRUE(BuildBox(&body, BoxShape{}, Metres(0, 0, 1)));
    body.awake = 0;
    ContactPoint& pt = body.points[0];
    pt.contactKind = 1;
    pt.planePrev = Vec3f{0.0f, 0.0f, -2.0f};
    pt.planeCur = Vec3f{0.0f, 0.0f, -1.0f};
    pt.normalPrev = Vec3f{0.0f, 0.0f, 1.0f};
    pt.normalCur = Vec3f{1.0f, 0.0f, 0.0f};
    pt.frictionPrev = 0.0f;
    pt.frictionCur = 1.0f;
    ContactPoint& free = body.points[1];
    free.planePrev = free.planeCur = Vec3f{0.0f, 0.0f, 5.0f};
    free.plane = Vec3f{0.0f, 0.0f, 7.0f};
    body.Step(0.01f, -9.81f);
    EXPECT_NEAR(pt.plane.z, -0.05f * 2.0f - 0.95f, 1e-6f);
    EXPECT_NEAR(pt.normal.x, 0.95f, 1e-6f);
    EXPECT_NEAR(pt.normal.z, 0.05f, 1e-6f);
    EXPECT_NEAR(pt.frictionUsed, 0.95f, 1e-6f);
    EXPECT_EQ(free.plane.z, 7.0f);
    EXPECT_EQ(body.velocity.z, 0.0f) << "a resting body does not integrate";
}

TEST_F(PhysicsTest, DroppedBoxFallsBouncesSettlesAndSleeps) {
    PhysicsObject box;
    ASSERT_TRUE(BuildBox(&box, BoxShape{}, Metres(0, 0, 2.0f)));
    PhysicsObjectList list{};
    list.entries[list.count++] = &box;

    // Free fall: 0.5 s of gravity (drag takes a little).
    for (int i = 0; i < 50; ++i) fixture::StepScene(&list);
    EXPECT_NEAR(box.velocity.z, -9.81f * 0.5f, 0.1f);
    EXPECT_GT(box.velocity.z, -9.81f * 0.5f) << "drag slows the fall";

    bool bounced = false;
    int sleptAt = -1;
    for (int i = 0; i < 1000 && sleptAt < 0; ++i) {
        fixture::StepScene(&list);
        if (box.velocity.z > 0.2f) bounced = true;
        if (!box.awake) sleptAt = i;
    }
    EXPECT_TRUE(bounced);
    ASSERT_GE(sleptAt, 0) << "the box never came to rest";
    // Resting on its four lower corners, pressed in by its weight.
    float z = fixture::ZMetres(box);
    EXPECT_GT(z, 0.48f);
    EXPECT_LT(z, 0.5f);
    EXPECT_EQ(box.velocity.z, 0.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(box.points[i].contactKind, 1);

    // Asleep it stays where it is.
    FixVec rest = box.referencePosition;
    for (int i = 0; i < 100; ++i) fixture::StepScene(&list);
    EXPECT_FALSE(box.awake);
    EXPECT_EQ(std::memcmp(&rest, &box.referencePosition, sizeof rest), 0);
}

TEST_F(PhysicsTest, NoRestInMidAir) {
    // A body at the top of its flight is slow for a moment; it sleeps only
    // on something.
    PhysicsObject box;
    ASSERT_TRUE(BuildBox(&box, BoxShape{}, Metres(0, 0, 5.0f)));
    box.velocity = Vec3f{0.0f, 0.0f, 0.0981f};
    box.PreStep(0.01f);
    box.Collide(0.01f, 0);
    box.Step(0.01f, -9.81f);
    ASSERT_LT(box.velocity.z * box.velocity.z, 0.0004f);
    EXPECT_EQ(box.awake, 1);
}

TEST_F(PhysicsTest, WindPushesOnlyAwakeOrTouchedBodies) {
    EmptyWorld.loaded = true;
    EmptyWorld.wind = Vec3f{3.0f, 0.0f, 0.0f};
    PhysicsObject box;
    ASSERT_TRUE(BuildBox(&box, BoxShape{}, Metres(0, 0, 10.0f)));
    box.Step(0.01f, 0.0f);
    // 9 N over 0.01 s on the box's mass.
    EXPECT_NEAR(box.velocity.x, 9.0f * 0.01f / box.mass, 1e-5f);

    PhysicsObject asleep;
    ASSERT_TRUE(BuildBox(&asleep, BoxShape{}, Metres(0, 0, 10.0f)));
    asleep.awake = 0;
    asleep.Step(0.01f, 0.0f);
    EXPECT_EQ(asleep.velocity.x, 0.0f);
}

// A small box dropped onto a larger one, which rests on the ground.
struct StackScene {
    PhysicsObject lower, upper;
    PhysicsObjectList list{};
    StackScene() {
        EmptyWorld.loaded = true;  // an empty world: the plane z = 0 and the bodies
        BuildBox(&lower, BoxShape{.hx = 1.0f, .hy = 1.0f, .hz = 0.5f}, Metres(0, 0, 0.6f));
        BuildBox(
            &upper,
            BoxShape{
                .hx = 0.3f, .hy = 0.3f, .hz = 0.3f, .density = 5.0f, .stiffness = 30000.0f, .damping = 150.0f},
            Metres(0.1f, -0.2f, 2.5f));
        list.entries[list.count++] = &lower;
        list.entries[list.count++] = &upper;
        ActivePhysicsList = &list;
    }
    ~StackScene() { ActivePhysicsList = nullptr; }
};

TEST_F(PhysicsTest, BoxDroppedOntoABoxComesToRestOnIt) {
    StackScene scene;
    for (int i = 0; i < 1500; ++i) fixture::StepScene(&scene.list);
    EXPECT_FALSE(scene.upper.awake);
    EXPECT_FALSE(scene.lower.awake);
    float lowerTop = fixture::ZMetres(scene.lower) + 0.5f;
    float upperBottom = fixture::ZMetres(scene.upper) - 0.3f;
    EXPECT_NEAR(upperBottom, lowerTop, 0.02f);
    EXPECT_NEAR(scene.upper.referencePosition.x / 65536.0f, 0.1f, 0.05f);
    EXPECT_GT(scene.upper.orientation.m[2][2], 0.999f) << "it landed flat and stayed so";
}

TEST_F(PhysicsTest, WithoutAWorldBodiesOnlyMeetTheGround) {
    StackScene scene;
    EmptyWorld.loaded = false;
    for (int i = 0; i < 300; ++i) fixture::StepScene(&scene.list);
    // The small box fell through the large one onto the plane.
    EXPECT_LT(fixture::ZMetres(scene.upper), 0.31f);
    EXPECT_GT(fixture::ZMetres(scene.upper), 0.25f);
}

TEST_F(PhysicsTest, RestingPairTestsNothingBetweenThem) {
    // Two asleep bodies overlapping: no body test runs, no touched flags.
    EmptyWorld.loaded = true;
    PhysicsObject a, b;
    ASSERT_TRUE(BuildBox(&a, BoxShape{}, Metres(0, 0, 3.0f)));
    // Off centre: a probe that meets a face exactly on the edge between its
    // two triangles counts for neither.
    ASSERT_TRUE(BuildBox(&b, BoxShape{}, Metres(0.05f, 0.1f, 3.6f)));
    a.PreStep(0.01f);
    b.PreStep(0.01f);
    a.awake = b.awake = 0;
    PhysicsObjectList list{};
    list.entries[list.count++] = &a;
    list.entries[list.count++] = &b;
    ActivePhysicsList = &list;
    b.Collide(0.01f, 0);
    EXPECT_EQ(a.touched, 0);
    EXPECT_EQ(b.touched, 0);
    for (int i = 0; i < b.pointCount; ++i) EXPECT_EQ(b.points[i].contactKind, 0);
    // With one of them awake the lower corners of b land on a's top.
    b.awake = 1;
    b.Collide(0.01f, 0);
    EXPECT_EQ(a.touched, 1);
    EXPECT_EQ(b.touched, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b.points[i].probe.body, &a) << i;
    ActivePhysicsList = nullptr;
}

TEST_F(PhysicsTest, OlderRulesTestOnlyThePointsFacingTheOtherBody) {
    // A box sunk 0.1 m into the top of a slab, off to one side: its lower
    // corners towards the slab's centre face it, the outer ones do not.
    EmptyWorld.loaded = true;
    struct Case {
        int32_t version;
        int hits;
    } cases[] = {{16, 2}, {17, 4}};
    for (const Case& c : cases) {
        PhysicsVersion = c.version;
        PhysicsObject slab, box;
        ASSERT_TRUE(BuildBox(&slab, BoxShape{.hx = 2.0f, .hy = 2.0f, .hz = 0.5f}, Metres(0, 0, 0)));
        ASSERT_TRUE(BuildBox(&box, BoxShape{}, Metres(1.4f, 0.0f, 0.9f)));
        slab.PreStep(0.01f);
        box.PreStep(0.01f);
        PhysicsObjectList list{};
        list.entries[list.count++] = &slab;
        list.entries[list.count++] = &box;
        ActivePhysicsList = &list;
        box.Collide(0.01f, 0);
        ActivePhysicsList = nullptr;
        int hits = 0;
        for (int i = 0; i < box.pointCount; ++i) hits += box.points[i].probe.body == &slab;
        EXPECT_EQ(hits, c.hits) << "version " << c.version;
    }
}

TEST_F(PhysicsTest, PredictionTurnsAboutTheCentreOfMass) {
    // A box whose centre of mass is 1 m off the body origin, spinning about
    // z and moving: the predicted pose keeps the centre of mass on its
    // straight path, and every probe runs from it to its point.
    PhysicsObject box;
    ASSERT_TRUE(BuildBox(&box, BoxShape{.centre = Vec3f{1.0f, 0.0f, 0.0f}}, Metres(3.0f, 4.0f, 5.0f)));
    box.velocity = Vec3f{2.0f, 0.0f, 0.0f};
    box.angularMomentum = Vec3f{0.0f, 0.0f, 5.0f * box.inertia.m[2][2]};  // 5 rad/s
    box.PreStep(0.01f);
    const Mat3f& r = box.predictedOrientation;
    EXPECT_NEAR(r.m[1][0], std::sin(0.05f), 1e-5f);
    EXPECT_NEAR(r.m[0][0], std::cos(0.05f), 1e-5f);
    auto metres = [](int32_t v) { return static_cast<float>(v) / 65536.0f; };
    float comX = metres(box.predictedPosition.x) + r.m[0][0] * 1.0f;
    float comY = metres(box.predictedPosition.y) + r.m[1][0] * 1.0f;
    EXPECT_NEAR(comX, 3.0f + 1.0f + 0.02f, 1e-4f);
    EXPECT_NEAR(comY, 4.0f, 1e-4f);
    for (int i = 0; i < box.pointCount; ++i) {
        const RayHit& p = box.points[i].probe;
        EXPECT_NEAR(metres(p.end.x) - metres(p.ray.x), comX, 1e-4f) << i;
        EXPECT_NEAR(metres(p.end.y) - metres(p.ray.y), comY, 1e-4f) << i;
        EXPECT_NEAR(metres(p.end.z) - metres(p.ray.z), 5.0f, 1e-4f) << i;
        EXPECT_EQ(p.parameter, 0);
    }
}

// Everything of a body's state that the next step reads, as bytes.
void AppendState(std::vector<uint8_t>* out, const PhysicsObject& b) {
    auto put = [out](const void* p, size_t n) {
        const uint8_t* bytes = static_cast<const uint8_t*>(p);
        out->insert(out->end(), bytes, bytes + n);
    };
    put(&b.referencePosition, sizeof b.referencePosition);
    put(&b.orientation, sizeof b.orientation);
    put(&b.velocity, sizeof b.velocity);
    put(&b.angularMomentum, sizeof b.angularMomentum);
    put(&b.awake, 1);
    for (int i = 0; i < b.pointCount; ++i) {
        const ContactPoint& p = b.points[i];
        put(&p.force, sizeof p.force);
        put(&p.anchor, sizeof p.anchor);
        put(&p.depth, sizeof p.depth);
        put(&p.compression, 3);
        put(&p.probe.hitPoint, sizeof p.probe.hitPoint);
        put(&p.probe.parameter, sizeof p.probe.parameter);
    }
}

std::vector<std::vector<uint8_t>> RunDropScene() {
    fixture::ResetGlobals();
    EmptyWorld.loaded = true;
    PhysicsObject bodies[4];
    BuildBox(&bodies[0], BoxShape{.hx = 1.0f, .hy = 1.0f, .hz = 0.4f}, Metres(0, 0, 1.0f));
    BuildBox(&bodies[1], BoxShape{.hx = 0.4f, .hy = 0.3f, .hz = 0.3f}, Metres(0.3f, 0.2f, 2.5f));
    BuildBox(&bodies[2], BoxShape{.hx = 0.3f, .hy = 0.3f, .hz = 0.3f}, Metres(2.5f, 0, 1.5f));
    BuildBox(&bodies[3], BoxShape{.hx = 0.2f, .hy = 0.2f, .hz = 0.2f}, Metres(-0.4f, -0.3f, 4.0f));
    // Tumbling starts so that the scene exercises the rotation paths.
    bodies[2].angularMomentum = Vec3f{0.3f, 0.5f, 0.1f};
    bodies[3].velocity = Vec3f{0.2f, 0.1f, 0.0f};
    PhysicsObjectList list{};
    for (PhysicsObject& b : bodies) list.entries[list.count++] = &b;
    ActivePhysicsList = &list;
    std::vector<std::vector<uint8_t>> states;
    for (int step = 0; step < 400; ++step) {
        fixture::StepScene(&list);
        std::vector<uint8_t> s;
        for (const PhysicsObject& b : bodies) AppendState(&s, b);
        states.push_back(std::move(s));
    }
    ActivePhysicsList = nullptr;
    return states;
}

// The same scene against a hash kept here: a change of floating-point flags,
// of the order of operations or of a constant shows up as a new hash. Only
// change the pinned value for a change of the simulation that is meant.
constexpr uint64_t kDroppedBoxPinnedHash = 0x6505241d33fdaf98ull;

uint64_t DroppedBoxHash() {
    uint64_t hash = testutil::kFnvStart;
    for (const std::vector<uint8_t>& s : RunDropScene()) hash = testutil::Fnv1a(s.data(), s.size(), hash);
    return hash;
}

TEST_F(PhysicsTest, DroppedBoxSceneMatchesItsPinnedHash) {
    const uint64_t hash = DroppedBoxHash();
    EXPECT_EQ(hash, kDroppedBoxPinnedHash) << std::hex << "0x" << hash;
}

// The same scene while the real back-ends are up and drawing.
class DisplayPhysicsTest : public PhysicsTest {};

TEST_F(DisplayPhysicsTest, DroppedBoxSceneKeepsItsPinnedHashOnTheRealBackEnds) {
    VKR_NEED_REAL_BACKENDS(real);
    ASSERT_TRUE(real.StartDrawing(320, 240));
    ASSERT_TRUE(real.DrawFrame());
    const uint64_t hash = DroppedBoxHash();
    EXPECT_EQ(hash, kDroppedBoxPinnedHash) << std::hex << "0x" << hash;
    ASSERT_TRUE(real.DrawFrame());
}

TEST_F(PhysicsTest, SceneRepeatsExactly) {
    std::vector<std::vector<uint8_t>> first = RunDropScene();
    std::vector<std::vector<uint8_t>> second = RunDropScene();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "step " << i;
}

}  // namespace
