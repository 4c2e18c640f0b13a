// The wheel step: holding on a slope, heat from slip, the suspension's end
// stops, the rim on the ground, the tyre segment on the ground, wear, dirt,
// damage, the side contact, inputs that are not numbers and repeatable runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "car/physics.h"
#include "support/realbackends.h"
#include "support/testutil.h"
#include "wheel_fixture.h"

using namespace wheelfx;

namespace {

constexpr float kDeg = 3.14159265f / 180.0f;

// The ground plane z = groundZ (relative to the reference point) under a
// wheel that stands still.
void GroundAt(CarWheel* w, float groundZ, int surface = 0, int tyreType = 2) {
    w->groundValid = 1;
    w->groundNormal = Vec3f{0.0f, 0.0f, 1.0f};
    w->groundPoint = Vec3f{0.0f, 0.0f, groundZ};
    w->groundFriction = GripTable[tyreType][surface];
    w->surfaceIndex = surface;
}

struct StepArgs {
    float brake = 0.0f;
    bool full = true;
    Vec3f force{0.0f, 0.0f, 0.0f};
    float dt = kSubStep;
    float gravity = kGravity;
    Mat3f orientation = Identity();
    bool useHub = false;
    Vec3f hub{0.0f, 0.0f, 0.0f};
};

Vec3f StepWheel(CarWheel* w, const CarAxle& axle, PhysicsObject* car, const StepArgs& s = StepArgs(),
                float* steering = nullptr) {
    float steer = 0.0f;
    Vec3f sum = s.force;
    WheelStepInput in{s.orientation,
                      s.useHub ? s.hub : w->hubPosition,
                      s.brake,
                      s.dt,
                      1.0f / s.dt,
                      s.gravity,
                      s.full ? WHEEL_STEP_FULL : WHEEL_STEP_COARSE,
                      false,
                      false,
                      car};
    CarWheel::Step(w, &axle, in, &sum, steering ? steering : &steer);
    return sum;
}

bool StateIsFinite(const CarWheel& w) {
    const float values[] = {w.spinSpeed,
                            w.angleStep,
                            w.rotationAngle,
                            w.compression,
                            w.compressionVelocity,
                            w.driveTorque,
                            w.pressure,
                            w.tyreLoad,
                            w.normalForce,
                            w.gripFactor,
                            w.frictionCoefficient,
                            w.tyreDeflection,
                            w.longitudinalDeflection,
                            w.lateralDeflection,
                            w.airHeat,
                            w.rimHeat,
                            w.bodyForce.x,
                            w.bodyForce.y,
                            w.bodyForce.z,
                            w.contactPoint.z,
                            w.previousHubPoint.z,
                            w.deflectionVector.y,
                            w.dragAnchor.z,
                            w.sideAnchor.x,
                            w.hubPosition.z};
    for (float v : values)
        if (!std::isfinite(v)) return false;
    for (const TyreSegment& s : w.segments)
        for (const TyreStrip& t : s.strips)
            if (!std::isfinite(t.treadHeat) || !std::isfinite(t.surfaceHeat) || !std::isfinite(t.depth))
                return false;
    return true;
}

}  // namespace

TEST(WheelStep, BrakedWheelHoldsOnASlope) {
    Prepare();
    struct Case {
        float degrees;
        int surface;
        bool coarse;
    };
    for (Case c :
         {Case{15.0f, 0, false}, Case{35.0f, 0, false}, Case{15.0f, 4, false}, Case{11.5f, 0, true}}) {
        SCOPED_TRACE(testing::Message()
                     << c.degrees << " degrees on surface " << c.surface << (c.coarse ? " coarse" : ""));
        QuarterCar q;
        q.slope = c.degrees * kDeg;
        q.surface = c.surface;
        q.coarse = c.coarse;
        q.brakeTorque = 3000.0f;
        q.Run(1.0f);  // settles on its springs
        ASSERT_EQ(q.wheel.inContact, 1);
        const float y0 = q.position.y;
        float drift = 0.0f;
        for (int i = 0; i < 50; ++i) {
            q.Run(0.1f);
            drift = std::fmax(drift, std::fabs(q.position.y - y0));
        }
        EXPECT_LT(drift, c.coarse ? 0.006f : 0.003f);
        EXPECT_LT(std::fabs(q.velocity.y), c.coarse ? 0.15f : 0.05f);
        // The spring carries the car.
        EXPECT_NEAR(q.wheel.bodyForce.z, -q.mass * kGravity, 0.05f * q.mass * 9.81f);
        EXPECT_EQ(q.wheel.spinSpeed, 0.0f);
        // Held by static friction: the firm or loose coefficient.
        EXPECT_EQ(q.wheel.frictionCoefficient, c.surface == 0 ? 0.95f : 1.0f);
        // The brake and gear aids' peak slip doubles on loose ground.
        EXPECT_FLOAT_EQ(q.wheel.loosePeakSlip, (c.surface == 0 ? 1.0f : 2.0f) * q.wheel.peakSlip);
        EXPECT_TRUE(StateIsFinite(q.wheel));
    }
    // Without the brake the same car rolls away down the slope.
    QuarterCar free;
    free.slope = 15.0f * kDeg;
    free.Run(4.0f);
    EXPECT_LT(free.position.y, -5.0f);
    EXPECT_LT(free.wheel.spinSpeed, -20.0f);
}

