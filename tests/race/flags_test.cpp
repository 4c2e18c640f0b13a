#include <gtest/gtest.h>

#include "race/racecontrol.h"
#include "track_fixture.h"
#include "world/pathlocator.h"

using racefix::TrackRaceTest;

namespace {

class FlagTest : public TrackRaceTest {
protected:
    FlagTest() {
        race->laps = 5;
        lapped = AddWithCar("lapped", 2);
        leader = AddWithCar("leader", 1);
        race->PrepareForStart(false);
        At(lapped, 5, 20.0f);
        At(leader, 4, 25.0f);
        lapped->race.laps = 1;
        leader->race.laps = 2;
        race->order[0] = 1;  // the leader, a lap up
        race->order[1] = 0;
        race->orderCount = 2;
    }
    // Puts the car on a node of the circle, on its centre line.
    void At(PlayerSlot* s, int node, float speed) {
        PathLocator* loc = CarLocator(s->car);
        loc->path = tw.Path(1);
        loc->node = node;
        s->race.lateral = 0.0f;
        Place(s->car, 2.0 * 3.14159265 * (node + 0.5) / 16.0, speed);
    }
    int FlagMessages() {
        int n = 0;
        for (const auto& m : Sent()) n += m[0] == 70;
        return n;
    }
    PlayerSlot* lapped;
    PlayerSlot* leader;
};

}  // namespace

TEST_F(FlagTest, TheBlueFlagComesAfterFiveChecksAndGoesWhenTheCountFallsToTwo) {
    struct Case {
        int checksWhileBehind;
        int checksToWithdraw;
    } cases[] = {{5, 3}, {9, 5}};  // the count stops at its ceiling of 7
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checksWhileBehind);
        lapped->race.blueCounter = 0;
        At(leader, 4, 25.0f);
        ClearSent();
        for (int k = 0; k < c.checksWhileBehind; ++k) {
            EXPECT_EQ(FlagMessages(), k < 5 ? 0 : 1) << k;
            RaceCheckBlueFlag(0);
            Play();
        }
        EXPECT_EQ(FlagMessages(), 1);
        EXPECT_EQ(Sent()[0][2], 0x81);
        EXPECT_EQ(Sent()[0][3], 1) << "the leader behind";
        EXPECT_EQ(lapped->race.blueFlag, 1);
        At(leader, 10, 25.0f);  // gone by
        for (int k = 0; k < c.checksToWithdraw; ++k) {
            EXPECT_EQ(lapped->race.blueFlag, 1) << k;
            RaceCheckBlueFlag(0);
            Play();
        }
        EXPECT_EQ(lapped->race.blueFlag, 0);
        EXPECT_EQ(LastMessage(), (std::vector<uint8_t>{70, 2, 1, 0}));
    }
}

TEST_F(FlagTest, NoBlueFlagForACarOfTheSameLapOrOneTooFarBack) {
    for (int node : {4, 12}) {  // the same lap; nine nodes back
        leader->race.laps = node == 4 ? 1 : 2;
        At(leader, node, 25.0f);
        lapped->race.blueCounter = 0;
        for (int k = 0; k < 6; ++k) RaceCheckBlueFlag(0);
        EXPECT_EQ(lapped->race.blueCounter, 0) << node;
    }
}

TEST_F(FlagTest, ACarStoppedOnTheRoadRaisesTheYellowFlag) {
    lapped->race.carClock = 1300;  // past the start and its 12 s
    At(lapped, 5, 0.0f);
    lapped->car->stopped = 1;
    for (int k = 0; k < 2; ++k) RaceCheckYellowFlag(0);
    Play();
    EXPECT_EQ(lapped->race.yellowFlag, 0);
    RaceCheckYellowFlag(0);
    Play();
    EXPECT_EQ(lapped->race.yellowFlag, 1);
    EXPECT_EQ(LastMessage(), (std::vector<uint8_t>{70, 2, 0x82, 0}));
    // Driving on again along the road: the count falls and at 1 the flag goes.
    lapped->car->stopped = 0;
    At(lapped, 5, 20.0f);
    Mat3f::FromEuler(&lapped->car->orientation, float(2.0 * 3.14159265 * 5.5 / 16.0), 0.0f, 0.0f);
    RaceCheckYellowFlag(0);
    Play();
    EXPECT_EQ(lapped->race.yellowFlag, 1);
    RaceCheckYellowFlag(0);
    Play();
    EXPECT_EQ(lapped->race.yellowFlag, 0);
}

TEST(MprControlWeight, IsTheRootOfTheInverseChange) {
    struct Case {
        int32_t a, b, c, weight;
    } cases[] = {{0, 0, 0, 128}, {8, 0, 0, 256}, {0, 1, 1, 128}, {-800, 0, 0, 25}, {0, 0, -65536, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(MprControlWeight(c.a, c.b, c.c), c.weight) << c.a << " " << c.b << " " << c.c;
}
