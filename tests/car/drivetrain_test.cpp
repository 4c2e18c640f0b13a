// The drivetrain, steering and driving aids of one sub-step, and the
// pedal and handbrake rules of the car step, on generated cars.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "car/car_fixture.h"
#include "shell/messages.h"
#include "world/empty_world.h"

namespace {

std::unique_ptr<Car> Load(const char* code) { return std::unique_ptr<Car>(carfx::LoadCar(code)); }

// The drive torques the differential of the driven rear axle hands out for
// a clutch torque, with the two wheels spinning at the given speeds.
void RearTorques(Car* car, uint8_t diffType, float leftSpin, float rightSpin, float* left, float* right) {
    car->setup->rear.diffType = diffType;
    car->diffActive[0] = 0;
    car->gear = 2;
    car->engine.engagement = car->gearRatios[2] * car->finalDrive;
    car->engine.clutchTorque = 100.0f;
    CarWheel& L = *car->axles[0].wheels[0];
    CarWheel& R = *car->axles[0].wheels[1];
    L.spinSpeed = leftSpin;
    R.spinSpeed = rightSpin;
    car->SplitDriveTorque(0.0005f);
    *left = L.driveTorque;
    *right = R.driveTorque;
}

TEST(Drivetrain, TheRearDifferentials) {
    auto car = Load("SAC");  // rear drive
    ASSERT_TRUE(car);
    const float total = car->driveSplit[0] * 100.0f * car->gearRatios[2] * car->finalDrive;
    float l, r;
    // Open: exactly half each, whatever the speeds.
    RearTorques(car.get(), DIFF_OPEN, 10.0f, 30.0f, &l, &r);
    EXPECT_FLOAT_EQ(l, 0.5f * total);
    EXPECT_FLOAT_EQ(r, 0.5f * total);
    // Viscous: the faster wheel gives torque to the slower.
    car->setup->rear.viscousTorque = 5;
    RearTorques(car.get(), DIFF_VISCOUS, 10.0f, 30.0f, &l, &r);
    EXPECT_FLOAT_EQ(l - r, 2.0f * 20.0f * 5.0f);
    // Clutch pack with a preload: never more than equalises the speeds in
    // one sub-step.
    car->setup->rear.lockingPower = 80;
    car->setup->rear.diffPreload = 80;
    RearTorques(car.get(), DIFF_CLUTCH_PACK, 10.0f, 10.002f, &l, &r);
    const float cap = 0.002f * car->axles[0].wheels[1]->spinInertia * 0.5f / 0.0005f;
    EXPECT_NEAR(l - r, 2.0f * cap, 1e-3f);
    EXPECT_NEAR(l + r, total, 1e-3f);
}

TEST(Drivetrain, ALockedAxleLeavesItsWheelsTogether) {
    auto car = Load("HLN");
    ASSERT_TRUE(car);
    car->diffActive[0] = 1;
    car->axles[0].wheels[0]->spinSpeed = 20.0f;
    car->axles[0].wheels[1]->spinSpeed = 24.0f;
    car->axles[0].wheels[1]->rotationAngle = 2.0f;
    car->UpdateWheels(0.0005f, 0, -9.81f);
    const CarWheel& L = *car->axles[0].wheels[0];
    const CarWheel& R = *car->axles[0].wheels[1];
    EXPECT_EQ(L.spinSpeed, R.spinSpeed);
    EXPECT_EQ(L.angleStep, R.angleStep);
    EXPECT_EQ(L.rotationAngle, R.rotationAngle);
}

TEST(Drivetrain, SteeredWheelsAndParallelSteer) {
    auto car = Load("POR");
    ASSERT_TRUE(car);
    car->steer[0] = 0.2f;
    car->steerTargets[2] = 0.2f;
    car->SetSteeringDirect();
    EXPECT_EQ(car->turnDirection, 1);
    EXPECT_FLOAT_EQ(car->turnRadius, car->wheelbase / std::tan(0.2f));
    car->setup->parallelSteer = 100;
    car->wheels[2].toeOffset = 0.01f;
    car->UpdateWheels(0.0005f, 1, -9.81f);
    EXPECT_FLOAT_EQ(car->wheels[2].steerAngle, 0.2f + 0.01f * car->wheels[2].side);
    EXPECT_FLOAT_EQ(car->wheels[3].steerAngle, 0.2f);
    EXPECT_EQ(car->wheels[0].steerAngle, 0.0f);
    // Ackermann: the inner front wheel turns more.
    car->setup->parallelSteer = 0;
    car->wheels[2].toeOffset = 0.0f;
    car->UpdateWheels(0.0005f, 1, -9.81f);
    EXPECT_GT(car->wheels[2].steerAngle, car->wheels[3].steerAngle);  // left is inside a left turn
}

TEST(Drivetrain, AntiLockAndAutomaticShifting) {
    auto car = Load("BKG");
    ASSERT_TRUE(car);
    car->brake = 1.0f;
    for (int w = 0; w < 4; ++w)
        car->wheels[w].spinSpeed = 4.0f / car->axles[car->wheels[w].axleIndex].tyreRadius;
    car->wheels[1].spinSpeed = 0.0f;
    car->UpdateABS(0.01f);
    EXPECT_EQ(car->absRelease[1], 0);  // 4 m/s: too slow to act
    for (int w = 0; w < 4; ++w)
        car->wheels[w].spinSpeed = 20.0f / car->axles[car->wheels[w].axleIndex].tyreRadius;
    car->wheels[1].spinSpeed = 0.0f;
    car->UpdateABS(0.01f);
    EXPECT_EQ(car->absRelease[1], 100);
    EXPECT_EQ(car->absRelease[0], 0);

    // No upshift in the top gear or with the clutch pressed.
    for (int w = 0; w < 4; ++w) car->wheels[w].inContact = 1;
    const float fast = car->engine.maxSpeed;
    car->gear = 3;
    car->engine.clutchPedal = 0.0f;
    EXPECT_EQ(car->AutoShiftDecision(fast), 2);
    car->engine.clutchPedal = 0.06f;
    EXPECT_EQ(car->AutoShiftDecision(fast), 0);
    car->engine.clutchPedal = 0.0f;
    car->gear = static_cast<uint8_t>(car->gearCount - 1);
    EXPECT_EQ(car->AutoShiftDecision(fast), 0);
}

// One car step with the body held on the ground plane.
struct Held {
    std::unique_ptr<Car> car;
    explicit Held(const char* code) : car(Load(code)) {}
    void Step() {
        car->PreStep(0.01f);
        car->Collide(0.01f, 0);
        car->Step(0.01f, -9.81f);
    }
};

TEST(CarStep, PedalsMoveAFifthPerStep) {
    Held h("QPS");
    ASSERT_TRUE(h.car);
    h.car->inputs[INPUT_THROTTLE] = 65535;
    h.car->engine.throttle = 0.0f;  // a reset leaves it at 0.05
    for (int i = 1; i <= 5; ++i) {
        h.Step();
        EXPECT_NEAR(h.car->engine.throttle, 0.2f * i, 1e-5f) << i;
    }
    h.Step();
    EXPECT_FLOAT_EQ(h.car->engine.throttle, 1.0f);
}

TEST(CarStep, TheParkedHandbrakeAndTheFormulaCarsHandbrake) {
    Held h("MEL");
    ASSERT_TRUE(h.car);
    for (int i = 0; i < 150; ++i) h.Step();  // settled and counted as stopped
    ASSERT_EQ(h.car->stopped, 1);
    h.car->gear = 1;
    h.car->inputs[INPUT_HANDBRAKE] = 20000;
    h.Step();
    h.car->inputs[INPUT_HANDBRAKE] = 0;
    h.Step();
    EXPECT_EQ(h.car->handbrake, 1.0f);  // stays on in neutral

    Held f("HQL");
    ASSERT_TRUE(f.car);
    EmptyWorld.loaded = true;
    carfx::RaceSlots race;
    race.Put(0, f.car.get(), 4);
    f.car->stopped = 0;
    f.car->warmUp = 0;
    f.car->speed = 10.0f;
    f.car->velocity = Vec3f{0.0f, 10.0f, 0.0f};
    f.car->inputs[INPUT_HANDBRAKE] = 65535;
    ClearShownMessages();
    f.Step();
    EXPECT_EQ(f.car->handbrake, 0.0f);
    EXPECT_STREQ(LastShownMessage(), "This car does not have a handbrake");
    EmptyWorld.loaded = false;
}

TEST(CarStep, StillAirGivesNoAerodynamicForce) {
    Held h("HSP");
    ASSERT_TRUE(h.car);
    h.car->velocity = Vec3f{0.0f, 0.03f, 0.0f};  // 0.0009 m^2/s^2
    h.Step();
    for (const CarAeroElement& e : h.car->aero) {
        EXPECT_EQ(e.force.x, 0.0f);
        EXPECT_EQ(e.force.z, 0.0f);
    }
    h.car->velocity = Vec3f{0.0f, 40.0f, 0.0f};
    h.Step();
    EXPECT_LT(h.car->aero[0].force.z, 0.0f);  // the rear wing presses down
    EXPECT_LT(h.car->aero[3].force.y, 0.0f);  // the body is held back
}

}  // namespace

