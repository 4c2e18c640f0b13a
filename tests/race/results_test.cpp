#include <gtest/gtest.h>

#include "race/racecontrol.h"
#include "support/session_helpers.h"
#include "track_fixture.h"
#include "world/pathlocator.h"

using racefix::Desc;
using racefix::RaceTest;
using racefix::TrackRaceTest;

TEST_F(RaceTest, LapsCodesGiveLapsOrHours) {
    struct Case {
        uint8_t code;
        int laps;
        bool race;
    } cases[] = {{0, 0, false},    {1, 1, true},      {100, 100, true},
                 {105, 150, true}, {190, 1000, true}, {191, 1, true}};
    for (const Case& c : cases) {
        race->laps = c.code;
        EXPECT_EQ(race->LapCount(), c.laps) << int(c.code);
        EXPECT_EQ(race->IsRace(), c.race) << int(c.code);
    }
    race->laps = 5;
    Session.raceState = 2;
    EXPECT_FALSE(race->IsRace()) << "qualifying";
    EXPECT_STREQ(PositionText(41), "unclassified");
    EXPECT_STREQ(PositionText(0), "unclassified");
    EXPECT_STREQ(PositionText(22), "22nd");
}

TEST_F(RaceTest, HotLapInvalidationReachesTheNextLapOnlyForSomeReasons) {
    struct Case {
        int reason;
        uint32_t current, next;
        uint8_t verification;
    } cases[] = {
        {HOT_LAP_GROUND, HOT_LAP_INVALID, HOT_LAP_INVALID, 16},
        {HOT_LAP_WRONG_WAY, HOT_LAP_INVALID, HOT_LAP_VALID, 19},
        {HOT_LAP_OUT_OF_BOUNDS, HOT_LAP_INVALID, HOT_LAP_VALID, 21},
    };
    for (const Case& c : cases) {
        race->currentLapState = HOT_LAP_VALID;
        race->nextLapState = HOT_LAP_VALID;
        race->verificationResult = VERIFY_RACE_STARTED;
        race->InvalidateHotLap(c.reason);
        EXPECT_EQ(race->currentLapState, c.current) << c.reason;
        EXPECT_EQ(race->nextLapState, c.next) << c.reason;
        EXPECT_EQ(race->verificationResult, c.verification);
    }
    EXPECT_STREQ(LastShownMessage(), "Hot lap invalid (out of bounds)");
}

TEST_F(RaceTest, PenalisedFinishersArePlacedByTheirPenalty) {
    race->laps = 3;
    const char* names[] = {"clean slow", "drive-through", "thirty", "clean fast", "stop-go"};
    const uint8_t penalties[] = {0, PENALTY_DRIVE_THROUGH, PENALTY_30_SECONDS, 0, PENALTY_STOP_GO_NOW};
    for (int i = 0; i < 5; ++i) {
        AddWithCar(names[i], uint8_t(i + 1));
        race->players[i].race.penalty = penalties[i];
        race->players[i].race.bestLap = uint32_t(4000 + i);
    }
    race->AddFinish(0, 12000, 3);
    race->AddFinish(1, 10000, 3);  // fastest, but not served
    race->AddFinish(2, 10500, 3);  // 13500 with its 30 s
    race->AddFinish(3, 11000, 3);
    race->AddFinish(4, 9000, 3);
    ASSERT_EQ(race->resultCount, 5);
    const char* expected[] = {"clean fast", "clean slow", "thirty", "drive-through", "stop-go"};
    for (int k = 0; k < 5; ++k) EXPECT_STREQ(race->results[k].name, expected[k]) << k;
    EXPECT_EQ(race->results[2].totalTime, 13500u);
    EXPECT_EQ(race->results[2].penaltySeconds, 30);
    EXPECT_EQ(race->results[2].flags, RESULT_30_SECONDS);
    EXPECT_EQ(race->results[3].flags, RESULT_DRIVE_THROUGH);
    EXPECT_EQ(race->players[1].race.penalty, 0) << "the unserved penalty is used up";
    EXPECT_EQ(race->results[0].bestLap, 4003u);

    // Confirmation announces the disqualified and places the others.
    race->ConfirmResults();
    EXPECT_TRUE(Shown("drive-through^8 is disqualified"));
    EXPECT_TRUE(Shown("clean fast^8 won the race"));
    EXPECT_TRUE(Shown("thirty^8 finished 3rd"));
}

