// The car's lap and split timing, stop detection and false starts.
#include <gtest/gtest.h>

#include <memory>

#include "car/car_fixture.h"
#include "car/wheel.h"
#include "net/flow.h"
#include "net/session.h"
#include "race/session.h"
#include "world/world.h"

namespace {

// A world with three checkpoints (splits 2 and 3, the line due at 4) and a
// race slot for the car.
struct LapScene {
    World world;
    std::unique_ptr<Car> car;
    carfx::RaceSlots race;
    LapScene() {
        car.reset(carfx::LoadCar("BNB"));
        world.checkpointCount = 3;
        world.startPhase = 4;
        CurrentWorld = &world;
        race.Put(2, car.get(), 21);
        race->laps = 0;  // practice
        ClearOutgoingBundle();
    }
    ~LapScene() {
        CurrentWorld = nullptr;
        LayoutHasRoute = 0;
    }
    int Packets(uint8_t type) {
        int n = 0;
        for (int i = 0; i < BundleMessageCount(); ++i) {
            int length = 0;
            const uint8_t* p = BundleMessage(i, &length);
            if (p && p[0] == type) ++n;
        }
        return n;
    }
};

TEST(CarLaps, SplitsInOrderAndLapsOutsideARace) {
    LapScene s;
    ASSERT_TRUE(s.car);
    Car& c = *s.car;
    // The first line starts the practice lap.
    c.stepCounter = 1000;
    EXPECT_EQ(c.CrossCheckpoint(1), 0);
    EXPECT_EQ(c.nextSplit, 2u);
    EXPECT_EQ(c.lapStart, 1000);
    // A split out of order changes nothing.
    c.stepCounter = 2000;
    EXPECT_EQ(c.CrossCheckpoint(3), 0);
    EXPECT_EQ(c.nextSplit, 2u);
    EXPECT_EQ(s.Packets('&'), 0);
    // Splits 2 and 3, then the line: the first lap outside a race does not count.
    EXPECT_EQ(c.CrossCheckpoint(2), 1);
    EXPECT_EQ(c.lastLapTime, 360000);
    c.stepCounter = 3000;
    EXPECT_EQ(c.CrossCheckpoint(3), 1);
    EXPECT_EQ(c.nextSplit, 4u);
    c.stepCounter = 4500;
    EXPECT_EQ(c.CrossCheckpoint(1), 1);
    EXPECT_EQ(c.lapsCompleted, 1);
    EXPECT_EQ(c.lastLapTime, 360000);
    EXPECT_EQ(c.nextSplit, 2u);
    EXPECT_EQ(c.lapLine, 1);
    EXPECT_EQ(s.Packets('&'), 2);
    ASSERT_EQ(s.Packets(0x27), 1);
    // The second lap counts: 3500 steps.
    c.stepCounter = 5500;
    c.CrossCheckpoint(2);
    EXPECT_EQ(c.lastLapTime, 1000);
    c.CrossCheckpoint(3);
    c.stepCounter = 8000;
    c.OnPathMarker(1);
    EXPECT_EQ(c.lastLapTime, 3500);
    EXPECT_EQ(c.splitTimes[2], 3500);
    EXPECT_EQ(c.lapTimeDisplay, 6000);
    EXPECT_EQ(c.lapsCompleted, 2);
}

TEST(CarLaps, StopsAreReportedAfterTheWarmUpWithHysteresis) {
    LapScene s;
    ASSERT_TRUE(s.car);
    Car& c = *s.car;
    c.stopped = 0;
    c.warmUp = 0;
    c.speed = 0.0f;
    // Nothing during the warm-up.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(c.DetectStopped(), 0);
    EXPECT_EQ(c.DetectStopped(), 1);
    EXPECT_EQ(c.stopped, 1);
    // At 0.8 m/s a stopped car stays stopped and a moving car stays moving.
    c.speed = 0.8f;
    EXPECT_EQ(c.DetectStopped(), 0);
    c.speed = 1.0f;
    EXPECT_EQ(c.DetectStopped(), 1);
    c.speed = 0.8f;
    EXPECT_EQ(c.DetectStopped(), 0);
    EXPECT_EQ(c.stopped, 0);
    EXPECT_EQ(s.Packets(0x5C), 2);  // stopped, moving again
}

TEST(CarLaps, AFalseStartIsCaught) {
    struct Case {
        const char* what;
        bool route, started;
        uint8_t laps;
        uint32_t phase;
        uint8_t packet, code;
    };
    const Case cases[] = {
        {"moving before the lights outside a race", true, false, 0, 2, '2', 0},
        {"moving under the lights in a short race", false, true, 3, 1, 'B', 5},
        {"moving before the lights go in a short race", false, true, 3, 0, 'B', 6},
    };
    for (const Case& k : cases) {
        LapScene s;
        ASSERT_TRUE(s.car);
        Car& c = *s.car;
        LayoutHasRoute = k.route ? 1 : 0;
        GameViewFlags.raceRunning = k.started;
        s.race->laps = k.laps;
        s.world.startPhase = k.phase;
        c.warmUp = 100;
        c.stopped = 1;
        c.speed = 2.0f;
        EXPECT_EQ(c.DetectStopped(), 1) << k.what;
        EXPECT_EQ(s.Packets(k.packet), 1) << k.what;
        EXPECT_EQ(c.falseStartHandled, 1) << k.what;
        if (k.code) EXPECT_EQ(c.falseStartPenalty, k.code) << k.what;
        // Reported once.
        c.stopped = 1;
        c.DetectStopped();
        EXPECT_EQ(s.Packets(k.packet), 1) << k.what;
        FalseStartNotice = 0;
    }
}

}  // namespace

