#include <gtest/gtest.h>

#include "base/options.h"
#include "base/services.h"
#include "race/aidriver.h"
#include "race/car_access.h"
#include "race/progress.h"
#include "race/services.h"
#include "track_fixture.h"
#include "world/pathlocator.h"

using racefix::kRadius;
using racefix::TrackRaceTest;

TEST_F(TrackRaceTest, CarsRaceTheirLapsFinishAndAreConfirmedInOrder) {
    race->laps = 2;
    AddWithCar("Fast", 1, PLAYER_LOCAL);
    AddWithCar("Slow", 2, PLAYER_LOCAL_AI);
    race->players[1].desc.gridPosition = 1;
    double angles[2] = {-0.1, -0.1};
    const float speeds[2] = {31.0f, 29.0f};
    Place(race->players[0].car, angles[0], speeds[0]);
    Place(race->players[1].car, angles[1], speeds[1]);
    race->PrepareForStart(false);
    Drive(300, angles, speeds);
    const CarRaceState& fast = race->players[0].race;
    const CarRaceState& slow = race->players[1].race;
    EXPECT_EQ(fast.lapState, 2) << "over the line, before the split";
    ASSERT_EQ(race->orderCount, 2);
    EXPECT_EQ(race->order[0], 0);
    EXPECT_EQ(race->order[1], 1);

    while (race->resultCount == 0 && race->stepCounter < 5000) Drive(1, angles, speeds);
    ASSERT_EQ(race->resultCount, 1);
    EXPECT_EQ(fast.laps, 2);
    EXPECT_EQ(fast.finished, 1);
    EXPECT_EQ(slow.finished, 0) << "it crossed the line before the winner";
    const double lapHundredths = 2.0 * 3.14159265 * kRadius / 31.0 * 100.0;
    EXPECT_NEAR(double(fast.bestLap), lapHundredths, 3.0);
    EXPECT_EQ(race->results[0].totalTime, fast.lastCrossTime);
    EXPECT_EQ(race->results[0].laps, 2);
    EXPECT_EQ(race->results[0].startPosition, 1);
    EXPECT_STREQ(race->results[0].name, "Fast");

    // The slower car is finished by its next line crossing, one lap down.
    while (race->resultCount == 1 && race->stepCounter < 8000) Drive(1, angles, speeds);
    ASSERT_EQ(race->resultCount, 2);
    EXPECT_STREQ(race->results[1].name, "Slow");
    EXPECT_EQ(race->results[1].laps, 2);
    EXPECT_EQ(race->results[1].startPosition, 2);
    Drive(101, angles, speeds);
    EXPECT_TRUE(race->results[0].flags & RESULT_CONFIRMED);
    EXPECT_TRUE(race->results[1].flags & RESULT_CONFIRMED);
    EXPECT_TRUE(Shown("Fast^8 won the race"));
    EXPECT_TRUE(Shown("Slow^8 finished 2nd"));
    EXPECT_EQ(race->order[0], 0) << "confirmed results lead the order";
}

TEST_F(TrackRaceTest, TheLocatorWrapsOnTheClosedPathBothWays) {
    AddWithCar("a", 1);
    Car* car = race->players[0].car;
    race->PrepareForStart(false);
    Place(car, -0.5, 10.0f);  // between nodes 14 and 15
    Step();
    ASSERT_EQ(CarLocator(car)->node, 14);
    Place(car, -0.35, 10.0f);  // past node 15
    Step();
    EXPECT_EQ(CarLocator(car)->node, 15);
    Place(car, 0.05, 10.0f);  // past node 0
    Step();
    EXPECT_EQ(CarLocator(car)->node, 0);
    EXPECT_EQ(race->players[0].race.lapState, 2) << "the line at node 0";
    Place(car, -0.05, -10.0f);  // backwards behind node 0
    Step();
    EXPECT_EQ(CarLocator(car)->node, 15);
}