TEST(WheelStep, TemperaturesRiseWithSlipAndSettle) {
    Prepare();
    auto drive = [](QuarterCar* q, bool slip) {
        q->holdVelocity = true;
        q->position.z = -0.085f;  // on its springs
        q->velocity = Vec3f{0.0f, 10.0f, 0.0f};
        q->forceSpin = slip;
        q->spin = 1.15f * 10.0f / q->axle.tyreRadius;
    };
    QuarterCar rolling, slipping;
    drive(&rolling, false);
    drive(&slipping, true);
    const float start = MeanTread(slipping.wheel, slipping.axle, 1);
    const uint8_t startByte = slipping.wheel.tempBytes[1];
    rolling.Run(60.0f);
    slipping.Run(60.0f);
    const float firstMinute = MeanTread(slipping.wheel, slipping.axle, 1) - start;
    EXPECT_GT(firstMinute, 5.0f);
    EXPECT_GT(MeanTread(slipping.wheel, slipping.axle, 1), MeanTread(rolling.wheel, rolling.axle, 1) + 5.0f);
    EXPECT_GT(slipping.wheel.tempBytes[1], startByte);
    EXPECT_GT(slipping.wheel.skidValue, 0.0f);
    // The heated tyre holds more air pressure.
    EXPECT_GT(slipping.wheel.pressure, rolling.wheel.pressure);

    // Ten minutes on, heating and cooling balance.
    slipping.Run(540.0f);
    const float before = MeanTread(slipping.wheel, slipping.axle, 1);
    slipping.Run(60.0f);
    const float lastMinute = MeanTread(slipping.wheel, slipping.axle, 1) - before;
    EXPECT_LT(std::fabs(lastMinute), 0.1f * firstMinute);
    EXPECT_GT(before, start + 2.0f * firstMinute);
    EXPECT_EQ(slipping.wheel.destroyed, 0);
    // The tread wore but is not through.
    EXPECT_LT(slipping.wheel.segments[5].strips[1].depth, 0.03f * slipping.axle.tyreRadius);
    EXPECT_LT(slipping.wheel.wearBytes[1], 7);
}

TEST(WheelStep, GripFallsWithTheTreadsDistanceFromItsOptimumTemperature) {
    Prepare();
    // The same settled wheel with all its tread at each temperature (kelvin
    // from the optimum); its grip factor against the one at the optimum is
    // 0.5 / (((T - Topt) / 60)^2 + 1) + 0.5.
    auto gripAt = [](float fromOptimum) {
        QuarterCar q;
        q.coarse = true;
        q.Run(1.0f);
        EXPECT_EQ(q.wheel.inContact, 1);
        const float optimum = TyreTypeTable[q.axle.tyreType].optimumTemperature + 273.15f;
        for (TyreSegment& seg : q.wheel.segments) {
            for (int j = 0; j < TYRE_STRIPS; j++) {
                const float now =
                    TreadTemperature(&q.wheel, &q.axle, static_cast<int>(&seg - q.wheel.segments), j);
                seg.strips[j].treadHeat *= (optimum + fromOptimum) / now;
            }
        }
        q.SubStep(0.01f);
        return q.wheel.gripFactor;
    };
    const float atOptimum = gripAt(0.0f);
    ASSERT_GT(atOptimum, 0.0f);
    for (float d : {30.0f, -90.0f, 150.0f}) {
        const float x = d / 60.0f;
        EXPECT_NEAR(gripAt(d) / atOptimum, 0.5f / (x * x + 1.0f) + 0.5f, 2e-4f) << d;
    }
}

TEST(WheelStep, WheelInTheAirPassesOnlyTheExternalForceAndItsWeight) {
    Prepare();
    for (bool full : {true, false}) {
        SCOPED_TRACE(full ? "full" : "coarse");
        CarAxle axle;
        FillAxle(&axle);
        CarWheel w;
        MakeWheel(&w, axle);
        PhysicsObject car;
        GroundAt(&w, -1.0f);  // far below
        w.spinSpeed = 10.0f;
        w.driveTorque = 120.0f;
        StepArgs s;
        s.full = full;
        s.dt = full ? kSubStep : 0.01f;
        s.force = Vec3f{30.0f, -50.0f, -200.0f};
        Vec3f sum = StepWheel(&w, axle, &car, s);
        const float weight = kGravity * w.unsprungMass;
        EXPECT_EQ(w.inContact, 0);
        EXPECT_FLOAT_EQ(w.bodyForce.x, 30.0f);
        EXPECT_FLOAT_EQ(w.bodyForce.y, -50.0f);
        EXPECT_FLOAT_EQ(w.bodyForce.z, -200.0f + weight);
        EXPECT_FLOAT_EQ(sum.z, -200.0f + weight);
        // The end stop took the suspension force: no travel starts.
        EXPECT_EQ(w.compressionVelocity, 0.0f);
        // Only the drive torque turns it.
        EXPECT_FLOAT_EQ(w.spinSpeed, 10.0f + s.dt / w.spinInertia * 120.0f);
        EXPECT_FLOAT_EQ(w.angleStep, s.dt * w.spinSpeed);
        // A brake stronger than the spin stops it.
        w.driveTorque = 0.0f;
        s.brake = 1.0e6f;
        StepWheel(&w, axle, &car, s);
        EXPECT_EQ(w.spinSpeed, 0.0f);
    }
}