namespace {

// On a track without splits the line is the only checkpoint: the line
// crossed just after a race start is the start of the first lap, not a lap,
// here and on the other computers (which count from the car's records).
TEST(CarLaps, WithoutSplitsTheLineAfterTheStartIsNoLap) {
    LapScene s;
    ASSERT_TRUE(s.car);
    Car& c = *s.car;
    s.world.checkpointCount = 1;  // the line only
    s.race->laps = 3;
    s.race->startSeconds = 6;
    c.PrepareForStart();
    GameViewFlags.raceRunning = true;
    EXPECT_EQ(c.lapStart, 600);
    // 12 m from the grid, just after the lights.
    c.stepCounter = 750;
    c.OnPathMarker(1);
    EXPECT_EQ(c.lapsCompleted, 0);
    EXPECT_EQ(s.Packets(0x27), 0);
    EXPECT_EQ(c.nextSplit, 2u);
    EXPECT_EQ(c.lapStart, 600) << "the first lap runs from the lights";
    // The first full lap.
    c.stepCounter = 7350;
    c.OnPathMarker(1);
    EXPECT_EQ(c.lapsCompleted, 1);
    EXPECT_EQ(c.lastLapTime, 6750);
    EXPECT_EQ(s.Packets(0x27), 1);
    // A copy of the car on another computer, with the records' next split.
    std::unique_ptr<Car> remote(carfx::LoadCar("BNB"));
    ASSERT_TRUE(remote);
    remote->remote = 1;
    remote->nextSplit = 1;  // before the line, as the car reports it
    remote->OnPathMarker(1);
    EXPECT_EQ(remote->lapsCompleted, 0);
    remote->nextSplit = 2;
    remote->OnPathMarker(1);
    EXPECT_EQ(remote->lapsCompleted, 1);
    // With splits the start still sets the first split due.
    Car& again = *s.car;
    s.world.checkpointCount = 3;
    GameViewFlags.raceRunning = false;
    again.PrepareForStart();
    EXPECT_EQ(again.nextSplit, 2u);
}

}  // namespace

