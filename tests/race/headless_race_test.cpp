// A whole race on the default track inside the game view and its frame,
// under a test clock: a scripted own car and a computer driver wait for the
// start lights, drive one lap and finish, and the results are confirmed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "race/view_race_fixture.h"

namespace {

constexpr float kFix = 65536.0f;

using HeadlessRace = viewfix::ViewRace;

TEST_F(HeadlessRace, ScriptedCarsRunFromTheLightsToConfirmedResults) {
    GameView* view = StartView({{"me", PLAYER_LOCAL}, {"rival", PLAYER_LOCAL_AI}});
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->ownCar, nullptr);
    EXPECT_EQ(race->startSeconds, 2 / 2 + 8);
    for (int i = 0; i < 2; ++i) {
        const Car* car = race->players[i].car;
        EXPECT_TRUE(car->engine.running) << "the engines idle on the grid";
        EXPECT_NEAR(car->fuel, 0.4f * car->tankCapacity, 1e-3f);
        EXPECT_EQ(car->gear, 1) << "in neutral";
        EXPECT_EQ(car->aids[3], 1u) << "the automatic clutch of the players' flags";
    }
    // The own car holds a modest pace, no higher than third gear.
    ScriptedDriver me;
    me.car = view->ownCar;
    me.settings.speedLow = 14.0f;
    me.settings.speedHigh = 18.0f;
    me.settings.throttle = 1.0f;
    me.settings.brake = 0.4f;
    me.settings.topGear = 4;

    const TrackPath* path = track->world->lapPath;
    bool confirmed = false, movedBeforeGreen = false;
    uint8_t topGear = 0;
    const FixVec grid = me.car->referencePosition;
    for (int frame = 0; frame < 60000 && CurrentGameView && !confirmed; ++frame) {
        const bool go = Go();
        me.Think(path, go);
        me.ToController();
        Frame(20);
        if (!go && std::abs(me.car->referencePosition.y - grid.y) > int32_t(kFix)) movedBeforeGreen = true;
        if (me.car->gear > topGear) topGear = me.car->gear;
        confirmed = race->resultCount == 2 && (race->results[0].flags & RESULT_CONFIRMED) &&
                    (race->results[1].flags & RESULT_CONFIRMED);
    }
    EXPECT_FALSE(movedBeforeGreen);
    EXPECT_EQ(race->players[0].race.jumpStartState, 0);
    EXPECT_GE(topGear, 3)
        << "the own car shifted from neutral into first and second through its shift control";
    ASSERT_TRUE(confirmed) << "step " << race->stepCounter << ", laps " << race->players[0].race.laps << "/"
                           << race->players[1].race.laps << ", results " << int(race->resultCount);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(race->results[r].laps, 1);
        EXPECT_GT(race->results[r].totalTime, 100u * 60u) << "a lap of the track takes minutes";
    }
    GameView::RequestLeave();
    CurrentGameView->Frame();
    EXPECT_EQ(CurrentGameView, nullptr);
}

}  // namespace
