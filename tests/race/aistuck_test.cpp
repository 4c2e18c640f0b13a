// A computer driver whose car comes to rest in the gravel trap outside the
// hairpin of the default track, where the trap's drag is more than the
// front-driven wheels can push, backs out, is put back onto the road and
// completes its lap: one car through the game view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "car/wheel.h"
#include "race/airace_harness.h"
#include "race/progress.h"
#include "support/testutil.h"

namespace {

// A place in the gravel outside the hairpin (about node 1287 of the main
// path), 14 m right of the racing line, and a heading into the trap.
constexpr float kGravelX = -478.78f, kGravelY = 812.69f;
constexpr float kGravelHeading = 2.867f;  // rad: forward axis (-0.27, -0.96)
// The path nodes a lap passes before the hairpin.
constexpr int kBeforeHairpin = 1270;

bool OnSoftGround(const Car& car) {
    for (int i = 0; i < car.wheelCount; ++i)
        if (car.wheels[i].inContact && SurfaceTable[car.wheels[i].surfaceIndex].dragFactor >= 0.5f)
            return true;
    return false;
}

TEST(AIStuck, CarAtRestInTheHairpinGravelGetsBackOntoTheRoadAndCompletesItsLap) {
    airace::Setup setup;
    setup.cars = 1;
    setup.laps = 1;
    airace::AIRace race(testutil::DataRoot(), setup);
    ASSERT_EQ(race.Fault(), nullptr) << race.Fault();
    RaceSession* r = race.Race();
    race.RunToGreen();
    Car* car = r->players[0].car;
    ASSERT_NE(car, nullptr);
    // Round the lap (from the grid at the end of the path) to just before
    // the hairpin.
    int frame = 0;
    for (; frame < 15000 &&
           !(CarLocator(car)->node >= kBeforeHairpin && CarLocator(car)->node < kBeforeHairpin + 10);
         ++frame)
        ASSERT_TRUE(race.Frame());
    ASSERT_LT(frame, 15000) << "node " << CarLocator(car)->node;
    ASSERT_EQ(r->players[0].race.laps, 0);
    // Into the gravel, at rest, the engine running.
    const CarEngine engine = car->engine;
    const uint8_t ignition = car->ignition;
    CarPlaceOnTrack(car,
                    FixVec{RoundToInt32(kGravelX * 65536.0f), RoundToInt32(kGravelY * 65536.0f),
                           car->referencePosition.z},
                    kGravelHeading);
    car->engine = engine;
    car->ignition = ignition;
    RaceSearchPathAgain(0);
    for (int k = 0; k < 10; ++k) ASSERT_TRUE(race.Frame());
    ASSERT_TRUE(OnSoftGround(*car)) << "the place is in the trap";
    ASSERT_TRUE(car->engine.running);
    // Out and round to the line.
    bool reversed = false;
    int offPathAfter = 0;  // steps off the path once back on it
    bool backOnRoad = false;
    for (frame = 0; frame < 12000 && r->players[0].race.laps < 1; ++frame) {
        ASSERT_TRUE(race.Frame());
        const AIDriver* ai = r->players[0].ai;
        ASSERT_NE(ai, nullptr);
        ASSERT_NE(ai->state, uint32_t(AI_STOPPED)) << "frame " << frame;
        reversed = reversed || ai->state == AI_REVERSE;
        if (!OnSoftGround(*car) && CarLocator(car)->node >= 0) backOnRoad = true;
        if (backOnRoad && CarLocator(car)->node < 0) ++offPathAfter;
    }
    std::printf("%s after %d frames\n", race.Summary().c_str(), frame);
    EXPECT_TRUE(reversed) << "it first tries to back out";
    EXPECT_TRUE(backOnRoad);
    EXPECT_EQ(r->players[0].race.laps, 1)
        << "node " << CarLocator(car)->node << " at " << car->referencePosition.x / 65536.0f << ", "
        << car->referencePosition.y / 65536.0f;
    EXPECT_LT(offPathAfter, 50);
}

}  // namespace