namespace {

// One step of a rear-drive car whose rear wheels spin 30 % faster than the
// road: traction control cuts only from its minimum speed on.
float TractionAfterOneStep(float speed) {
    Held h("SAU");
    Car& c = *h.car;
    c.velocity = Vec3f{0.0f, speed, 0.0f};
    c.speed = speed;
    c.gear = c.selectedGear = 2;
    c.engine.running = 1;
    c.engine.throttle = 1.0f;
    c.inputs[INPUT_THROTTLE] = 65535;
    c.engine.engagement = c.gearRatios[2] * c.finalDrive;
    for (int w = 0; w < c.wheelCount; ++w) {
        CarWheel& wh = c.wheels[w];
        wh.spinSpeed = speed / c.axles[wh.axleIndex].tyreRadius * (wh.driven ? 1.3f : 1.0f);
    }
    c.engine.engineSpeed = c.wheels[0].spinSpeed * c.engine.engagement;
    h.Step();
    return c.tractionFactor;
}

TEST(CarStep, TractionControlWaitsForItsMinimumSpeed) {
    auto car = Load("SAU");
    ASSERT_TRUE(car);
    ASSERT_TRUE(car->aidAvailability & 1);
    const float m0 = car->setup->tcMinSpeed;
    EXPECT_EQ(TractionAfterOneStep(0.9f * m0), 1.0f);
    EXPECT_EQ(TractionAfterOneStep(1.6f * m0), 2.0f);  // it cut in this step
}

}  // namespace
