// The scripted driver's speed plan on a stadium-shaped path: the bends'
// speed from their radius, the braking before them, the cap on the
// straights; and its shifts as presses of the car's shift inputs.
#include <gtest/gtest.h>

#include <cmath>

#include "car/car.h"
#include "race/scripted_driver.h"
#include "world/path.h"

namespace {

constexpr float kPi = 3.14159265f;

// Two straights of 300 m joined by half circles of 30 m radius, one node
// about a metre, run anticlockwise from the start of the first straight.
struct Stadium {
    static constexpr float kStraight = 300.0f, kRadius = 30.0f;
    TrackPath path;
    int bendStart = 0, straightTwo = 0;
    Stadium() {
        const int straight = int(kStraight), bend = int(kPi * kRadius);
        path.mainCount = 2 * (straight + bend);
        path.mainNodes = new PathNode[size_t(path.mainCount)];
        int i = 0;
        auto put = [&](float x, float y) {
            path.mainNodes[i].x = int32_t(std::lrint(x * 65536.0f));
            path.mainNodes[i].y = int32_t(std::lrint(y * 65536.0f));
            ++i;
        };
        for (int k = 0; k < straight; ++k) put(float(k), 0.0f);
        bendStart = i;
        for (int k = 0; k < bend; ++k) {
            const float a = kPi * k / bend;
            put(kStraight + kRadius * std::sin(a), kRadius - kRadius * std::cos(a));
        }
        straightTwo = i;
        for (int k = 0; k < straight; ++k) put(kStraight - float(k), 2.0f * kRadius);
        for (int k = 0; k < bend; ++k) {
            const float a = kPi * k / bend;
            put(-kRadius * std::sin(a), kRadius + kRadius * std::cos(a));
        }
    }
};

TEST(ScriptedDriver, ThePlanTakesBendsByTheirRadiusAndBrakesForThem) {
    Stadium s;
    ScriptedDriver d;
    d.settings.cornerAcceleration = 8.0f;
    d.settings.brakeDeceleration = 6.0f;
    d.settings.topSpeed = 50.0f;
    d.Plan(&s.path);
    ASSERT_EQ(d.plan.size(), size_t(s.path.mainCount));
    const float tight = std::sqrt(8.0f * Stadium::kRadius);         // 15.5 m/s
    const int mid = s.bendStart + int(kPi * Stadium::kRadius) / 4;  // a quarter into the bend
    EXPECT_NEAR(d.plan[size_t(mid)], tight, 0.3f);
    // 50 m before the bend: what 6 m/s² of braking allows over those metres
    // (and the few that the bend's curvature, measured over 10 m, begins late).
    const float before = d.plan[size_t(s.bendStart - 50)];
    EXPECT_GT(before, std::sqrt(tight * tight + 2.0f * 6.0f * 50.0f));
    EXPECT_LT(before, std::sqrt(tight * tight + 2.0f * 6.0f * 60.0f));
    EXPECT_GT(d.plan[size_t(s.bendStart - 100)], before);
    // Just out of the bend, with the next one far ahead: the cap.
    EXPECT_FLOAT_EQ(d.plan[size_t(s.straightTwo + 20)], 50.0f);
    // Without a corner acceleration there is no plan (the speed band serves).
    ScriptedDriver band;
    band.Plan(&s.path);
    EXPECT_TRUE(band.plan.empty());
}

TEST(ScriptedDriver, ItShiftsByPressingTheShiftInputs) {
    Stadium s;
    Car car;
    car.gearboxType = 3;
    car.gearCount = 7;
    car.gear = car.selectedGear = 1;
    ScriptedDriver d;
    d.car = &car;
    d.settings.topGear = 4;
    d.Think(&s.path, false);
    d.ApplyInputs();
    EXPECT_EQ(car.inputs[INPUT_SHIFT_UP], 0) << "held on the brake before the start";
    EXPECT_EQ(car.inputs[INPUT_BRAKE], 65535);
    // At the start, out of neutral: a press held for three calls, then let go.
    for (int call = 0; call < 4; ++call) {
        d.Think(&s.path, true);
        d.ApplyInputs();
        EXPECT_EQ(car.inputs[INPUT_SHIFT_UP], call < 3 ? 1 : 0) << "call " << call;
        EXPECT_EQ(car.inputs[INPUT_SHIFT_DOWN], 0);
        EXPECT_EQ(car.gear, 1) << "the car's gearbox changes the gear, not the script";
    }
}

}  // namespace
