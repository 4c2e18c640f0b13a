// A whole race on the default track inside the game view and its frame,
// under a test clock: a scripted own car and a computer driver wait for the
// start lights, drive one lap and finish, and the results are confirmed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "car/car.h"
#include "car/car_fixture.h"
#include "car/carcatalogue.h"
#include "devices/controls.h"
#include "net/flow.h"
#include "net/session_standin.h"
#include "net/sessionstatus.h"
#include "race/gameview.h"
#include "race/net_standin.h"
#include "race/session.h"
#include "shell/mainloop.h"
#include "world/path.h"
#include "world/track_fixture.h"

namespace {

constexpr float kFix = 65536.0f;

// Follows the path: aims at the node some metres ahead of the nearest one
// and holds a modest speed in a low gear.
struct ScriptedDriver {
    Car* car;
    int node = -1;
    int shiftSteps = 0;
    float steer = 0.0f, throttle = 0.0f, brake = 0.0f, clutch = 0.0f;

    void Think(const TrackPath* path, bool go) {
        steer = throttle = brake = clutch = 0.0f;
        if (!go) {
            brake = 1.0f;
            return;
        }
        const int n = path->mainCount;
        const float x = car->referencePosition.x / kFix, y = car->referencePosition.y / kFix;
        auto dist2 = [&](int i) {
            const PathNode& p = path->mainNodes[i];
            const float dx = p.x / kFix - x, dy = p.y / kFix - y;
            return dx * dx + dy * dy;
        };
        if (node < 0) {
            node = 0;
            for (int i = 1; i < n; ++i)
                if (dist2(i) < dist2(node)) node = i;
        }
        for (int k = 0; k < 8 && dist2((node + 1) % n) < dist2(node); ++k) node = (node + 1) % n;
        int aim = node;
        for (int k = 0; k < n && dist2(aim) < 12.0f * 12.0f; ++k) aim = (aim + 1) % n;
        const PathNode& t = path->mainNodes[aim];
        const float dx = t.x / kFix - x, dy = t.y / kFix - y;
        const float fx = car->orientation.m[0][1], fy = car->orientation.m[1][1];
        const float angle = std::atan2(fx * dy - fy * dx, fx * dx + fy * dy);  // + to the left
        steer = std::fmax(-1.0f, std::fmin(1.0f, -angle * 2.0f));
        if (shiftSteps > 0) {
            if (--shiftSteps == 5) car->gear = car->selectedGear = static_cast<uint8_t>(car->gear + 1);
            clutch = 1.0f;
            return;
        }
        if (car->speed < 14.0f)
            throttle = 1.0f;
        else if (car->speed > 18.0f)
            brake = 0.4f;
        if (car->gear < 4 && car->AutoShiftDecision(car->engine.engineSpeed) == 2) shiftSteps = 10;
    }
    // The own car reads the controller: the axes with their dead zone.
    void ToController() const {
        ControllerList.steer = steer;
        ControllerList.throttle = throttle > 0.0f ? 0.05f + 0.9f * throttle : 0.0f;
        ControllerList.brake = brake > 0.0f ? 0.05f + 0.9f * brake : 0.0f;
        ControllerList.clutch = clutch > 0.0f ? 0.05f + 0.6f * clutch : 0.0f;
        ControllerList.handbrake = 0.0f;
    }
};

TEST(HeadlessRace, ScriptedCarsRunFromTheLightsToConfirmedResults) {
    carfx::Prepare();
    trackfix::LoadedTrack track("velkorring", "VE", 1);
    ASSERT_TRUE(track.opened);
    CurrentWorld = track.world;
    ASSERT_NE(track.world->lapPath, nullptr);
    std::unique_ptr<RaceSession> race(new RaceSession);
    race->Reset();
    CurrentRace = race.get();
    ResetRaceNetStandIn();
    ResetSessionStandIn();
    PacketFlow::Reset();
    ClearOutgoingBundle();
    NetTime = 0;
    ProgramTimeMs = StepClockBaseMs = 0;
    SimSpeedFactor = 1.0f;
    SteeringInputMode = 1;
    race->laps = 1;
    SetSessionTrackCode("VE1");  // the computer driver's knowledge of the track
    const char* names[2] = {"me", "rival"};
    const uint8_t kinds[2] = {PLAYER_LOCAL, PLAYER_LOCAL_AI};
    for (int i = 0; i < 2; ++i) {
        PlayerDesc d{};
        std::strcpy(d.name, names[i]);
        d.playerId = static_cast<uint8_t>(i + 1);
        d.kind = kinds[i];
        d.racePlan[RACE_PLAN_START_FUEL] = 40;
        PlayerSlot* s = race->AddPlayer(d);
        ASSERT_NE(s, nullptr);
        std::strncpy(s->carInfo.carName, CarName(0), sizeof s->carInfo.carName - 1);
    }
    GameView* view = nullptr;
    {
        carfx::InDataRoot root;
        GameMode = GAME_LIVE;
        view = GameView::Create(nullptr, GAME_VIEW_NORMAL, 0);
    }
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->ownCar, nullptr);
    EXPECT_EQ(race->startSeconds, 2 / 2 + 8);
    ScriptedDriver drivers[2] = {{race->players[0].car}, {race->players[1].car}};
    for (ScriptedDriver& d : drivers) {
        EXPECT_TRUE(d.car->engine.running) << "the engines idle on the grid";
        EXPECT_NEAR(d.car->fuel, 0.4f * d.car->tankCapacity, 1e-3f);
        d.car->ApplyPlayerAids(1u << 9);  // the automatic clutch
        d.car->gear = d.car->selectedGear = 2;
    }

    const TrackPath* path = track.world->lapPath;
    bool confirmed = false, movedBeforeGreen = false;
    const FixVec grid = drivers[0].car->referencePosition;
    carfx::InDataRoot root;  // the knowledge files are read from the data folder
    for (int frame = 0; frame < 60000 && CurrentGameView && !confirmed; ++frame) {
        const bool go = track.world->startPhase >= 4 && race->RaceTime() > 0;
        drivers[0].Think(path, go);
        drivers[0].ToController();
        FrameTimeMs = 20;
        ScaledFrameTimeMs = 20;
        ProgramTimeMs += 20;
        view->Frame();
        if (!go && std::abs(drivers[0].car->referencePosition.y - grid.y) > int32_t(kFix))
            movedBeforeGreen = true;
        confirmed = race->resultCount == 2 && (race->results[0].flags & RESULT_CONFIRMED) &&
                    (race->results[1].flags & RESULT_CONFIRMED);
    }
    EXPECT_FALSE(movedBeforeGreen);
    EXPECT_EQ(race->players[0].race.jumpStartState, 0);
    ASSERT_TRUE(confirmed) << "step " << race->stepCounter << ", laps " << race->players[0].race.laps << "/"
                           << race->players[1].race.laps << ", results " << int(race->resultCount);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(race->results[r].laps, 1);
        EXPECT_GT(race->results[r].totalTime, 100u * 60u) << "a lap of the track takes minutes";
    }
    GameView::RequestLeave();
    view->Frame();
    EXPECT_EQ(CurrentGameView, nullptr);
    race->FreePlayerObjects();
    CurrentRace = nullptr;
    CurrentWorld = nullptr;
    GameMode = 0;
    SteeringInputMode = 0;
}

}  // namespace
