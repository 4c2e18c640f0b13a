// The computer driver: its start delays, its output stage, and a whole lap
// of the default track driven through the game view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "car/car.h"
#include "car/car_fixture.h"
#include "car/carcatalogue.h"
#include "car/road_test.h"
#include "net/flow.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "race/aidriver.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/session.h"
#include "shell/mainloop.h"
#include "support/session_helpers.h"
#include "world/track_fixture.h"

namespace {

TEST(AIDriver, DelaysAtTheEndsOfTheirRange) {
    EXPECT_EQ(AIPitStartDelay(0), 100u);
    EXPECT_EQ(AIPitStartDelay(65535), 3376u);
    EXPECT_EQ(AIReactionDelay(0), 10u);
    EXPECT_EQ(AIReactionDelay(65535), 35u);
}

TEST(AIDriver, BrakeBlocksThrottleUntilReleased) {
    Car car;
    AIDriver ai(2);
    ai.car = &car;
    ai.Reset(2);
    EXPECT_EQ(ai.delaySteps, 100u);
    car.inputs[INPUT_BRAKE] = 65535;
    car.inputs[INPUT_THROTTLE] = 0;
    ai.throttleTarget = 1.0f;
    ai.brakeTarget = 0.0f;
    // Released at 10 per second: 0.1 s to let go, and no throttle meanwhile.
    for (int step = 0; step < 9; ++step) {
        ai.ApplyControls(0.01f);
        EXPECT_EQ(car.inputs[INPUT_THROTTLE], 0) << "step " << step;
        EXPECT_GT(car.inputs[INPUT_BRAKE], 0) << "step " << step;
    }
    for (int step = 0; step < 3; ++step) ai.ApplyControls(0.01f);
    EXPECT_EQ(car.inputs[INPUT_BRAKE], 0);
    EXPECT_GT(car.inputs[INPUT_THROTTLE], 0);
    // And the other way round: the brake waits for the throttle.
    ai.throttleTarget = 0.0f;
    ai.brakeTarget = 1.0f;
    ai.ApplyControls(0.01f);
    EXPECT_EQ(car.inputs[INPUT_BRAKE], 0);
}

TEST(AIDriver, StuckAfterThreeChecksWithinAnEighthOfAMetre) {
    AIDriver ai(0);
    ai.Reset(0);
    const FixVec at{40 << 16, -25 << 16, 0};
    const FixVec nudged{at.x + 8191, at.y, 0};  // just inside 1/8 m
    EXPECT_FALSE(ai.IsStuck(at)) << "the reset history is far from here";
    EXPECT_FALSE(ai.IsStuck(nudged));
    EXPECT_FALSE(ai.IsStuck(at));
    EXPECT_TRUE(ai.IsStuck(nudged)) << "three checks within 1/8 m";
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(ai.IsStuck(at)) << "the history starts again, check " << i;
    EXPECT_TRUE(ai.IsStuck(at));
    // A car that moved 1/8 m since any of the three checks is not stuck.
    ai.Reset(0);
    ai.IsStuck(at);
    ai.IsStuck(at);
    ai.IsStuck(FixVec{at.x, at.y + 8192, 0});
    EXPECT_FALSE(ai.IsStuck(at));
}

TEST(AIDriver, OneCarCompletesALapOnTheRoad) {
    carfx::Prepare();
    trackfix::LoadedTrack track("velkorring", "VE", 1);
    ASSERT_TRUE(track.opened);
    CurrentWorld = track.world;
    std::unique_ptr<RaceSession> race(new RaceSession);
    race->Reset();
    CurrentRace = race.get();
    ResetLocalSession();
    race->laps = 1;
    SetSessionTrack("velkorring", 1, 0, 0);
    PlayerDesc d{};
    std::strcpy(d.name, "robot");
    d.playerId = 1;
    d.kind = PLAYER_LOCAL_AI;
    d.racePlan[RACE_PLAN_START_FUEL] = 40;
    PlayerSlot* s = race->AddPlayer(d);
    ASSERT_NE(s, nullptr);
    std::strncpy(s->carInfo.carName, CarName(0), sizeof s->carInfo.carName - 1);
    GameView* view = nullptr;
    {
        carfx::InDataRoot root;
        GameMode = GAME_LIVE;
        view = GameView::Create(nullptr, GAME_VIEW_NORMAL, 0);
    }
    ASSERT_NE(view, nullptr);
    Car* car = race->players[0].car;
    ASSERT_NE(car, nullptr);
    bool finished = false;
    int offPath = 0;
    float top = 0.0f;
    roadtest::LaunchWatch launch;  // the start, as the car's automatic clutch lets it go
    {
        carfx::InDataRoot root;  // the knowledge files are read from the data folder
        for (int frame = 0; frame < 30000 && CurrentGameView && !finished; ++frame) {
            FrameTimeMs = ScaledFrameTimeMs = 20;
            ProgramTimeMs += 20;
            view->Frame();
            launch.Step(*car, 0.02f);
            if (race->players[0].ai) {
                ASSERT_NE(race->players[0].ai->state, uint32_t(AI_STOPPED))
                    << "frame " << frame << " node " << race->players[0].ai->locator.node;
            }
            if (CarLocator(car)->node < 0) ++offPath;
            top = std::fmax(top, car->speed);
            finished = race->players[0].race.laps >= 1;
        }
    }
    ASSERT_NE(race->players[0].ai, nullptr);
    EXPECT_TRUE(finished) << "laps " << race->players[0].race.laps << " node "
                          << race->players[0].ai->locator.node << " of "
                          << race->players[0].ai->mainLine.nodeCount << " speed " << car->speed;
    EXPECT_GT(top, 20.0f) << "it drives at racing speed";
    // It leaves the grid on full throttle as a road tester does: the clutch
    // bites near the speed at which the automatic clutch lets go.
    EXPECT_GE(launch.Result().rpm, 0.7f * roadtest::ClutchAidRpm(*car));
    EXPECT_LE(launch.Result().seconds, 1.6f);
    EXPECT_LT(offPath, 50) << "steps off the road";
    GameView::RequestLeave();
    view->Frame();
    race->FreePlayerObjects();
    CurrentRace = nullptr;
    CurrentWorld = nullptr;
    GameMode = 0;
}

}  // namespace