namespace {

TEST(CarLaps, TheLineFinishesARaceByItsDistanceOrOnceTheWinnerIsInAndEndsQualifyingOutOfTime) {
    struct Case {
        const char* what;
        uint8_t laps;        // laps code
        uint8_t raceState;   // 0 race, 2 qualifying
        uint16_t lapsBefore;
        uint8_t results;     // the winner is in
        uint8_t qualifyingMinutes;
        bool finished;
        const char* tag;
    };
    const Case cases[] = {
        {"the one lap of a one-lap race", 1, 0, 0, 0, 0, true, "FINISHED"},
        {"the second of three laps", 3, 0, 1, 0, 0, false, ""},
        {"any lap once the winner is in", 3, 0, 0, 1, 0, true, "FINISHED"},
        {"an hour race before its hour", 191, 0, 5, 0, 0, false, ""},
        {"qualifying out of time", 3, 2, 2, 0, 1, true, "QUALIFYING OVER"},
        {"qualifying in time", 3, 2, 2, 0, 30, false, ""},
    };
    for (const Case& k : cases) {
        LapScene s;
        ASSERT_TRUE(s.car);
        Car& c = *s.car;
        s.world.checkpointCount = 1;
        s.race->laps = k.laps;
        s.race->startSeconds = 0;
        s.race->resultCount = k.results;
        s.race->qualifyingMinutes = k.qualifyingMinutes;
        Session.raceState = k.raceState;
        c.lapsCompleted = k.lapsBefore;
        c.nextSplit = 2;  // the line due
        c.stepCounter = 10000;
        s.race->stepCounter = 10000;  // 100 s into the session
        c.CrossCheckpoint(1);
        EXPECT_EQ(c.finished != 0, k.finished) << k.what;
        EXPECT_STREQ(c.statusTag, k.tag) << k.what;
        Session.raceState = 0;
    }
}

TEST(CarLaps, TheLastSplitSetsTheNextHotLapValidByTheWheelsOffTheRoad) {
    struct Case {
        int offRoad;  // wheels in contact with ground that is no road
        uint32_t next;
    } cases[] = {{0, HOT_LAP_VALID}, {2, HOT_LAP_VALID}, {3, HOT_LAP_INVALID}, {4, HOT_LAP_INVALID}};
    for (const Case& k : cases) {
        LapScene s;
        ASSERT_TRUE(s.car);
        Car& c = *s.car;
        ASSERT_GE(c.wheelCount, 4);
        s.race->hotLapTiming = 1;
        s.race->nextLapState = HOT_LAP_NONE;
        for (int i = 0; i < c.wheelCount; ++i) {
            c.wheels[i].inContact = 1;
            c.wheels[i].surfaceIndex = i < k.offRoad ? 4 : 0;  // grass, asphalt
        }
        ASSERT_FALSE(SurfaceTable[4].road);
        ASSERT_TRUE(SurfaceTable[0].road);
        c.nextSplit = 2;
        c.CrossCheckpoint(2);
        EXPECT_EQ(s.race->nextLapState, HOT_LAP_NONE) << "split 2 of 3 is not the last";
        c.CrossCheckpoint(3);
        EXPECT_EQ(s.race->nextLapState, k.next) << k.offRoad << " wheels off";
        // At the line the car keeps the state the lap ended in.
        s.race->currentLapState = k.next;
        c.CrossCheckpoint(1);
        EXPECT_EQ(c.timingWord, int32_t(k.next));
    }
}

}  // namespace

namespace {

TEST(CarLaps, ACarAtRestCountsItsStillStepsUnlessSomethingTouchesIt) {
    std::unique_ptr<Car> car(carfx::LoadCar("BNB")), other(carfx::LoadCar("BNB"));
    ASSERT_TRUE(car && other);
    PhysicsObjectList list{};
    SetActivePhysicsList(&list);
    list.Add(car.get());
    for (Car* c : {car.get(), other.get()}) {
        c->engine.running = 0;
        c->engine.engineSpeed = 0.0f;
        c->speed = 0.0f;
        c->angularVelocity = Vec3f{0.0f, 0.0f, 0.0f};
        c->predictedPosition = c->referencePosition = FixVec{0, 0, 0};
    }
    int fired = 0;
    for (int i = 0; i < 100; ++i) fired += car->CountStillSteps();
    EXPECT_EQ(fired, 1) << "on the 100th still step";
    EXPECT_EQ(car->stillSteps, 0) << "and the count starts again";
    // A car standing in it keeps it awake; a running engine too.
    list.Add(other.get());
    for (int i = 0; i < 150; ++i) EXPECT_EQ(car->CountStillSteps(), 0);
    list.Remove(other.get());
    car->engine.running = 1;
    for (int i = 0; i < 150; ++i) EXPECT_EQ(car->CountStillSteps(), 0);
    ClearActivePhysicsList();
}

TEST(CarLaps, LampTimersRunWhileTheirLampsAreOnAndWrapAtTheirCycles) {
    std::unique_ptr<Car> car(carfx::LoadCar("BNB"));
    ASSERT_TRUE(car);
    car->lampTimers[0] = car->lampTimers[1] = 0;
    car->indicator = 0;
    car->pitLimiter = 0;
    for (int i = 0; i < 10; ++i) car->StepLampTimers();
    EXPECT_EQ(car->lampTimers[0], 0);
    EXPECT_EQ(car->lampTimers[1], 0);
    car->indicator = 3;
    car->pitLimiter = 60;
    for (int i = 0; i < 105; ++i) car->StepLampTimers();
    EXPECT_EQ(car->lampTimers[0], 50) << "1050 ms wraps at 1000";
    EXPECT_EQ(car->lampTimers[1], 150) << "1050 ms wraps at 300 three times";
}

}  // namespace