TEST_F(TrackRaceTest, DrivingBackwardsInAHotLapInvalidatesItOnce) {
    race->hotLapMode = 1;
    AddWithCar("solo", 1);
    Car* car = race->players[0].car;
    Place(car, -0.1, 20.0f);
    race->PrepareForStart(false);
    ASSERT_EQ(race->hotLapTiming, 1);
    double a = -0.1;
    for (int s = 0; s < 60; ++s) {  // over the line: a valid lap begins
        a += 0.004;
        Place(car, a, 20.0f);
        Step();
    }
    ASSERT_EQ(race->currentLapState, HOT_LAP_VALID);
    const CarRaceState& st = race->players[0].race;
    for (int s = 0; s < 8; ++s) {  // backwards: every step a node back
        a -= 0.4;
        Place(car, a, -20.0f);
        Step();
        EXPECT_EQ(st.wrongWayCount, s + 1);
    }
    EXPECT_EQ(race->currentLapState, HOT_LAP_INVALID);
    int notices = 0;
    for (int i = 0; i < ShownMessageCount(); ++i)
        notices += std::strcmp(ShownMessage(i), "Hot lap invalid (wrong way)") == 0;
    EXPECT_EQ(notices, 1);
    for (int s = 0; s < 3; ++s) {  // forward again: the counter falls by one a node
        a += 0.4;
        Place(car, a, 20.0f);
        Step();
    }
    EXPECT_EQ(st.wrongWayCount, 5);
}

TEST_F(TrackRaceTest, ALostCarIsSearchedForAgainOnlyOnceItMoves) {
    AddWithCar("lost", 1);
    Car* car = race->players[0].car;
    race->PrepareForStart(false);
    car->referencePosition = FixVec{1000 * 65536, 0, 0};
    car->velocity = Vec3f{0, 0, 0};
    CarRaceState& st = race->players[0].race;
    for (int s = 0; s < 400; ++s) Step();
    EXPECT_EQ(CarLocator(car)->node, -1);
    const uint32_t first = st.lastFailedSearchTime;
    EXPECT_EQ(first, 301u) << "300 hundredths after the start, having moved";
    for (int s = 0; s < 1000; ++s) Step();
    EXPECT_EQ(st.lastFailedSearchTime, first) << "standing still: no search";
    car->referencePosition.x += 2 * 65536;
    for (int s = 0; s < 400; ++s) Step();
    EXPECT_GT(st.lastFailedSearchTime, first);
    // Back on the path it is found at the next search.
    Place(car, 1.0, 0.0f);
    for (int s = 0; s < 400; ++s) Step();
    EXPECT_EQ(CarLocator(car)->node, 2);
}

// A car driven here more than 20 m beyond the side of the path forgets its
// place on it, never its motion, and is found again once it is back; one
// 10 m beyond the side keeps its place all along.
TEST_F(TrackRaceTest, ACarFarBesideThePathForgetsItsPlaceNotItsMotionAndIsFoundAgainBackOnIt) {
    AddWithCar("far", 1);
    AddWithCar("near", 2);
    Car* far = race->players[0].car;
    Car* near = race->players[1].car;
    race->PrepareForStart(false);
    double angles[2] = {0.3, 2.3};
    const float speeds[2] = {10.0f, 10.0f};
    Drive(5, angles, speeds);
    ASSERT_GE(CarLocator(far)->node, 0);
    ASSERT_GE(CarLocator(near)->node, 0);
    const float limit = tw.Path(1)->mainNodes[0].rightLimit;
    float lateral[2] = {limit + 25.0f, limit + 10.0f};
    const CarRaceState& farState = race->players[0].race;
    const CarRaceState& nearState = race->players[1].race;
    bool nearKept = true, farForgot = false, farKeptMotion = true;
    for (int s = 0; s < 800; ++s) {
        for (int i = 0; i < 2; ++i) {
            angles[i] += speeds[i] * 0.01 / kRadius;
            Place(race->players[i].car, angles[i], speeds[i], lateral[i]);
        }
        const Vec3f v = far->velocity;
        Step();
        farForgot |= CarLocator(far)->node < 0;
        farKeptMotion &= far->velocity.x == v.x && far->velocity.y == v.y && far->velocity.z == v.z;
        nearKept &= CarLocator(near)->node >= 0 && nearState.offPathSide == 0;
        if (s == 0) {
            EXPECT_EQ(CarLocator(far)->node, -1) << "its place forgotten at once";
            EXPECT_EQ(farState.offPathSide, 1);
        }
        // The far car drives back towards the path at 10 cm a step.
        if (s >= 50 && lateral[0] > 0.0f) lateral[0] -= 0.1f;
    }
    EXPECT_TRUE(farForgot);
    EXPECT_TRUE(farKeptMotion) << "the car drove on as it drove";
    EXPECT_GE(CarLocator(far)->node, 0) << "found again back on the path";
    EXPECT_EQ(farState.offPathSide, 0);
    EXPECT_LT(std::fabs(farState.lateral), limit) << "beside its node within the road";
    EXPECT_TRUE(nearKept);
}

