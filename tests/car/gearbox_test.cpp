// The car's gearbox in the car step: shift inputs act on their rising edge,
// each gearbox type keeps its own order of gears, an H-pattern lever waits
// for the clutch, the gear aids work the clutch and the throttle, and the
// automatic gears take a car up through its gears by themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "car/car_fixture.h"

namespace {

std::unique_ptr<Car> Load(const char* code) { return std::unique_ptr<Car>(carfx::LoadCar(code)); }

using carfx::Scene;

// A press of a shift input for some steps, then its release.
void Press(Scene& scene, Car* car, int input, int steps = 5) {
    car->inputs[input] = 1;
    scene.Step(steps);
    car->inputs[input] = 0;
    scene.Step();
}

// The gear order of each gearbox type on a bare car record (the car's
// speed picks the rules that depend on it).
TEST(Gearbox, EachTypeStepsThroughItsOwnOrder) {
    struct Case {
        uint32_t type;
        int from, direction;
        float speed;
        int expected;
    };
    const Case cases[] = {
        {1, 1, -1, 0.0f, 0},                        // H-pattern: neutral down into reverse
        {1, 0, 1, 0.0f, 1},                         // reverse up into neutral
        {1, 2, -1, 20.0f, 1},                       // first down into neutral at any speed
        {1, 6, 1, 30.0f, 6},                        // the top gear of seven stays
        {2, 1, -1, 0.0f, 2},                        // motorbike: neutral down into first
        {2, 2, 1, 1.0f, 1},                         // first up into neutral when nearly stopped
        {2, 2, 1, 3.0f, 3},                         // first up into second when moving
        {2, 1, 1, 0.0f, 3},                         // neutral up into second
        {2, 3, -1, 8.0f, 2},                        // second down into first, past neutral
        {2, 2, -1, 0.0f, 2},                        // no reverse
        {3, 2, -1, 4.9f, 1},                        // sequential: first into neutral only when slow
        {3, 2, -1, 5.0f, 2},  {4, 1, -1, 1.0f, 0},  // neutral into reverse when slow
        {5, 1, -1, 6.0f, 1},                        // ... and not when moving
        {5, 0, 1, 0.0f, 1},   {5, 4, -1, 30.0f, 3},
    };
    for (const Case& c : cases) {
        Car car;
        car.gearboxType = c.type;
        car.gearCount = 7;
        car.gear = car.selectedGear = static_cast<uint8_t>(c.from);
        car.speed = c.speed;
        EXPECT_EQ(car.NextGear(c.direction), c.expected)
            << "type " << c.type << " from " << c.from << " dir " << c.direction << " at " << c.speed;
    }
}

TEST(Gearbox, AHeldInputShiftsOnceAndTheLeverWaitsForTheClutch) {
    auto car = Load("POR");
    ASSERT_TRUE(car);
    ASSERT_EQ(car->gearboxType, 1u);
    Scene scene;
    ASSERT_TRUE(scene.list.Add(car.get()));
    scene.Step(50);
    carfx::StartInFirstGear(car.get());
    car->gear = car->selectedGear = 1;
    car->ApplyPlayerAids(0);  // the driver works the clutch

    // Up without the clutch: first is selected, the car stays in neutral.
    car->inputs[INPUT_SHIFT_UP] = 1;
    scene.Step(30);
    EXPECT_EQ(car->selectedGear, 2) << "a held input asks once";
    EXPECT_EQ(car->gear, 1) << "the lever waits for the clutch";
    EXPECT_TRUE(car->ShiftInProgress(true));
    EXPECT_FALSE(car->ShiftInProgress(false));
    // The clutch pedal down (it moves at most 0.2 a step): in at 0.8.
    car->inputs[INPUT_CLUTCH] = 65535;
    scene.Step(4);
    EXPECT_EQ(car->gear, 1);
    scene.Step();
    EXPECT_EQ(car->gear, 2);
    EXPECT_TRUE(car->ShiftInProgress(true)) << "the input is still held";
    car->inputs[INPUT_SHIFT_UP] = 0;
    scene.Step();
    EXPECT_FALSE(car->ShiftInProgress(true));
    // Each new press is one gear; both at once ask for nothing.
    Press(scene, car.get(), INPUT_SHIFT_UP);
    EXPECT_EQ(car->gear, 3);
    car->inputs[INPUT_SHIFT_UP] = car->inputs[INPUT_SHIFT_DOWN] = 1;
    scene.Step();
    EXPECT_EQ(car->selectedGear, 3);
    car->inputs[INPUT_SHIFT_UP] = car->inputs[INPUT_SHIFT_DOWN] = 0;
    scene.Step();
    for (int i = 0; i < 3; ++i) Press(scene, car.get(), INPUT_SHIFT_DOWN);
    EXPECT_EQ(car->gear, 0) << "down through first and neutral into reverse";
    EXPECT_EQ(car->lamps[1], 1) << "the reversing light";
    Press(scene, car.get(), INPUT_SHIFT_DOWN);
    EXPECT_EQ(car->gear, 0) << "nothing below reverse";
}

TEST(Gearbox, GearAidsWorkTheClutchAndTheThrottle) {
    struct Case {
        const char* code;
        uint32_t aidFlags;
        int up;  // 1 up-shift from second, 0 down-shift from third
        float clutchHold, throttleCut, ignitionCut, blip;
        bool neutralFirst;  // the lever passes through neutral
    };
    // Shift times: 0.2 s H-pattern, 0.1 s sequential, 0.05 s paddle.
    const Case cases[] = {
        {"POR", 1u << 3, 1, 0.2f, 0.2f, 0.0f, 0.0f, true},  // automatic gears: the whole change
        {"POR", 1u << 3, 0, 0.2f, 0.0f, 0.0f, 0.2f, true},
        {"POR", 1u << 9, 1, 0.2f, 0.0f, 0.0f, 0.0f, true},  // the automatic clutch holds it
        {"MEC", 0, 1, 0.0f, 0.0f, 0.0f, 0.0f, false},       // sequential: the driver lifts
        {"MEC", 1u << 3, 1, 0.0f, 0.1f, 0.0f, 0.0f, false},
        {"PRL", 0, 1, 0.0f, 0.0f, 0.1f, 0.0f, false},  // its own ignition cut
        {"PRL", 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, false},
        {"HQL", 0, 0, 0.05f, 0.0f, 0.0f, 0.05f, false},  // paddles: always the aids
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto car = Load(c.code);
        ASSERT_TRUE(car);
        car->ApplyPlayerAids(c.aidFlags);
        car->aids[2] = 0;  // the test shifts
        car->gear = car->selectedGear = static_cast<uint8_t>(c.up ? 2 : 3);
        car->speed = 15.0f;
        car->inputs[c.up ? INPUT_SHIFT_UP : INPUT_SHIFT_DOWN] = 1;
        car->StepGearbox();
        const int wanted = c.up ? 3 : 2;
        EXPECT_EQ(car->selectedGear, wanted);
        EXPECT_EQ(car->gear, c.neutralFirst ? 1 : wanted);
        EXPECT_FLOAT_EQ(car->shiftTimers[0], c.clutchHold);
        EXPECT_FLOAT_EQ(car->shiftTimers[1], c.throttleCut);
        EXPECT_FLOAT_EQ(car->shiftTimers[2], c.ignitionCut);
        EXPECT_FLOAT_EQ(car->shiftTimers[3], c.blip);
        EXPECT_EQ(car->revMatchCut, c.throttleCut > 0.0f ? 1 : 0);
    }
}

TEST(Gearbox, AutomaticGearsPullAwayAndGoUpThroughTheGears) {
    auto car = Load("POR");
    ASSERT_TRUE(car);
    Scene scene;
    ASSERT_TRUE(scene.list.Add(car.get()));
    scene.Step(50);
    carfx::StartInFirstGear(car.get());
    car->ApplyPlayerAids((1u << 3) | (1u << 9));
    car->gear = car->selectedGear = 1;
    car->inputs[INPUT_THROTTLE] = 65535;
    uint8_t top = 0;
    int changes = 0;
    for (int step = 0; step < 2500; ++step) {
        const uint8_t before = car->gear;
        scene.Step();
        if (car->gear != before && car->gear != 1) ++changes;
        top = std::max(top, car->gear);
        ASSERT_GE(car->gear, 1) << "never into reverse";
    }
    EXPECT_GE(top, 5) << "fourth gear or above";
    EXPECT_EQ(changes, top - 1) << "one change per gear, none back down at full throttle";
    EXPECT_GT(car->speed, 35.0f);
}

}  // namespace