TEST_F(RaceTest, TheWinnerFinishesEveryCarThatCrossedTheLineAfterHim) {
    race->laps = 3;
    for (int i = 0; i < 3; ++i) AddWithCar(i == 0 ? "winner" : i == 1 ? "later" : "behind", uint8_t(i + 1));
    race->players[1].race.lastCrossTime = 5010;  // crossed 0.1 s after the winner's time
    race->players[1].race.laps = 3;
    race->players[2].race.lastCrossTime = 4000;
    race->players[2].race.laps = 2;
    race->AddFinish(0, 5000, 3);
    ASSERT_EQ(race->resultCount, 2);
    EXPECT_STREQ(race->results[1].name, "later");
    EXPECT_EQ(race->results[1].totalTime, 5010u);
    EXPECT_EQ(race->players[2].race.finished, 0);
    EXPECT_FALSE(GameViewFlags.raceRunning);
    // Still racing cars keep a result provisional; one with fewer laps does not.
    race->players[2].race.laps = 3;
    race->ConfirmResults();
    EXPECT_EQ(race->results[0].flags & RESULT_CONFIRMED, 0);
    EXPECT_EQ(race->resultsWaiting, 1);
    EXPECT_TRUE(Shown("winner^8 finished"));
    race->players[2].race.laps = 2;
    race->ConfirmResults();
    EXPECT_EQ(race->results[0].flags & (RESULT_CONFIRMED | RESULT_ANNOUNCED), RESULT_CONFIRMED);
}

TEST_F(RaceTest, TimedResultsKeepOnlyTheBestOfEachName) {
    AddWithCar("q", 1);
    AddWithCar("r", 2);
    race->AddResult(0, 6000, 0, 0);
    race->AddResult(1, 5900, 0, 0);
    race->AddResult(0, 6000, 0, 0);  // equal: not better
    ASSERT_EQ(race->resultCount, 2);
    EXPECT_STREQ(race->results[0].name, "r");
    race->AddResult(0, 5800, 0, 0);
    ASSERT_EQ(race->resultCount, 2);
    EXPECT_STREQ(race->results[0].name, "q");
    EXPECT_EQ(race->results[0].bestLap, 5800u);
    Car* car = race->players[1].car;
    race->players[1].car = nullptr;  // no car: ignored
    race->AddResult(1, 100, 0, 0);
    EXPECT_EQ(race->results[0].bestLap, 5800u);
    race->players[1].car = car;
}

TEST_F(RaceTest, EqualProgressKeepsSlotOrderAndPracticeHasNoOrder) {
    pathfix::TestWorld tw(1);
    pathfix::LayCircle(tw.Path(1), 16, racefix::kRadius, 0);
    tw.Select(1, true);
    tw.Path(1)->finishNode = 0;
    tw.Path(1)->timingNodes[0] = 8;
    tw.world->checkpointCount = 2;
    for (int i = 0; i < 3; ++i) AddWithCar("p", uint8_t(i + 1));
    const int nodes[3] = {5, 5, 9};
    for (int i = 0; i < 3; ++i) {
        CarLocator(race->players[i].car)->path = tw.Path(1);
        CarLocator(race->players[i].car)->node = nodes[i];
        race->players[i].race.lapState = 3;
    }
    race->laps = 3;
    race->OrderPositions();
    ASSERT_EQ(race->orderCount, 3);
    EXPECT_EQ(race->order[0], 2);
    EXPECT_EQ(race->order[1], 0);
    EXPECT_EQ(race->order[2], 1);
    race->players[1].race.laps = 1;
    race->OrderPositions();
    EXPECT_EQ(race->order[0], 1) << "a lap more";
    race->laps = 0;
    race->OrderPositions();
    EXPECT_EQ(race->orderCount, 0);
}

TEST_F(RaceTest, SyncCheckFollowsTheCarPositions) {
    AddWithCar("a", 1);
    race->stepCounter = 77;
    const uint32_t before = race->SyncCheck();
    race->players[0].car->referencePosition.z += 1;
    EXPECT_NE(race->SyncCheck(), before);
    race->players[0].car->referencePosition.z -= 1;
    EXPECT_EQ(race->SyncCheck(), before);
}

TEST_F(RaceTest, TheHostRetiresACarLongBehindAProvisionalResult) {
    race->laps = 3;
    AddWithCar("winner", 1);
    AddWithCar("late", 2);
    AddWithCar("later", 3);
    race->AddFinish(0, 9000, 3);
    for (int i = 1; i < 3; ++i) {
        race->players[i].race.laps = 2;
        race->players[i].race.lastCrossTime = 8000;
        race->players[i].race.carClock = 8800;
    }
    race->RetireLateCars();
    EXPECT_EQ(race->players[1].race.retired, 0) << "800 hundredths is not more";
    race->players[1].race.carClock = 8801;
    race->players[2].race.carClock = 8801;
    race->RetireLateCars();
    Play();
    EXPECT_EQ(LastMessage(), (std::vector<uint8_t>{17, 9, 2, 1}));
    EXPECT_EQ(race->players[1].race.retired, 1);
    EXPECT_EQ(race->players[2].race.retired, 0) << "one car a frame";
    LocalIsServer = 0;
    race->RetireLateCars();
    EXPECT_EQ(race->players[2].race.retired, 0) << "only the host";
}