TEST_F(TrackRaceTest, ACarOffTheEndOfAnOpenPathIsPutBackOnIt) {
    pathfix::LayStraight(tw.Path(1), 5, 10.0f, 0);
    tw.Select(1, true);
    AddWithCar("a", 1);
    Car* car = race->players[0].car;
    race->PrepareForStart(false);
    car->referencePosition = FixVec{3 * 65536, 25 * 65536, 0};
    car->velocity = Vec3f{0, 10, 0};
    Step();
    ASSERT_EQ(CarLocator(car)->node, 2);
    car->referencePosition.y = 35 * 65536;
    Step();
    ASSERT_EQ(CarLocator(car)->node, 3);
    car->referencePosition.y = 62 * 65536;  // 22 m past the last node
    Step();
    EXPECT_EQ(CarLocator(car)->node, 3) << "the locator stays";
    EXPECT_EQ(car->referencePosition.y, 40 * 65536) << "put back at the last node";
    EXPECT_NEAR(float(car->referencePosition.x) / 65536.0f, 3.0f, 1e-3f) << "keeping its lateral place";
    EXPECT_FLOAT_EQ(car->velocity.y, 0.0f);
    EXPECT_TRUE(car->engine.running) << "its engine at idle";
    // A dedicated host puts nobody back: the car stays where it went.
    DedicatedMode = 1;
    car->referencePosition.y = 62 * 65536;
    car->velocity = Vec3f{0, 10, 0};
    Step();
    DedicatedMode = 0;
    EXPECT_EQ(CarLocator(car)->node, 3);
    EXPECT_EQ(car->referencePosition.y, 62 * 65536);
}

TEST_F(TrackRaceTest, APenaltyBecomesServableAtTheLine) {
    race->laps = 5;
    AddWithCar("a", 3);
    Car* car = race->players[0].car;
    Place(car, -0.1, 20.0f);
    race->PrepareForStart(false);
    double a = -0.1;
    const float speed = 20.0f;
    while (race->players[0].race.lapState != 2) {
        a += speed * 0.01 / racefix::kRadius;
        Place(car, a, speed);
        Step();
    }
    const uint8_t admin[4] = {66, 3, PENALTY_DRIVE_THROUGH, PENALTY_REASON_ADMIN};
    RaceOnGameMessage(admin, 4);
    while (race->players[0].race.laps == 0 && race->stepCounter < 3000) {
        a += speed * 0.01 / racefix::kRadius;
        Place(car, a, speed);
        Step();
        if (race->players[0].race.laps == 0) EXPECT_EQ(race->players[0].race.penalty, PENALTY_DRIVE_THROUGH);
    }
    EXPECT_EQ(race->players[0].race.penalty, PENALTY_DRIVE_THROUGH_NOW);
    EXPECT_EQ(race->players[0].race.penaltyReason, PENALTY_REASON_ADMIN);
}

