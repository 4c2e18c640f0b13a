// A practice session on the default track, driven through the game view:
// the car starts in its pit, its driver asks on the pit instructions panel
// for other front tyres and more rear tyre pressure, the stop the car then
// makes in its pit installs them, and the car drives off on them. The
// session's replay plays the same stop back: the same work, the same setup
// installed at the same step, the cars in the same places.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/options.h"
#include "car/carsetup.h"
#include "race/racecontrol.h"
#include "race/view_race_fixture.h"
#include "scene/hud.h"

namespace {

constexpr const char* kRecorded = "data/spr/temp_spr.spr";
// The practice car has stood 20 s in its pit when its stop begins (car
// clock 2001); the stop lasts some 3 s and the car then drives 7 s.
constexpr uint32_t kSteps = 3000;
constexpr int kPanelRight = 258, kPanelLeft = 259;
// Pit instructions items: the front tyre type, the rear left pressure.
constexpr int kFrontTyreItem = 4, kRearPressureItem = 12;

struct Seen {
    uint32_t workFlags = 0;    // the stop's work, as race control holds it
    uint32_t installStep = 0;  // the step the setup in force changed
    uint32_t doneStep = 0;     // the step the stop was finished
    uint8_t pitStops = 0;
    CarSetup setup{};           // in force at the end
    float rearColdPressure = 0.0f;
    int frontTyreType = -1;     // of the car's front axle at the end
    std::vector<uint8_t> end;   // the car's state at the end
};

class PitSetupReplay : public viewfix::ViewRace {
protected:
    GameView* Start(const char* replay = nullptr) {
        GameView* view = StartView({{"me", PLAYER_LOCAL}}, replay, 0);
        if (!view) return nullptr;
        view->leaveAtReplayEnd = 1;
        // The crew changes only tyres that came off or that the
        // instructions change.
        race->players[0].desc.racePlan[RACE_PLAN_TYRE_LIMIT] = 100;
        return view;
    }

