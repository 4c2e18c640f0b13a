// The view's follow of a car: the point a lead time ahead of it, smoothed,
// and the driver's look angle; set at once where the car is placed, eased
// in every step after.
#include <gtest/gtest.h>

#include <cmath>

#include "car/car.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kStep = 0.01f;

float Ramp(const Car& car, int i) { return car.viewRamps[i].position; }

// Each step the ramps head for where the car will be a lead time on, at
// its speed, so they keep up with a car at a steady speed and smooth over a
// jump of its place over about the lead time.
TEST(ViewRamps, PlacedAtTheCarTheyKeepUpWithItAndEaseOverAJump) {
    Car car;
    car.referencePosition = FixVec{100 * 65536, -20 * 65536, 3 * 65536};
    car.velocity = Vec3f{12.0f, -4.0f, 0.5f};
    car.UpdateViewRamps(0.0f, 0, 0.0f);
    EXPECT_FLOAT_EQ(Ramp(car, VIEW_RAMP_X), 100.0f);
    EXPECT_FLOAT_EQ(Ramp(car, VIEW_RAMP_Y), -20.0f);
    EXPECT_FLOAT_EQ(Ramp(car, VIEW_RAMP_Z), 3.0f + VIEW_RAMP_HEIGHT);
    EXPECT_FLOAT_EQ(car.viewRamps[VIEW_RAMP_X].rate, 12.0f) << "moving with the car";
    const float lead = 0.25f;
    double x = 100.0, y = -20.0, z = 3.0;
    auto drive = [&](int steps) {
        for (int s = 0; s < steps; ++s) {
            x += car.velocity.x * kStep;
            y += car.velocity.y * kStep;
            z += car.velocity.z * kStep;
            car.referencePosition = FixVec{int32_t(std::lrint(x * 65536.0)), int32_t(std::lrint(y * 65536.0)),
                                           int32_t(std::lrint(z * 65536.0))};
            car.UpdateViewRamps(kStep, 1, lead);
        }
    };
    drive(100);
    // Within one step's travel of the car, no lag behind it.
    EXPECT_NEAR(Ramp(car, VIEW_RAMP_X), x, 0.13);
    EXPECT_NEAR(Ramp(car, VIEW_RAMP_Y), y, 0.05);
    EXPECT_NEAR(Ramp(car, VIEW_RAMP_Z), z + VIEW_RAMP_HEIGHT, 0.01);
    // The car is put 2 m to its left: the view follows it there smoothly.
    x -= 2.0;
    drive(1);
    const double first = Ramp(car, VIEW_RAMP_X) - x;
    EXPECT_GT(first, 1.5) << "no jump with the car";
    drive(9);
    const double later = Ramp(car, VIEW_RAMP_X) - x;
    EXPECT_LT(later, first);
    EXPECT_GT(later, 0.1);
    drive(90);
    EXPECT_NEAR(Ramp(car, VIEW_RAMP_X), x, 0.13) << "caught up within a second";
}

TEST(ViewRamps, TheLookAngleTurnsToItsSideInAFractionOfASecond) {
    struct Case {
        uint16_t look;
        float angle;
    } cases[] = {{4, kPi / 6}, {5, kPi / 3}, {6, -kPi / 6}, {7, -kPi / 3}, {0, 0.0f}, {3, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look);
        Car car;
        car.UpdateViewRamps(0.0f, 0, 0.0f);
        car.inputs[INPUT_LOOK] = c.look;
        car.UpdateViewRamps(kStep, 1, 0.1f);
        const float first = Ramp(car, VIEW_RAMP_LOOK);
        EXPECT_LE(std::fabs(first), std::fabs(c.angle) / 2.0f + 0.01f) << "it starts to turn";
        for (int s = 1; s < 15; ++s) car.UpdateViewRamps(kStep, 1, 0.1f);
        EXPECT_NEAR(Ramp(car, VIEW_RAMP_LOOK), c.angle, std::fabs(c.angle) * 0.1f + 0.002f) << "nearly there after 0.15 s";
        for (int s = 15; s < 100; ++s) car.UpdateViewRamps(kStep, 1, 0.1f);
        EXPECT_NEAR(Ramp(car, VIEW_RAMP_LOOK), c.angle, 1e-3f) << "there after a second";
        // Placed anew, the angle is at its target at once.
        car.inputs[INPUT_LOOK] = 0;
        car.UpdateViewRamps(0.0f, 0, 0.0f);
        EXPECT_FLOAT_EQ(Ramp(car, VIEW_RAMP_LOOK), 0.0f);
    }
}

}  // namespace
