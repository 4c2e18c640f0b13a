// A race of computer drivers on the default track recorded through the game
// view and played back through it: the recorded inputs (gear changes among
// them) bring every car to the same state, with every check passed.
#include <gtest/gtest.h>

#include <vector>

#include "race/aidriver.h"
#include "race/replayfile.h"
#include "race/view_race_fixture.h"

namespace {

// The lights (9 s) and some 20 s of racing: the cars go up through their
// gears into fourth (by step 1800) and shift down for the first bend (by
// step 2450); no longer, so that the recording and its playback stay short.
constexpr uint32_t kRecordedSteps = 3000;
constexpr const char* kRecorded = "data/spr/temp_spr.spr";

// The computer driver's shifts are presses of the car's shift inputs: the
// car's gearbox changes the gear, and a press still held or under way in
// the car blocks the next one the same way.
TEST(AIShifting, AShiftIsAPressOfTheCarsInputOnly) {
    Car car;
    car.gearboxType = 1;
    car.gearCount = 7;
    car.gear = car.selectedGear = 3;
    car.aids[3] = 1;
    AIDriver ai(1);
    ai.car = &car;
    ai.Reset(0);
    ai.ShiftUp();
    EXPECT_EQ(car.inputs[INPUT_SHIFT_UP], 1);
    EXPECT_EQ(car.gear, 3) << "the driver does not move the lever itself";
    EXPECT_EQ(ai.shiftHold, 100);
    EXPECT_EQ(ai.shiftTargetGear, 4);
    EXPECT_EQ(ai.waitForEngine, 1);
    car.StepGearbox();
    EXPECT_EQ(car.selectedGear, 4);
    EXPECT_EQ(car.gear, 1) << "in neutral until the automatic clutch is down";
    // The hold ran out and the input was let go, but the car has not yet
    // seen it released: no new up-shift, while a down-shift may go.
    ai.shiftHold = 0;
    car.inputs[INPUT_SHIFT_UP] = 0;
    ai.ShiftUp();
    EXPECT_EQ(car.inputs[INPUT_SHIFT_UP], 0);
    ai.ShiftDown();
    EXPECT_EQ(car.inputs[INPUT_SHIFT_DOWN], 1);
    EXPECT_EQ(ai.shiftHold, 20);
    // Through the up-shift the throttle waits for the engine to come down.
    ai.shiftHold = 50;
    car.inputs[INPUT_SHIFT_UP] = 1;
    car.engine.engineSpeed = 600.0f;
    ai.throttleTarget = 1.0f;
    ai.ApplyControls(0.01f);
    EXPECT_EQ(car.inputs[INPUT_THROTTLE], 0);
    EXPECT_EQ(ai.waitForEngine, 1);
}

class AIReplay : public viewfix::ViewRace {
protected:
    GameView* Start(const char* replay = nullptr) {
        GameView* view = StartView(
            {{"robot a", PLAYER_LOCAL_AI}, {"robot b", PLAYER_LOCAL_AI}, {"robot c", PLAYER_LOCAL_AI}},
            replay);
        if (view) view->leaveAtReplayEnd = 1;
        return view;
    }
    std::vector<uint8_t> states[3];
};

TEST_F(AIReplay, AComputerRaceReplaysToTheSameCarsWithEveryCheckPassed) {
    GameView* view = Start();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ownCar, nullptr);
    uint8_t topGear[3] = {};
    int presses[2] = {};  // up, down
    uint16_t last[3][2] = {};
    while (CurrentGameView && race->stepCounter < kRecordedSteps) {
        Frame();
        ASSERT_TRUE(SprRecording());
        for (int i = 0; i < 3; ++i) {
            const Car* car = race->players[i].car;
            topGear[i] = std::max(topGear[i], car->gear);
            for (int k = 0; k < 2; ++k) {
                const uint16_t in = car->inputs[INPUT_SHIFT_UP + k];
                if (in && !last[i][k]) ++presses[k];
                last[i][k] = in;
            }
        }
    }
    ASSERT_EQ(race->stepCounter, kRecordedSteps);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(race->players[i].ai, nullptr);
        EXPECT_NE(race->players[i].ai->state, uint32_t(AI_STOPPED)) << "car " << i;
        EXPECT_GE(topGear[i], 4) << "car " << i << " went up through its gears";
        states[i] = viewfix::CarState(race->players[i].car);
    }
    EXPECT_GE(presses[0], 3 * 3) << "the gears went up through the shift inputs";
    EXPECT_GT(presses[1], 0) << "and down before a bend";
    EXPECT_NE(states[0], states[1]);
    GameView::RequestLeave();
    CurrentGameView->Frame();
    ASSERT_FALSE(SprRecording());

    view = Start(kRecorded);
    ASSERT_NE(view, nullptr) << (openError ? openError : "no view");
    std::vector<uint8_t> played[3];
    for (uint32_t frame = 0; frame < kRecordedSteps + 100 && CurrentGameView; ++frame) {
        Frame();
        if (!CurrentGameView || SprPlayback.halted) break;
        if (race->stepCounter == kRecordedSteps)
            for (int i = 0; i < 3; ++i) played[i] = viewfix::CarState(race->players[i].car);
    }
    EXPECT_EQ(SprPlayback.mismatches, 0) << "at step " << race->stepCounter;
    EXPECT_FALSE(SprPlayback.outOfSync);
    EXPECT_TRUE(SprPlayback.ended);
    EXPECT_EQ(SprPlayback.checksPassed, int32_t(kRecordedSteps / 256 + 1));
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(played[i].empty()) << "car " << i;
        EXPECT_EQ(played[i], states[i]) << "car " << i;
    }
}

}  // namespace