TEST(WheelStep, SuspensionEndStops) {
    Prepare();
    CarAxle axle;
    FillAxle(&axle);
    struct Case {
        const char* name;
        float compression;
        float pressDepth;  // how far the ground is above the tyre's lowest point
        bool stopped;
    };
    const Case cases[] = {
        {"full bump, pressed up", 0.15f, 0.03f, true},
        {"mid travel, pressed up", 0.07f, 0.03f, false},
        {"full droop, pulled down", 0.0f, -0.5f, true},
        {"mid travel, in the air", 0.07f, -0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CarWheel w;
        MakeWheel(&w, axle);
        PhysicsObject car;
        w.compression = c.compression;
        CarWheel::UpdateGeometry(&w, &axle);
        GroundAt(&w, w.hubPosition.z - axle.tyreRadius + c.pressDepth);
        Vec3f sum = StepWheel(&w, axle, &car);
        if (c.stopped) {
            EXPECT_EQ(w.compressionVelocity, 0.0f);
            // The stop passes every force of the wheel to the body.
            EXPECT_FLOAT_EQ(w.bodyForce.z, sum.z);
        } else {
            EXPECT_NE(w.compressionVelocity, 0.0f);
            EXPECT_GT(std::fabs(w.bodyForce.z - sum.z), 1.0f);
        }
    }
}

TEST(WheelStep, RimOnTheGround) {
    Prepare();
    CarAxle axle;
    FillAxle(&axle);
    const float clearance = axle.tyreRadius - axle.rimRadius - 0.02f;
    auto press = [&](float depth, float unsprung, CarWheel* w) {
        MakeWheel(w, axle);
        w->unsprungMass = unsprung;
        PhysicsObject car;
        GroundAt(w, w->hubPosition.z - axle.tyreRadius + depth);
        StepWheel(w, axle, &car);
    };
    CarWheel light, heavy;
    // Beyond the rim clearance: low grip and a stiff force that grows with the unsprung mass.
    press(clearance + 0.005f, 20.0f, &light);
    press(clearance + 0.005f, 40.0f, &heavy);
    EXPECT_EQ(light.gripFactor, 0.25f);
    EXPECT_EQ(light.contactLength, 0.0f);
    EXPECT_NEAR(heavy.normalForce - light.normalForce, 0.005f * 20.0f * 50000.0f, 1.0f);
    // Within it: the pressure's grip, the mass plays no part.
    press(clearance - 0.005f, 20.0f, &light);
    press(clearance - 0.005f, 40.0f, &heavy);
    EXPECT_GT(light.gripFactor, 1.0f);
    EXPECT_GT(light.contactLength, 0.0f);
    EXPECT_FLOAT_EQ(heavy.normalForce, light.normalForce);
}

TEST(WheelStep, ContactMovesAcrossTheTreadWithCamberAndFadesBeyondSixtyDegrees) {
    Prepare();
    // The wheel's axle is world x; the ground is tilted about the rolling
    // direction (y) so that the camber sine a . n is the case's value. The
    // contact moves along l = f x n by -camber sine x profile radius, at most
    // half the tyre width, and fades to nothing from 60 to 90 degrees.
    struct Case {
        float camberSine;
        float width;
        float along;  // expected (contact point - lowest point) . l
    };
    const float fade95 = (1.0f - 0.95f) * 7.4626865f;
    const Case cases[] = {
        {0.0f, 0.2f, 0.0f},
        {0.5f, 0.2f, -0.05f},
        {0.85f, 0.2f, -0.085f},  // just below 60 degrees: no fade
        {0.85f, 0.12f, -0.06f},  // held to half the width
        {0.95f, 0.2f, -0.095f * fade95},
        {-0.95f, 0.2f, 0.095f * fade95},
        {0.999f, 0.2f, -0.0999f * 0.001f * 7.4626865f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "camber sine " << c.camberSine << ", width " << c.width);
        CarAxle axle;
        FillAxle(&axle);
        axle.tyreWidth = c.width;
        CarWheel w;
        MakeWheel(&w, axle);
        const float nz = std::sqrt(1.0f - c.camberSine * c.camberSine);
        const Vec3f n{c.camberSine, 0.0f, nz};
        const Vec3f lowest = Add(w.hubPosition, w.contactOffset);
        w.previousHubPoint = lowest;  // standing still
        w.groundValid = 1;
        w.groundNormal = n;
        w.groundPoint = Add(lowest, Scale(n, 0.02f));
        w.groundFriction = GripTable[axle.tyreType][0];
        PhysicsObject car;
        StepWheel(&w, axle, &car);
        ASSERT_EQ(w.inContact, 1);
        const Vec3f l{nz, 0.0f, -c.camberSine};
        const Vec3f moved = Sub(w.contactPoint, lowest);
        EXPECT_NEAR(moved.x * l.x + moved.y * l.y + moved.z * l.z, c.along, 1e-5f);
        EXPECT_NEAR(w.camberSine, c.camberSine, 1e-6f);
    }
}

TEST(WheelStep, SegmentOnTheGroundFollowsTheRotation) {
    Prepare();
    const float seg = 6.28318531f / 16.0f;
    struct Case {
        float angle;
        int segment;
    };
    const Case cases[] = {
        {0.0f, 0},       {-seg, 15},      {0.5f * seg, 0},  // half a segment: the even one
        {1.5f * seg, 2}, {2.4f * seg, 2}, {15.6f * seg, 0}, {-7.0f * seg, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        CarAxle axle;
        FillAxle(&axle);
        axle.frozenRotation = 1;
        CarWheel w;
        MakeWheel(&w, axle);
        PhysicsObject car;
        w.rotationAngle = c.angle;
        w.angleStep = 0.01f;
        w.spinSpeed = 20.0f;
        GroundAt(&w, w.hubPosition.z - axle.tyreRadius + 0.01f);
        CarWheel before = w;
        StepWheel(&w, axle, &car);
        EXPECT_EQ(w.rotationAngle, c.angle);
        for (int s = 0; s < TYRE_SEGMENTS; ++s) {
            bool heated = w.segments[s].strips[1].treadHeat != before.segments[s].strips[1].treadHeat;
            EXPECT_EQ(heated, s == c.segment) << "segment " << s;
        }
    }
}

TEST(WheelStep, WornThroughTyreIsDestroyed) {
    Prepare();
    QuarterCar q;
    q.holdVelocity = true;
    q.position.z = -0.085f;
    q.velocity = Vec3f{0.0f, 10.0f, 0.0f};
    q.forceSpin = true;
    q.spin = 1.5f * 10.0f / q.axle.tyreRadius;
    const float minDepth = 0.009f * q.axle.tyreRadius;
    for (TyreSegment& s : q.wheel.segments)
        for (TyreStrip& t : s.strips) {
            float T = TreadTemperature(&q.wheel, &q.axle, 0, 0);
            t.depth = minDepth * 1.0001f;
            t.treadHeat = TreadCapacity(&q.axle, t.depth) * T;
        }
    for (int i = 0; i < 1000 && !q.wheel.destroyed; ++i) q.Step();
    ASSERT_EQ(q.wheel.destroyed, 1);
    EXPECT_TRUE(CarWheel::IsWorn(&q.wheel, 100));
    q.Step();
    EXPECT_FLOAT_EQ(q.wheel.pressure, 0.1f * q.wheel.coldPressure);
    // No further wear and no heat from the road.
    CarWheel before = q.wheel;
    q.SubStep(kSubStep);
    for (int s = 0; s < TYRE_SEGMENTS; ++s)
        for (int j = 0; j < TYRE_STRIPS; ++j) {
            EXPECT_EQ(q.wheel.segments[s].strips[j].depth, before.segments[s].strips[j].depth);
            EXPECT_EQ(q.wheel.segments[s].strips[j].treadHeat, before.segments[s].strips[j].treadHeat);
            EXPECT_GE(q.wheel.segments[s].strips[j].depth, minDepth);
        }
}

TEST(WheelStep, LooseGroundDirtiesTheTyreAndFirmGroundCleansIt) {
    Prepare();
    QuarterCar q;
    q.holdVelocity = true;
    q.position.z = -0.085f;
    q.velocity = Vec3f{0.0f, 10.0f, 0.0f};
    auto maxDirt = [&]() {
        float m = 0.0f;
        for (const TyreSegment& s : q.wheel.segments) m = std::fmax(m, s.dirt);
        return m;
    };
    struct Phase {
        int surface;
        float seconds, atLeast, atMost;
    };
    const Phase phases[] = {
        {2, 20.0f, 0.079f, 0.0805f},  // gravel: 8 %
        {4, 20.0f, 0.159f, 0.16f},    // sand: 16 %
        {2, 5.0f, 0.159f, 0.16f},     // a cleaner loose surface takes none off
        {0, 200.0f, 0.0f, 0.0f},      // asphalt wears it off
    };
    for (const Phase& p : phases) {
        SCOPED_TRACE(p.surface);
        q.surface = p.surface;
        q.Run(p.seconds);
        EXPECT_GE(maxDirt(), p.atLeast);
        EXPECT_LE(maxDirt(), p.atMost);
    }
    EXPECT_EQ(q.wheel.dirtByte, 0);
}

TEST(WheelStep, SuspensionDamageFromOverload) {
    Prepare();
    CarAxle axle;
    FillAxle(&axle);
    CarWheel w;
    MakeWheel(&w, axle);
    PhysicsObject car;
    w.compressionThreshold = 2000.0f;
    w.compressionDamageRate = 5.0f;
    w.compression = 0.07f;
    CarWheel::UpdateGeometry(&w, &axle);
    GroundAt(&w, w.hubPosition.z - axle.tyreRadius + 0.03f);
    // Coarse steps never damage.
    CarWheel coarse = w;
    StepArgs c;
    c.full = false;
    c.dt = 0.01f;
    for (int i = 0; i < 50; ++i) StepWheel(&coarse, axle, &car, c);
    EXPECT_EQ(coarse.travelOffset, 0.0f);
    EXPECT_EQ(coarse.suspensionDamage, DAMAGE_SOUND);

    for (int i = 0; i < 20000 && w.suspensionDamage != DAMAGE_AT_LIMIT; ++i) {
        w.compression = 0.07f;
        w.compressionVelocity = 0.0f;
        CarWheel::UpdateGeometry(&w, &axle);
        StepWheel(&w, axle, &car);
        if (i == 0) {
            EXPECT_GT(w.travelOffset, 0.0f);
            EXPECT_EQ(w.suspensionDamage, DAMAGE_DAMAGED);
        }
    }
    EXPECT_EQ(w.suspensionDamage, DAMAGE_AT_LIMIT);
    EXPECT_FLOAT_EQ(w.travelOffset, 0.03f * axle.tyreRadius);
    EXPECT_EQ(w.springRate, 0.0f);
}

TEST(WheelStep, SideContactAgainstAWall) {
    Prepare();
    CarAxle axle;
    FillAxle(&axle);
    CarWheel w;
    MakeWheel(&w, axle);
    w.suspensionType = SUSPENSION_SWING_ARM;
    w.side = 1.0f;
    w.axleAngleCos = 0.0f;
    w.axleAngleSin = 1.0f;
    w.basePosition = Vec3f{0.7f, 0.0f, 0.0f};
    w.lowerPivot = Vec3f{0.25f, 0.0f, 0.1f};
    w.upperPoint = Vec3f{0.62f, 0.0f, 0.45f};
    w.instantCentre[0] = 0.37f;
    w.instantCentre[1] = 0.35f;
    w.sideThreshold = 500.0f;
    w.sideDamageRate = 0.5f;
    CarWheel::UpdateGeometry(&w, &axle);
    PhysicsObject car;
    car.stiffness = 60000.0f;
    car.damping = 300.0f;
    car.friction = 0.8f;
    GroundAt(&w, -5.0f);  // in the air: only the wall acts
    // A wall 2 cm inside the wheel's outer face, facing the car, a little turned.
    const float outer = w.hubPosition.x + axle.tyreWidth / 2.0f + axle.hubOffset;
    w.sidePlaneValid = 1;
    w.sideNormal = Vec3f{-1.0f, 0.0f, 0.0f};
    w.sidePoint = Vec3f{outer - 0.02f, 0.0f, w.hubPosition.z};
    w.sideFriction = 1.0f;
    w.sideProbe.normal = Vec3f{-0.9950f, 0.0998f, 0.0f};
    car.fixedSurfaceForce = Vec3f{0.0f, 0.0f, 0.0f};
    StepWheel(&w, axle, &car);
    EXPECT_EQ(w.sideContact, 1);
    // Spring on the depth plus damping at the depth rate's limit of 4 m/s.
    EXPECT_NEAR(car.fixedSurfaceForce.x, -(60000.0f * 0.02f + 4.0f * 300.0f), 50.0f);
    EXPECT_LT(w.bodyForce.x, -1000.0f);
    // The push bends the toe and shortens the lower arm.
    EXPECT_NE(w.toeOffset, 0.0f);
    EXPECT_EQ(w.toeDamage, DAMAGE_DAMAGED);
    EXPECT_GT(w.lowerArmShortening, 0.0f);
    EXPECT_EQ(w.lowerArmDamage, DAMAGE_DAMAGED);
    // Friction along the wall is limited by the normal force.
    w.sideAnchor = Vec3f{w.sideAnchor.x, 1.0f, w.sideAnchor.z};
    StepWheel(&w, axle, &car);
    const float normal = 60000.0f * 0.02f;  // the depth no longer changes
    EXPECT_GT(std::fabs(w.bodyForce.y), 0.5f * 0.8f * normal);
    EXPECT_LE(std::fabs(w.bodyForce.y), 0.8f * normal * 1.05f);
    // Away from the wall the contact ends.
    w.sidePlaneValid = 0;
    StepWheel(&w, axle, &car);
    EXPECT_EQ(w.sideContact, 0);
    EXPECT_EQ(w.previousSideDepth, 0.0f);
}

TEST(WheelStep, SteeringTorqueOnlyFromAFrontWheelInFullSteps) {
    Prepare();
    CarAxle axle;
    FillAxle(&axle);
    for (int axleIndex : {0, 1}) {
        CarWheel w;
        MakeWheel(&w, axle);
        PhysicsObject car;
        w.axleIndex = axleIndex;
        w.steeringAxis = Vec3f{0.0f, 0.1f, 0.995f};
        w.hubPosition.y = 0.0f;
        GroundAt(&w, w.hubPosition.z - axle.tyreRadius + 0.01f);
        w.deflectionVector = Vec3f{0.005f, 0.0f, 0.0f};  // the tread pulled sideways
        float torque = 0.0f;
        StepWheel(&w, axle, &car, StepArgs(), &torque);
        if (axleIndex == 0)
            EXPECT_EQ(torque, 0.0f);
        else
            EXPECT_NE(torque, 0.0f);
    }
}

TEST(WheelStep, InputsThatAreNotNumbersTakeTheirNeutralValues) {
    Prepare();
    CarAxle axle;
    FillAxle(&axle);
    auto prepared = [&](CarWheel* w) {
        MakeWheel(w, axle);
        GroundAt(w, w->hubPosition.z - axle.tyreRadius + 0.01f);
        w->spinSpeed = 5.0f;
        w->angleStep = 5.0f * kSubStep;
        w->previousHubPoint = w->hubPosition;
    };
    PhysicsObject car;
    struct Case {
        const char* name;
        void (*spoil)(StepArgs*);
        void (*neutral)(StepArgs*, const CarWheel&);
    };
    const Case cases[] = {
        {"brake", [](StepArgs* s) { s->brake = NAN; }, [](StepArgs* s, const CarWheel&) { s->brake = 0.0f; }},
        {"gravity", [](StepArgs* s) { s->gravity = NAN; },
         [](StepArgs* s, const CarWheel&) { s->gravity = -9.81f; }},
        {"force",
         [](StepArgs* s) {
             s->force = Vec3f{NAN, 2.0f, INFINITY};
         },
         [](StepArgs* s, const CarWheel&) {
             s->force = Vec3f{0.0f, 2.0f, 0.0f};
         }},
        {"hub",
         [](StepArgs* s) {
             s->useHub = true;
             s->hub = Vec3f{NAN, 0.0f, 0.0f};
         },
         [](StepArgs* s, const CarWheel& w) {
             s->useHub = true;
             s->hub = w.previousHubPoint;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CarWheel spoilt, clean;
        prepared(&spoilt);
        prepared(&clean);
        StepArgs a, b;
        c.spoil(&a);
        c.neutral(&b, clean);
        Vec3f sa = StepWheel(&spoilt, axle, &car, a);
        Vec3f sb = StepWheel(&clean, axle, &car, b);
        EXPECT_TRUE(StateIsFinite(spoilt));
        EXPECT_EQ(std::memcmp(&spoilt, &clean, sizeof spoilt), 0);
        EXPECT_EQ(std::memcmp(&sa, &sb, sizeof sa), 0);
    }

    // An orientation or time step that is not a number.
    CarWheel w;
    prepared(&w);
    StepArgs bad;
    bad.orientation.m[1][1] = NAN;
    StepWheel(&w, axle, &car, bad);
    EXPECT_TRUE(StateIsFinite(w));
    CarWheel before = w;
    bad = StepArgs();
    bad.dt = NAN;
    StepWheel(&w, axle, &car, bad);
    EXPECT_EQ(std::memcmp(&w, &before, sizeof w), 0);  // no time passed

    // A state that stopped being a number returns to a fresh wheel's values.
    prepared(&w);
    w.spinSpeed = NAN;
    w.compressionVelocity = INFINITY;
    w.segments[3].strips[0].treadHeat = NAN;
    w.airHeat = NAN;
    StepWheel(&w, axle, &car);
    EXPECT_TRUE(StateIsFinite(w));
    EXPECT_EQ(w.spinSpeed, 0.0f);
    EXPECT_EQ(w.compressionVelocity, 0.0f);
    EXPECT_NEAR(AirTemperature(&w), TYRE_AMBIENT_K, 1e-3f);

    // Any one value of the moving state that is not a number, wherever it
    // lies in the wheel, is found and put back (the first and last of the
    // row of contact values, a vector inside it, the values outside it and
    // the segment on the ground).
    struct Spoilt {
        const char* name;
        float* (*field)(CarWheel*);
    };
    const Spoilt fields[] = {
        {"peakSlip", [](CarWheel* v) { return &v->peakSlip; }},
        {"gripFactor", [](CarWheel* v) { return &v->gripFactor; }},
        {"dragAnchor.z", [](CarWheel* v) { return &v->dragAnchor.z; }},
        {"rotationAngle", [](CarWheel* v) { return &v->rotationAngle; }},
        {"toeOffset", [](CarWheel* v) { return &v->toeOffset; }},
        {"rimHeat", [](CarWheel* v) { return &v->rimHeat; }},
        {"lowerArmShortening", [](CarWheel* v) { return &v->lowerArmShortening; }},
        {"hubPosition.y", [](CarWheel* v) { return &v->hubPosition.y; }},
        {"previousSideDepth", [](CarWheel* v) { return &v->previousSideDepth; }},
        {"stripLoads[2]", [](CarWheel* v) { return &v->stripLoads[2]; }},
        {"dirt", [](CarWheel* v) { return &v->segments[8].dirt; }},
        {"carcassHeat[1]", [](CarWheel* v) { return &v->segments[8].carcassHeat[1]; }},
    };
    for (const Spoilt& f : fields) {
        SCOPED_TRACE(f.name);
        for (float bad : {NAN, INFINITY}) {
            prepared(&w);
            w.rotationAngle = 3.14159265f;  // segment 8 on the ground
            *f.field(&w) = bad;
            StepWheel(&w, axle, &car);
            EXPECT_TRUE(StateIsFinite(w));
        }
    }

    // A wheel whose parameters were all cleared still steps to numbers.
    CarAxle zeroAxle;  // cleared by its construction
    CarWheel zero;
    std::memset(&zero, 0, sizeof zero);
    CarWheel::Init(&zero);
    zero.suspensionType = SUSPENSION_SLIDER;
    GroundAt(&zero, 0.0f);
    for (bool full : {true, false}) {
        StepArgs s;
        s.full = full;
        s.force = Vec3f{1.0f, 2.0f, 3.0f};
        for (int i = 0; i < 10; ++i) StepWheel(&zero, zeroAxle, &car, s);
        CarWheel::UpdateTemperatures(&zero, &zeroAxle, 0.01f, 1.0f, false);
        EXPECT_TRUE(StateIsFinite(zero));
    }
}

// A car's wheels stepped together give the bytes of the steps one after
// another: the wheels, their force sums, the steering torque, the car's wall
// force and the pushes on a body that two wheels touch, in their order.
TEST(WheelStep, WheelsSteppedTogetherMatchTheirStepsOneByOne) {
    Prepare();
    CarAxle rear, front;
    FillAxle(&rear);
    FillAxle(&front, 3);
    front.tyreRadius *= 1.05f;
    struct Run {
        CarWheel wheels[4];
        PhysicsObject car, body;
        BodyPushLog log;
    };
    auto build = [&](Run* r) {
        r->body.dynamic = 1;
        r->body.stiffness = 40000.0f;
        r->body.damping = 200.0f;
        r->car.stiffness = 60000.0f;
        r->car.damping = 300.0f;
        r->car.friction = 0.8f;
        r->log.count = 0;
        r->car.pushLog = &r->log;
        for (int k = 0; k < 4; ++k) {
            CarWheel& w = r->wheels[k];
            MakeWheel(&w, k < 2 ? rear : front);
            w.axleIndex = k < 2 ? 0 : 1;
            w.side = (k & 1) ? 1.0f : -1.0f;
            w.steerAngle = k < 2 ? 0.0f : 0.05f * w.side;
            w.spinSpeed = 20.0f + float(k);
            w.angleStep = w.spinSpeed * kSubStep;
            w.previousHubPoint = w.hubPosition;
        }
        // 0 rolls on the moving body, 1 is in the air against the body as a
        // wall, 2 rolls on the road, 3 on the body with a spin that is no number.
        GroundAt(&r->wheels[0], r->wheels[0].hubPosition.z - rear.tyreRadius + 0.012f);
        r->wheels[0].groundProbe.body = &r->body;
        GroundAt(&r->wheels[1], -5.0f);
        CarWheel& wall = r->wheels[1];
        const float outer = wall.hubPosition.x + rear.tyreWidth / 2.0f + rear.hubOffset;
        wall.sidePlaneValid = 1;
        wall.sideNormal = Vec3f{-1.0f, 0.0f, 0.0f};
        wall.sidePoint = Vec3f{outer - 0.015f, 0.0f, wall.hubPosition.z};
        wall.sideFriction = 1.0f;
        wall.sideProbe.body = &r->body;
        GroundAt(&r->wheels[2], r->wheels[2].hubPosition.z - front.tyreRadius + 0.008f);
        GroundAt(&r->wheels[3], r->wheels[3].hubPosition.z - front.tyreRadius + 0.01f);
        r->wheels[3].groundProbe.body = &r->body;
        r->wheels[3].spinSpeed = NAN;
    };
    Run one, all;
    build(&one);
    build(&all);
    for (int sub = 0; sub < 3; ++sub) {
        WheelStepInput in[4];
        const CarAxle* axles[4];
        CarWheel* wheelsOne[4];
        CarWheel* wheelsAll[4];
        Vec3f sumsOne[4], sumsAll[4];
        for (int k = 0; k < 4; ++k) {
            axles[k] = k < 2 ? &rear : &front;
            wheelsOne[k] = &one.wheels[k];
            wheelsAll[k] = &all.wheels[k];
            sumsOne[k] = sumsAll[k] = Vec3f{0.5f * float(k), -0.25f, 10.0f};
        }
        for (int k = 0; k < 4; ++k) {
            in[k] = WheelStepInput{Identity(), one.wheels[k].hubPosition, 30.0f * float(k), kSubStep,
                                   1.0f / kSubStep, kGravity, WHEEL_STEP_FULL, false, false, &one.car};
        }
        float steerOne = 0.0f, steerAll = 0.0f;
        for (int k = 0; k < 4; ++k) CarWheel::Step(wheelsOne[k], axles[k], in[k], &sumsOne[k], &steerOne);
        for (WheelStepInput& i : in) i.car = &all.car;
        CarWheel::StepAll(4, wheelsAll, axles, in, sumsAll, &steerAll);
        for (int k = 0; k < 4; ++k) {
            // The wheels are compared without their touched bodies (each run has its own).
            CarWheel a = one.wheels[k], b = all.wheels[k];
            a.groundProbe.body = a.sideProbe.body = b.groundProbe.body = b.sideProbe.body = nullptr;
            EXPECT_EQ(std::memcmp(&a, &b, sizeof(CarWheel)), 0) << "wheel " << k;
            EXPECT_EQ(std::memcmp(&sumsOne[k], &sumsAll[k], sizeof(Vec3f)), 0) << "wheel " << k;
        }
        EXPECT_EQ(std::memcmp(&steerOne, &steerAll, sizeof steerOne), 0);
        EXPECT_EQ(std::memcmp(&one.car.fixedSurfaceForce, &all.car.fixedSurfaceForce, sizeof(Vec3f)), 0);
    }
    // Both wheels on the body and the one against it pushed it, every sub-step.
    ASSERT_EQ(one.log.count, all.log.count);
    EXPECT_EQ(one.log.count, 9);
    for (int i = 0; i < one.log.count; ++i) {
        const BodyPush& a = one.log.pushes[i];
        const BodyPush& b = all.log.pushes[i];
        EXPECT_EQ(a.body == &one.body, b.body == &all.body) << i;
        EXPECT_EQ(std::memcmp(&a.j, &b.j, sizeof a.j), 0) << i;
        EXPECT_EQ(std::memcmp(&a.at, &b.at, sizeof a.at), 0) << i;
        EXPECT_EQ(a.form, b.form) << i;
    }
    EXPECT_NE(std::memcmp(&one.log.pushes[0].j, &one.log.pushes[1].j, sizeof(Vec3f)), 0);
}

TEST(WheelStep, RepeatedRunsGiveTheSameBytes) {
    Prepare();
    auto run = [](QuarterCar* q) {
        q->slope = 8.0f * kDeg;
        q->surface = 0;
        q->driveTorque = 250.0f;
        q->Run(2.0f);
        q->surface = 2;
        q->Run(1.0f);
        q->driveTorque = 0.0f;
        q->brakeTorque = 900.0f;
        q->Run(1.0f);
    };
    QuarterCar a, b;
    run(&a);
    run(&b);
    EXPECT_GT(a.subSteps, 0);
    EXPECT_NE(a.position.y, 0.0f);
    EXPECT_EQ(std::memcmp(&a.wheel, &b.wheel, sizeof a.wheel), 0);
    EXPECT_EQ(std::memcmp(&a.position, &b.position, sizeof a.position), 0);
    EXPECT_EQ(std::memcmp(&a.velocity, &b.velocity, sizeof a.velocity), 0);
}

// A quarter-car drive (uphill on asphalt, then loose ground, braking, and
// coarse steps) against a hash kept here, over what the wheel step leaves
// behind after every 10 ms: a change of floating-point flags, of the order
// of operations or of a constant shows up as a new hash. Only change the
// pinned value for a change of the simulation that is meant.
constexpr uint64_t kQuarterCarPinnedHash = 0x619c00db32c6009ull;

uint64_t QuarterCarDriveHash() {
    Prepare();
    QuarterCar q;
    uint64_t hash = testutil::kFnvStart;
    auto add = [&hash](const auto& v) { hash = testutil::Fnv1a(&v, sizeof v, hash); };
    auto record = [&] {
        const CarWheel& w = q.wheel;
        add(q.position), add(q.velocity), add(w.bodyForce), add(w.contactPoint), add(w.deflectionVector);
        add(w.spinSpeed), add(w.rotationAngle), add(w.compression), add(w.compressionVelocity);
        add(w.pressure), add(w.normalForce), add(w.tyreLoad), add(w.gripFactor), add(w.combinedSlip);
        add(w.frictionCoefficient), add(w.airHeat), add(w.rimHeat), add(w.stripLoads);
        for (const TyreSegment& s : w.segments) add(s);
    };
    auto drive = [&](float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 100.0f + 0.5f); ++i) q.Step(), record();
    };
    q.slope = 8.0f * kDeg;
    q.driveTorque = 250.0f;
    drive(2.0f);
    q.surface = 2;
    drive(1.0f);
    q.driveTorque = 0.0f;
    q.brakeTorque = 900.0f;
    drive(1.0f);
    q.coarse = true;
    q.brakeTorque = 0.0f;
    q.driveTorque = 120.0f;
    drive(1.0f);
    EXPECT_NE(q.position.y, 0.0f);
    return hash;
}

TEST(WheelStep, QuarterCarDriveMatchesItsPinnedHash) {
    const uint64_t hash = QuarterCarDriveHash();
    EXPECT_EQ(hash, kQuarterCarPinnedHash) << std::hex << "0x" << hash;
}

// The same drive in a process whose real back-ends are up and drawing (an
// SDL window, OpenGL on Mesa's software renderer, SDL's controllers and
// sound): the drivers leave the simulation's floating-point state alone.
TEST(DisplayWheelStep, QuarterCarDriveKeepsItsPinnedHashOnTheRealBackEnds) {
    VKR_NEED_REAL_BACKENDS(real);
    ASSERT_TRUE(real.StartDrawing(320, 240));
    ASSERT_TRUE(real.DrawFrame());
    const uint64_t hash = QuarterCarDriveHash();
    EXPECT_EQ(hash, kQuarterCarPinnedHash) << std::hex << "0x" << hash;
    ASSERT_TRUE(real.DrawFrame());
}