    // Runs the view to kSteps: the driver holds the car on the brake until
    // its stop is finished, then drives off along the path.
    Seen Run(bool live) {
        Seen seen;
        PlayerSlot& slot = race->players[0];
        Car* car = slot.car;
        ScriptedDriver driver;
        driver.car = car;
        driver.settings.topGear = 2;
        driver.settings.speedLow = 5.0f;
        driver.settings.speedHigh = 7.0f;
        const CarSetup before = slot.carInfo.setup;
        while (CurrentGameView && race->stepCounter < kSteps) {
            const bool done = slot.race.pitLaneState == PIT_LANE_DONE || slot.race.pitStops > 0;
            if (live) {
                driver.Think(track->world->lapPath, done);
                driver.ToController();
            }
            Frame();
            if (!CurrentGameView || SprPlayback.halted) break;
            if (slot.race.pitLaneState == PIT_LANE_WORK) seen.workFlags = slot.race.pitWorkFlags;
            if (!seen.installStep && SetupsDiffer(before, slot.carInfo.setup)) seen.installStep = race->stepCounter;
            if (!seen.doneStep && slot.race.pitLaneState == PIT_LANE_DONE) seen.doneStep = race->stepCounter;
            if (race->stepCounter == kSteps) {
                // The view's follow of the car runs with the race step: it
                // keeps up with the moving car.
                EXPECT_GT(car->speed, 3.0f);
                EXPECT_NEAR(car->viewRamps[VIEW_RAMP_X].position, float(car->referencePosition.x) / 65536.0f, 0.2f);
                EXPECT_NEAR(car->viewRamps[VIEW_RAMP_Y].position, float(car->referencePosition.y) / 65536.0f, 0.2f);
                seen.pitStops = slot.race.pitStops;
                seen.setup = slot.carInfo.setup;
                seen.end = viewfix::CarState(car);
                seen.frontTyreType = car->axles[1].tyreType;
                for (int i = 0; i < car->wheelCount; ++i)
                    if (car->wheels[i].axleIndex == 0) seen.rearColdPressure = car->wheels[i].coldPressure;
            }
        }
        return seen;
    }
};

TEST_F(PitSetupReplay, ThePitStopInstallsTheAskedSetupAndItsReplayPlaysTheSameStop) {
    GameView* view = Start();
    ASSERT_NE(view, nullptr);
    Car* car = view->ownCar;
    ASSERT_NE(car, nullptr);
    const CarSetup inForce = race->players[0].carInfo.setup;
    EXPECT_FALSE(SetupsDiffer(car->liveSetup, inForce)) << "the instructions start from the setup in force";
    // The driver asks for the next front tyres and three steps more rear pressure.
    int first = 0, last = 7;
    car->GetTyreTypeRange(&first, &last);
    ASSERT_LT(first, last);
    InfoPanelSelection = kFrontTyreItem;
    PitPanel::OnKey(car, inForce.front.tyreType < last ? kPanelRight : kPanelLeft);
    InfoPanelSelection = kRearPressureItem;
    for (int i = 0; i < 3; ++i) PitPanel::OnKey(car, kPanelRight);
    const CarSetup asked = car->liveSetup;
    ASSERT_NE(asked.front.tyreType, inForce.front.tyreType);
    ASSERT_GT(asked.rear.pressureLeft, inForce.rear.pressureLeft);
    EXPECT_FALSE(SetupsDiffer(race->players[0].carInfo.setup, inForce)) << "nothing changes before the stop";

    const Seen live = Run(true);
    ASSERT_EQ(race->stepCounter, kSteps);
    ASSERT_TRUE(SprRecording());
    // The basic stop, the setup change and new tyres on both front wheels.
    EXPECT_EQ(live.workFlags & (2u | PIT_WORK_SETUP_CHANGE | (1u << 5) | (1u << 7)),
              2u | PIT_WORK_SETUP_CHANGE | (1u << 5) | (1u << 7));
    EXPECT_EQ(live.workFlags & ((1u << 11) | (1u << 13)), 0u) << "the rear keeps its tyres";
    EXPECT_GT(live.installStep, 2000u) << "installed at the stop, not before";
    EXPECT_GT(live.doneStep, live.installStep);
    EXPECT_EQ(live.pitStops, 1) << "the car drove off from its stop";
    EXPECT_FALSE(SetupsDiffer(live.setup, asked)) << "it left on the setup it asked for";
    EXPECT_FALSE(SetupsDiffer(car->liveSetup, asked)) << "and the instructions now show it in force";
    EXPECT_EQ(live.frontTyreType, asked.front.tyreType);
    EXPECT_FLOAT_EQ(live.rearColdPressure, 1000.0f * asked.rear.pressureLeft);
    GameView::RequestLeave();
    CurrentGameView->Frame();
    ASSERT_FALSE(SprRecording());

    ASSERT_NE(Start(kRecorded), nullptr) << (openError ? openError : "no view");
    EXPECT_FALSE(SetupsDiffer(race->players[0].carInfo.setup, inForce)) << "the replay starts on the old setup";
    const Seen played = Run(false);
    EXPECT_EQ(SprPlayback.mismatches, 0) << "at step " << race->stepCounter;
    EXPECT_FALSE(SprPlayback.outOfSync);
    EXPECT_GT(SprPlayback.checksPassed, int32_t(kSteps / 256));
    EXPECT_EQ(played.workFlags, live.workFlags);
    EXPECT_EQ(played.installStep, live.installStep);
    EXPECT_EQ(played.doneStep, live.doneStep);
    EXPECT_EQ(played.pitStops, 1);
    EXPECT_FALSE(SetupsDiffer(played.setup, asked));
    EXPECT_EQ(played.end, live.end);
}

// A replay carries the setup its car was driven with: opened while the
// options name another of the car's setups, the car runs on the recorded one
// and the replay verifies.
TEST_F(PitSetupReplay, AReplayPlaysOnTheSetupItWasDrivenWithWhateverSetupTheOptionsNameNow) {
    const int32_t optionsSetup = Options.setupIndex;
    Options.setupIndex = 0;
    GameView* view = Start();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->ownCar, nullptr);
    ASSERT_GT(view->ownCar->defaultSetupCount, 1);
    ASSERT_TRUE(SetupsDiffer(view->ownCar->defaultSetups[0].setup, view->ownCar->defaultSetups[1].setup));
    const CarSetup driven = race->players[0].carInfo.setup;
    const Seen live = Run(true);
    ASSERT_EQ(race->stepCounter, kSteps);
    GameView::RequestLeave();
    CurrentGameView->Frame();
    ASSERT_FALSE(SprRecording());

    Options.setupIndex = 1;
    GameView* replay = StartRecordedView(kRecorded);
    Options.setupIndex = optionsSetup;
    ASSERT_NE(replay, nullptr) << (openError ? openError : "no view");
    replay->leaveAtReplayEnd = 1;
    race->players[0].desc.racePlan[RACE_PLAN_TYRE_LIMIT] = 100;
    EXPECT_FALSE(SetupsDiffer(*race->players[0].car->setup, driven)) << "the car runs on the recorded setup";
    EXPECT_EQ(race->players[0].car->setupIndex, 0) << "as the built-in setup it is";
    const Seen played = Run(false);
    EXPECT_EQ(SprPlayback.mismatches, 0) << "at step " << race->stepCounter;
    EXPECT_FALSE(SprPlayback.outOfSync);
    EXPECT_EQ(played.end, live.end);
}

}  // namespace
