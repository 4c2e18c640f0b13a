#pragma once
// A wheel and axle of an ordinary road car, and a quarter car to run them:
// a point mass on one wheel that the wheel's force moves, over a flat or
// tilted plane, stepped in the car's order (compression, hub placement,
// ground plane, wheel step, body motion, thermal step every 10 ms).
#include <cmath>
#include <cstring>

#include "car/tyre_curve.h"
#include "car/vecops.h"
#include "car/vehicleclass.h"
#include "car/wheel.h"

namespace wheelfx {

constexpr float kSubStep = 0.0005f;  // 20 sub-steps of a 10 ms step
constexpr float kGravity = -9.81f;

inline void Prepare() {
    BuildAxisCurves();
    InitGripTable();
}

// Fills the axle's tyre and suspension values (the drawn model is left alone).
inline void FillAxle(CarAxle* axle, int tyreType = 2) {
    CarAxle& a = *axle;
    a.present = 1;
    a.frozenRotation = 0;
    a.tyreWarmerTemperature = 0;
    a.tyreWidth = 0.2f;
    a.rimRadius = 0.2f;
    a.rimWidth = 0.18f;
    a.kingpinAngle = 0.1f;
    a.hubOffset = 0.02f;
    a.lowerArmLength = 0.4f;
    a.upperArmLength = 0.3f;
    a.uprightLength = 0.15f;
    a.tyreType = tyreType;
    a.tyreRadius = 0.3f;
    a.profileRadius = 0.1f;
    a.rimMass = 8.0f;
    // Per segment: a third of the tread's width by the segment's length, and
    // the segment's length by the sidewall's height.
    a.rubberDensityFactor = a.tyreWidth / 3.0f * (6.2831853f * a.tyreRadius / 16.0f);
    a.carcassFactor = 6.2831853f * a.tyreRadius / 16.0f * (a.tyreRadius - a.rimRadius);
    a.contactStiffnessFactor = 1.0f;
    a.radialStiffness = 1.2f;
    a.tyreDamping = 200.0f;
    a.wheels[0] = a.wheels[1] = nullptr;
}

// A right-hand slider-suspended wheel with new tyres, hub 0.3 m above the
// reference point at zero compression.
inline void MakeWheel(CarWheel* w, const CarAxle& axle) {
    std::memset(w, 0, sizeof *w);
    w->staticHubHeight = 0.3f;
    w->springRate = 40000.0f;
    w->bumpDamping = 2500.0f;
    w->reboundDamping = 3500.0f;
    w->spinInertia = 1.2f;
    w->maxCompression = 0.15f;
    w->unsprungMass = 25.0f;
    w->side = 1.0f;
    w->coldPressure = 200000.0f;
    w->airMass = (TYRE_P0 + w->coldPressure) / TYRE_P0 * 0.03f * 1.205f;
    w->suspensionType = SUSPENSION_SLIDER;
    w->steeringAxis = Vec3f{0.0f, 0.0f, 1.0f};
    w->axleDirection = Vec3f{1.0f, 0.0f, 0.0f};
    w->contactOffset = Vec3f{0.0f, 0.0f, -axle.tyreRadius};
    w->suspensionAxis = Vec3f{0.0f, 0.0f, 1.0f};
    w->compressionThreshold = 1.0e9f;
    w->sideThreshold = 1.0e9f;
    CarWheel::Init(w);
    CarWheel::InitTyre(w, &axle, false);
    CarWheel::ResetDamage(w);
    CarWheel::UpdateGeometry(w, &axle);
}

inline Mat3f Identity() { return Mat3f{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}}; }

using vecops::Add;
using vecops::Scale;
using vecops::Sub;

// The vectors that the car keeps relative to its reference position move
// back by the distance the reference moved.
inline void ShiftWheel(CarWheel* w, Vec3f moved) {
    w->previousHubPoint = Sub(w->previousHubPoint, moved);
    w->contactPoint = Sub(w->contactPoint, moved);
    w->dragAnchor = Sub(w->dragAnchor, moved);
    w->sideAnchor = Sub(w->sideAnchor, moved);
}

struct QuarterCar {
    CarAxle axle;
    CarWheel wheel;
    PhysicsObject car;                 // stiffness, friction and damping of the side contact
    Vec3f position{0.0f, 0.0f, 0.0f};  // reference point, world
    Vec3f velocity{0.0f, 0.0f, 0.0f};
    float mass = 300.0f;  // sprung mass
    float slope = 0.0f;   // rad, uphill along +y
    int surface = 0;
    float brakeTorque = 0.0f;
    float driveTorque = 0.0f;
    bool coarse = false;
    bool holdVelocity = false;  // keep the body's velocity (driven at a set speed)
    bool forceSpin = false;     // set the spin before every sub-step
    float spin = 0.0f;
    float steeringTorque = 0.0f;
    int subSteps = 0;

    explicit QuarterCar(int tyreType = 2) {
        FillAxle(&axle, tyreType);
        MakeWheel(&wheel, axle);
        car.stiffness = 60000.0f;
        car.damping = 300.0f;
        car.friction = 0.8f;
    }

    Vec3f GroundNormal() const { return Vec3f{0.0f, -std::sin(slope), std::cos(slope)}; }

    void SubStep(float h) {
        CarWheel& w = wheel;
        if (w.suspensionType != SUSPENSION_RIGID && !coarse) CarWheel::AdvanceCompression(&w, &axle, h);
        // The ground plane passes through the world origin.
        w.groundValid = 1;
        w.groundNormal = GroundNormal();
        w.groundPoint = Scale(position, -1.0f);
        w.groundFriction = GripTable[axle.tyreType][surface];
        w.surfaceIndex = surface;
        if (forceSpin) w.spinSpeed = spin;
        w.driveTorque = driveTorque;
        Vec3f forceSum{0.0f, 0.0f, 0.0f};
        WheelStepInput in{Identity(),
                          w.hubPosition,
                          brakeTorque,
                          h,
                          1.0f / h,
                          kGravity,
                          coarse ? WHEEL_STEP_COARSE : WHEEL_STEP_FULL,
                          false,
                          false,
                          &car};
        CarWheel::Step(&w, &axle, in, &forceSum, &steeringTorque);
        Vec3f force = Add(w.bodyForce, Vec3f{0.0f, 0.0f, mass * kGravity});
        if (!holdVelocity) velocity = Add(velocity, Scale(force, h / mass));
        Vec3f moved = Scale(velocity, h);
        position = Add(position, moved);
        ShiftWheel(&w, moved);
        ++subSteps;
    }

    // One 10 ms car step.
    void Step() {
        if (coarse) {
            SubStep(0.01f);
        } else {
            for (int i = 0; i < 20; ++i) SubStep(kSubStep);
        }
        float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
        CarWheel::UpdateTemperatures(&wheel, &axle, 0.01f, std::sqrt(speed + 1.0f), false);
    }

    void Run(float seconds) {
        int steps = static_cast<int>(seconds * 100.0f + 0.5f);
        for (int i = 0; i < steps; ++i) Step();
    }
};

// Mean over the sixteen segments of one strip's tread temperature.
inline float MeanTread(const CarWheel& w, const CarAxle& axle, int strip) {
    float sum = 0.0f;
    for (int s = 0; s < TYRE_SEGMENTS; ++s) sum += TreadTemperature(&w, &axle, s, strip);
    return sum / TYRE_SEGMENTS;
}

}  // namespace wheelfx
