// Driving generated cars at 100 Hz on the ground plane: the world physics
// step with the car step, drivetrain, steering and aids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "car/car_fixture.h"
#include "car/impacts.h"
#include "car/worldstep.h"
#include "race/session_standin.h"

namespace {

std::unique_ptr<Car> Load(const char* code) { return std::unique_ptr<Car>(carfx::LoadCar(code)); }

// A driver with a script: full throttle, shifting up when the car asks for
// it, the clutch pressed for the change.
struct Driver {
    Car* car;
    int shiftSteps = 0;
    void Start() {
        car->ApplyPlayerAids(1u << 9);  // the automatic clutch
        car->inputs[INPUT_IGNITION] = 1;
        car->UpdateStarter();
        car->inputs[INPUT_IGNITION] = 0;
        car->UpdateStarter();
        car->gear = car->selectedGear = 2;
    }
    void Accelerate() {
        car->inputs[INPUT_BRAKE] = 0;
        if (shiftSteps > 0) {
            if (--shiftSteps == 5) car->gear = car->selectedGear = static_cast<uint8_t>(car->gear + 1);
            car->inputs[INPUT_CLUTCH] = 65535;
            car->inputs[INPUT_THROTTLE] = 0;
            return;
        }
        car->inputs[INPUT_CLUTCH] = 0;
        car->inputs[INPUT_THROTTLE] = 65535;
        if (car->AutoShiftDecision(car->engine.engineSpeed) == 2) shiftSteps = 10;
    }
    void Brake() {
        car->inputs[INPUT_THROTTLE] = 0;
        car->inputs[INPUT_BRAKE] = 65535;
        car->inputs[INPUT_CLUTCH] = 65535;
    }
};

struct Scene {
    PhysicsObjectList list{};
    Scene() {
        RaceStandIn = RaceStandInState{};
        ClearImpactTables();
        SetActivePhysicsList(&list);
    }
    ~Scene() { ClearActivePhysicsList(); }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) WorldPhysicsStep(&list, 0);
    }
};

TEST(Driving, ASaloonAcceleratesThroughItsGearsBrakesAndSleeps) {
    auto car = Load("POR");
    ASSERT_TRUE(car);
    Scene scene;
    ASSERT_TRUE(scene.list.Add(car.get()));
    Driver driver{car.get()};
    // Settle on the springs first.
    scene.Step(100);
    EXPECT_LT(car->speed, 0.1f);
    driver.Start();
    EXPECT_EQ(car->engine.running, 1);
    int steps = 0, reached = -1;
    uint8_t topGear = car->gear;
    while (steps < 3000 && car->speed < 130.0f / 3.6f) {
        driver.Accelerate();
        scene.Step();
        ++steps;
        if (reached < 0 && car->speed >= 100.0f / 3.6f) reached = steps;
        if (car->gear > topGear) topGear = car->gear;
    }
    ASSERT_GT(reached, 0);
    EXPECT_GE(reached, 800);
    EXPECT_LE(reached, 1400);
    EXPECT_GE(topGear, 4);  // third gear or above
    // Straight on: it has not turned or left the ground plane.
    EXPECT_NEAR(car->orientation.m[2][2], 1.0f, 0.01f);
    EXPECT_NEAR(car->referencePosition.x / 65536.0f, 0.0f, 1.0f);

    // Brake to a stop, switch off, and the car goes to sleep.
    int stopSteps = 0;
    while (car->speed > 0.05f && stopSteps < 1500) {
        driver.Brake();
        scene.Step();
        ++stopSteps;
    }
    EXPECT_LT(stopSteps, 600);  // 130 km/h stops within 6 s
    car->inputs[INPUT_IGNITION] = 1;
    scene.Step();
    car->inputs[INPUT_IGNITION] = 0;
    EXPECT_EQ(car->engine.running, 0);
    int rest = 0;
    while (car->awake && rest < 1500) {
        scene.Step();
        ++rest;
    }
    EXPECT_EQ(car->awake, 0);
    EXPECT_LT(rest, 1000);  // the engine runs down, then 1 s at rest
    EXPECT_EQ(scene.list.count, 0);
}

}  // namespace