TEST_F(TrackRaceTest, TheRaceOrderIsTakenAnewOnlyEvery128Steps) {
    race->laps = 3;
    AddWithCar("a", 1);
    AddWithCar("b", 2);
    race->PrepareForStart(false);
    // b is ahead of a from the first step on.
    auto hold = [&](double aAngle, double bAngle) {
        Place(race->players[0].car, aAngle, 0.5f);
        Place(race->players[1].car, bAngle, 0.5f);
        Step();
    };
    while (race->stepCounter < 127) hold(1.0, 1.5);
    EXPECT_EQ(race->orderCount, 0) << "no order before step 128";
    hold(1.0, 1.5);
    ASSERT_EQ(race->stepCounter, 128u);
    ASSERT_EQ(race->orderCount, 2);
    EXPECT_EQ(race->order[0], 1);
    // a passes b at once, but the order waits for step 256.
    while (race->stepCounter < 255) hold(1.5, 1.0);
    EXPECT_EQ(race->order[0], 1) << "step 255 keeps the order of step 128";
    hold(1.5, 1.0);
    EXPECT_EQ(race->order[0], 0);
    EXPECT_EQ(race->order[1], 1);
}

TEST_F(TrackRaceTest, ALearningCarDarkensTheLineItDrivesAndTheOptionSaysWhichCarsLearn) {
    AddWithCar("me", 1, PLAYER_LOCAL);
    AddWithCar("ai", 2, PLAYER_LOCAL_AI);
    struct Case {
        int32_t option;
        bool replay;
        uint8_t local, ai;
    } cases[] = {{0, false, 0, 0}, {1, false, 1, 0}, {2, false, 1, 1}, {2, true, 0, 0}};
    const int32_t saved = Options.updatePath;
    ASSERT_NE(tw.world->lapPath, nullptr);
    for (const Case& c : cases) {
        Options.updatePath = c.option;
        GameMode = c.replay ? GAME_REPLAY : GAME_LIVE;
        GameView::ApplyCarOptions(&race->players[0]);
        GameView::ApplyCarOptions(&race->players[1]);
        EXPECT_EQ(race->players[0].car->pathLearning, c.local) << c.option << c.replay;
        EXPECT_EQ(race->players[1].car->pathLearning, c.ai) << c.option << c.replay;
    }
    Options.updatePath = saved;
    GameMode = GAME_LIVE;
    // The learning car drives 2 m right of the centre over nodes 1 .. 4.
    race->players[0].car->pathLearning = 1;
    race->players[1].car->pathLearning = 0;
    race->PrepareForStart(false);
    tw.world->pathDataChanged = 0;
    for (double a = 0.2; a < 1.9; a += 0.01) {
        Place(race->players[0].car, a, 10.0f, 2.0f);
        Place(race->players[1].car, a + 2.5, 10.0f, -2.0f);
        Step();
    }
    EXPECT_EQ(tw.world->pathDataChanged, 1);
    const PathNode& driven = tw.Path(1)->mainNodes[3];
    EXPECT_GT(driven.rubber[2].weight, 0.0f) << "the point right of the centre took the line";
    EXPECT_EQ(driven.rubber[0].weight, 0.0f);
    EXPECT_GT(driven.rubber[2].lateral, 1.0f) << "and moved towards it";
    const PathNode& other = tw.Path(1)->mainNodes[10];
    for (const RubberPoint& r : other.rubber) EXPECT_EQ(r.weight, 0.0f) << "the car that does not learn";
}

TEST_F(TrackRaceTest, TheComputerDriverHearsOfALapOnlyWhenTheLineCompletedOne) {
    race->laps = 3;
    PlayerSlot* slot = AddWithCar("ai", 4, PLAYER_LOCAL_AI);
    slot->ai = new AIDriver(2);
    slot->ai->car = slot->car;
    slot->ai->state = AI_DRIVING;
    slot->car->finished = 1;  // a finished car drives its in-lap after a lap
    slot->car->lapsCompleted = 2;
    AIDriverOnCheckpoint(0, 1, 1, 2);  // the line, no lap completed
    EXPECT_EQ(slot->ai->state, uint32_t(AI_DRIVING));
    AIDriverOnCheckpoint(0, 1, 1, 1);  // the line completed lap 2
    EXPECT_EQ(slot->ai->state, uint32_t(AI_IN_LAP));
}

TEST_F(TrackRaceTest, InARaceACarDrivenTheWrongWayCountsItUnlessTheSessionAllowsIt) {
    race->laps = 3;
    AddWithCar("me", 1);
    Car* car = race->players[0].car;
    Place(car, 1.0, 0.0f);
    race->PrepareForStart(false);
    Step();
    GameViewFlags.raceRunning = true;
    WrongWayCheck = true;
    struct Case {
        uint32_t sessionFlags;
        int counted;
    } cases[] = {{0, 6}, {SESSION_CRUISE, 0}};
    for (const Case& c : cases) {
        Session.sessionFlags = c.sessionFlags;
        car->wrongWayCount = 0;
        double a = 1.0;
        for (int s = 0; s < 6; ++s) {  // backwards, a node behind every step
            a -= 0.4;
            Place(car, a, -20.0f);
            Step();
        }
        EXPECT_EQ(car->wrongWayCount, c.counted) << c.sessionFlags << ": one a step in neutral";
    }
    Session.sessionFlags = 0;
    WrongWayCheck = false;
    GameViewFlags.raceRunning = false;
}

TEST_F(TrackRaceTest, CuttingABendBeyondThePathsBandIsOutOfBoundsOnceUntilTheCarIsBack) {
    race->hotLapMode = 1;
    AddWithCar("solo", 1);
    Car* car = race->players[0].car;
    Place(car, -0.1, 20.0f);
    race->PrepareForStart(false);
    double a = -0.1;
    auto drive = [&](int steps, float lateral) {
        for (int s = 0; s < steps; ++s) {
            a += 20.0 * 0.01 / racefix::kRadius;
            Place(car, a, 20.0f, lateral);
            Step();
        }
    };
    drive(60, 0.0f);  // over the line: a valid lap
    ASSERT_EQ(race->currentLapState, HOT_LAP_VALID);
    // The band is 4 m each side; the car's half width 0.9 m and 3 m more:
    // 7.8 m inside the circle is still within, 8.5 m is beyond.
    drive(60, -7.8f);
    EXPECT_EQ(race->currentLapState, HOT_LAP_VALID);
    drive(60, -8.5f);
    EXPECT_EQ(race->currentLapState, HOT_LAP_INVALID);
    int events = 0;
    for (const auto& m : Sent()) events += m.size() == 16 && m[0] == 0x5C && m[2] == HOT_LAP_OUT_OF_BOUNDS;
    EXPECT_EQ(events, 1) << "once while the car stays out";
    drive(120, 0.0f);
    drive(120, -8.5f);
    events = 0;
    for (const auto& m : Sent()) events += m.size() == 16 && m[0] == 0x5C && m[2] == HOT_LAP_OUT_OF_BOUNDS;
    EXPECT_EQ(events, 2) << "back inside, then out again";
}

TEST_F(TrackRaceTest, ALostCarOutsideTheWorldLeavesAMultiplayerRaceOnceAtTheCheckStep) {
    tw.world->worldHalfSize = 500 * 65536;
    AddWithCar("far", 1);
    AddWithCar("near", 2);
    race->players[1].desc.gridPosition = 1;
    race->PrepareForStart(false);
    // Both lost: one beyond the world's extent in y, one inside it.
    race->players[0].car->referencePosition = FixVec{100 * 65536, -900 * 65536, 0};
    race->players[1].car->referencePosition = FixVec{400 * 65536, 400 * 65536, 0};
    auto leaves = [this]() {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& m : Sent())
            if (!m.empty() && m[0] == 17) out.push_back(m);
        return out;
    };
    // Single player: never.
    for (int s = 0; s < 300; ++s) race->Step();
    EXPECT_TRUE(leaves().empty());
    Multiplayer();
    race->stepCounter = 0;
    for (int s = 0; s < 127; ++s) race->Step();
    EXPECT_TRUE(leaves().empty()) << "looked at only at step 128 of every 256";
    race->Step();
    ASSERT_EQ(leaves().size(), 1u);
    EXPECT_EQ(leaves()[0], (std::vector<uint8_t>{17, 9, 1, 2})) << "the far car, a wrong route";
    EXPECT_EQ(race->players[0].race.outOfWorldSent, 1);
    for (int s = 0; s < 600; ++s) race->Step();
    EXPECT_EQ(leaves().size(), 1u) << "told once";
}
