// The game view: its frame under a test clock, the step, pause, the time
// scale, controls, the race start and the session votes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/fixmath.h"
#include "base/options.h"
#include "base/services.h"
#include "car/car.h"
#include "car/car_fixture.h"
#include "car/carcatalogue.h"
#include "devices/controls.h"
#include "devices/sound.h"
#include "editors/layouteditor.h"
#include "net/flow.h"
#include "net/session.h"
#include "race/camera.h"
#include "race/gameview.h"
#include "race/gameview_parts_standin.h"
#include "race/services.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "race/viewfiles.h"
#include "remote/dexlink.h"
#include "scene/effects.h"
#include "shell/mainloop.h"
#include "shell/messages.h"
#include "shell/process.h"
#include "shell/services.h"
#include "shell/window.h"
#include "support/fakemaster.h"
#include "support/session_helpers.h"
#include "world/world.h"

namespace {

// A race of its own with the players given (car models by catalogue
// index), the clocks at 0 and no flow played yet.
class GameViewTest : public ::testing::Test {
protected:
    GameViewTest() : race(new RaceSession) {
        carfx::Prepare();
        race->Reset();
        CurrentRace = race.get();
        ResetLocalSession();
        GamePaused = 0;
        SteeringInputMode = 1;
        ControllerList.steer = 0.0f;
        ControllerList.throttle = ControllerList.brake = ControllerList.clutch = ControllerList.handbrake =
            0.0f;
        SessionAction = SessionActionState{};
        ResetGameViewPartsStandIn();
    }
    ~GameViewTest() override {
        if (CurrentGameView) {
            GameView::RequestLeave();
            CurrentGameView->Frame();
        }
        race->FreePlayerObjects();
        CurrentRace = nullptr;
        GameMode = 0;
        GamePaused = 0;
        SimSpeedFactor = 1.0f;
        SteeringInputMode = 0;
        ResetLocalSession();
        ResetGameViewPartsStandIn();
        DexlinkClose();
    }
    void AddPlayer(const char* name, uint8_t id, int model, uint8_t kind = PLAYER_LOCAL) {
        PlayerDesc d{};
        std::strncpy(d.name, name, sizeof d.name - 1);
        d.playerId = id;
        d.kind = kind;
        PlayerSlot* s = race->AddPlayer(d);
        ASSERT_NE(s, nullptr);
        std::strncpy(s->carInfo.carName, CarName(model), sizeof s->carInfo.carName - 1);
    }
    // A live view over owner (none: no owner screen).
    GameView* Create(ScreenProcess* owner = nullptr) {
        carfx::InDataRoot root;  // the car data
        GameMode = GAME_LIVE;
        return GameView::Create(owner, GAME_VIEW_NORMAL, 1);
    }
    // A live view of one local player in the first car; null without the
    // view or its own car.
    GameView* CreateOwnCarView() {
        AddPlayer("me", 1, 0);
        GameView* v = Create();
        return v && v->ownCar ? v : nullptr;
    }
    // One frame of ms real milliseconds, scaled as the main loop scales it.
    void Frame(uint32_t ms = 20) {
        FrameTimeMs = ms;
        ScaledFrameTimeMs = static_cast<int32_t>(std::lrint(static_cast<float>(ms) * SimSpeedFactor));
        ProgramTimeMs += static_cast<uint32_t>(ScaledFrameTimeMs);
        if (CurrentGameView) CurrentGameView->Frame();
    }

    std::unique_ptr<RaceSession> race;
};

TEST_F(GameViewTest, CreationMakesTheCarsAndViewsTheFirstLocalHuman) {
    AddPlayer("ai", 2, 1, PLAYER_LOCAL_AI);
    AddPlayer("me", 1, 0, PLAYER_LOCAL);
    AddPlayer("you", 3, 2, PLAYER_LOCAL);
    GameView* v = Create();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(CurrentGameView, v);
    ASSERT_NE(race->players[0].car, nullptr);
    ASSERT_NE(race->players[1].car, nullptr);
    EXPECT_EQ(v->ownCar, race->players[1].car) << "the first local human, not the AI before it";
    EXPECT_EQ(v->viewedCar, race->players[1].car);
    EXPECT_FALSE(v->IsLocalCar(race->players[2].car));
    EXPECT_EQ(v->physics.count, 3);
    EXPECT_TRUE(GameViewFlags.exists);
    EXPECT_TRUE(GameViewFlags.raceRunning);
    // The car took its own setup into the slot's choice, and uses the slot's.
    EXPECT_EQ(race->players[1].car->setup, &race->players[1].carInfo.setup);
    EXPECT_GT(race->players[1].carInfo.setup.maxSteeringLock, 0);

    GameView::RequestLeave();
    EXPECT_EQ(GameMode, GAME_LEAVING);
    v->Frame();
    EXPECT_EQ(CurrentGameView, nullptr);
    EXPECT_FALSE(GameViewFlags.exists);
    EXPECT_EQ(race->players[1].car, nullptr) << "leaving frees the players' cars";
    EXPECT_NE(CurrentRace, nullptr) << "a live session keeps its race for the owner";
}

TEST_F(GameViewTest, AnUnknownCarLeavesItsSlotWithoutACar) {
    AddPlayer("me", 1, 0);
    std::strcpy(race->players[0].carInfo.carName, "No Such Car");
    GameView* v = Create();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(race->players[0].car, nullptr);
    EXPECT_EQ(v->ownCar, nullptr);
}

TEST_F(GameViewTest, TheClockGivesWholeStepsAndTheTimeScaleDoublesThem) {
    AddPlayer("me", 1, 0);
    ASSERT_NE(Create(), nullptr);
    const uint32_t start = race->stepCounter;
    for (int i = 0; i < 10; ++i) Frame(25);  // 250 ms: 25 steps
    EXPECT_EQ(race->stepCounter - start, 25u);
    EXPECT_EQ(ProcessedSteps(), 25u);
    SimSpeedFactor = 2.0f;
    for (int i = 0; i < 10; ++i) Frame(25);
    EXPECT_EQ(race->stepCounter - start, 75u) << "twice the steps per frame";
    Frame(3);  // 6 ms scaled: no whole step yet
    EXPECT_EQ(race->stepCounter - start, 75u);
    Frame(2);
    EXPECT_EQ(race->stepCounter - start, 76u);
}

TEST_F(GameViewTest, APausedGamePlaysTheFlowButNotTheRace) {
    AddPlayer("me", 1, 0);
    GameView* v = Create();
    ASSERT_NE(v, nullptr);
    Frame(100);
    const uint32_t steps = race->stepCounter;
    TogglePause();
    const float head = v->headAngle;
    Frame(100);
    EXPECT_EQ(race->stepCounter, steps) << "the race does not move while paused";
    EXPECT_EQ(ProcessedSteps(), 20u) << "the local flow goes on";
    EXPECT_EQ(v->headAngle, head);
    ClearPause();
    EXPECT_EQ(GamePaused, 0);
    ClearPause();
    EXPECT_EQ(GamePaused, 0) << "clearing twice does not pause again";
    Frame(100);
    EXPECT_EQ(race->stepCounter, steps + 10);
}

TEST_F(GameViewTest, TheOpenLayoutEditorMovesItsViewEveryStepAndHearsOfThePause) {
    AddPlayer("me", 1, 0);
    GameView* v = Create();
    ASSERT_NE(v, nullptr);
    LayoutEditor* e = CreateLayoutEditorRecord();
    ASSERT_NE(e, nullptr);
    BuildSinCosTables();
    EditorViewMode = 1;
    TheCamera.position = FixVec{0, 0, 10 * 65536};
    TheCamera.heading = 0;
    TheCamera.pitch = 0;
    KeyHeld[VK_UP] = 1;
    // The free camera flies at 80 m/s: 0.8 m a step.
    auto travelled = [] { return IntLength2D(TheCamera.position.x, TheCamera.position.y); };
    v->SimStep(2, 1);
    EXPECT_EQ(travelled(), 0) << "no editor view open";
    v->layoutEditorOpen = 1;
    v->SimStep(0, 2);
    v->SimStep(1, 1);
    EXPECT_NEAR(travelled(), 2 * 52429, 2) << "once per step";
    // Following a car, the pause is noted for the next step.
    EditorViewMode = 3;
    TogglePause();
    EXPECT_EQ(e->pausedNoted, 1);
    v->UpdateHeadLook(0.01f);  // the paused frame still moves the camera, at 15 m/s
    EXPECT_NEAR(travelled(), 2 * 52429 + 9830, 3);
    ClearPause();
    EXPECT_EQ(e->resumedNoted, 1);
    KeyHeld[VK_UP] = 0;
    v->layoutEditorOpen = 0;
    EditorViewMode = 0;
    DestroyLayoutEditorRecord();
}

TEST_F(GameViewTest, ALeavingViewCountsStepsButMovesNothing) {
    GameView* v = CreateOwnCarView();
    ASSERT_NE(v, nullptr);
    Car* car = v->ownCar;
    const FixVec at = car->referencePosition;
    v->alive = 0;
    GameMode = GAME_LIVE;
    const uint32_t steps = race->stepCounter;
    const int32_t sinceStart = v->stepsSinceStart;
    // The frame goes on stepping (the result is the step's own, 0), and
    // every call counts one race step.
    EXPECT_EQ(v->SimStep(0, 3), 0);
    EXPECT_EQ(v->SimStep(0, 2), 0);
    EXPECT_EQ(race->stepCounter, steps + 2);
    EXPECT_EQ(v->stepsSinceStart, sinceStart) << "no step of its own";
    EXPECT_EQ(car->referencePosition.z, at.z);
    EXPECT_EQ(car->referencePosition.x, at.x);
    GameMode = GAME_LEAVING;
    EXPECT_EQ(v->SimStep(0, 3), 1);
    EXPECT_EQ(race->stepCounter, steps + 2) << "a leaving game runs no step at all";
}

TEST_F(GameViewTest, ControllerSteeringSpreadsOverTheFrameAndPedalsHaveADeadZone) {
    GameView* v = CreateOwnCarView();
    ASSERT_NE(v, nullptr);
    Car* car = v->ownCar;
    v->EndStartHold();
    car->inputs[INPUT_STEER] = 32768;
    ControllerList.steer = 1.0f;  // full right: 65535
    const int seen[4] = {32768 + (65535 - 32768) / 4, 0, 0, 65535};
    uint16_t values[4];
    for (int remaining = 4, i = 0; remaining >= 1; --remaining, ++i) {
        v->ReadPlayerControls(remaining);
        values[i] = car->inputs[INPUT_STEER];
    }
    EXPECT_EQ(values[0], seen[0]) << "a quarter of the way at the first of four steps";
    EXPECT_EQ(values[1], (values[0] * 2 + 65535) / 3) << "a third of the rest";
    EXPECT_EQ(values[2], (values[1] + 65535) / 2) << "half of the rest";
    EXPECT_EQ(values[3], seen[3]);

    struct Case {
        float axis;
        bool clutch;
        float value;
    } cases[] = {{0.04f, false, 0.0f}, {0.5f, false, 0.5f}, {0.96f, false, 1.0f},
                 {0.35f, true, 0.5f},  {0.65f, true, 1.0f}, {-1.0f, true, 0.0f}};
    for (const Case& c : cases) EXPECT_NEAR(PedalFromAxis(c.axis, c.clutch), c.value, 1e-5f) << c.axis;
    ControllerList.throttle = 0.5f;
    car->inputs[INPUT_THROTTLE] = 0;
    v->ReadPlayerControls(1);
    EXPECT_EQ(car->inputs[INPUT_THROTTLE], 32768);
}

// Holds or releases a control function's key.
void Press(int function, bool held) {
    Controls.buttons[function].button = -1;
    Controls.buttons[function].key = static_cast<int16_t>(100 + function);
    KeyState[100 + function] = held ? 0x80 : 0;
}

TEST_F(GameViewTest, KeyboardSteeringKeyPedalsAndEdgeControls) {
    GameView* v = CreateOwnCarView();
    ASSERT_NE(v, nullptr);
    Car* car = v->ownCar;
    SteeringInputMode = 0;
    const OptionValues saved = Options;
    Options.steerKb = STEER_KB_PLAIN;
    Options.kbSteerRate = Options.kbReturnRate = 1.0f;
    Options.thrBrkRate = 5.0f;
    for (int f = 0; f <= 18; ++f) Press(f, false);
    v->EndStartHold();
    Frame(0);  // the frame lets the keys drive the car
    EXPECT_EQ(v->keysAllowed, 1);
    Press(0, true);  // Steer Left
    v->ReadPlayerControls(1);
    EXPECT_NEAR(v->keyboardSteer, 0.01f, 1e-6f) << "1 rad/s for one step";
    EXPECT_LT(car->inputs[INPUT_STEER], 32768) << "left is below the centre";
    Press(1, true);  // both keys: the angle stays
    v->ReadPlayerControls(1);
    EXPECT_NEAR(v->keyboardSteer, 0.01f, 1e-6f);
    Press(0, false);
    Press(1, false);
    v->ReadPlayerControls(1);
    EXPECT_NEAR(v->keyboardSteer, 0.0f, 1e-6f) << "back to the centre, not past it";
    EXPECT_EQ(car->inputs[INPUT_STEER], 32768);

    Press(8, true);  // Clutch: full at once
    Press(4, true);  // Accelerate: rises by a twentieth a step
    v->ReadPlayerControls(1);
    EXPECT_EQ(car->inputs[INPUT_CLUTCH], 65535);
    EXPECT_EQ(car->inputs[INPUT_THROTTLE], 3277);
    Press(8, false);
    v->ReadPlayerControls(1);
    EXPECT_EQ(car->inputs[INPUT_CLUTCH], 62258) << "released, it falls at the key rate";

    // An ignition held since the start does nothing; a new press acts once.
    v->StartRace(false, 0, 0);
    v->EndStartHold();
    car = v->ownCar;
    Press(18, true);
    v->ReadPlayerControls(1);
    EXPECT_EQ(car->inputs[INPUT_IGNITION], 0);
    Press(18, false);
    v->ReadPlayerControls(1);
    Press(18, true);
    v->ReadPlayerControls(1);
    EXPECT_EQ(car->inputs[INPUT_IGNITION], 1);
    v->ReadPlayerControls(1);
    EXPECT_EQ(car->inputs[INPUT_IGNITION], 0);
    for (int f = 0; f <= 18; ++f) Press(f, false);
    Options = saved;
}

// The power of one frequency in a block of samples (the Goertzel filter).
double PowerAt(const float* x, int n, double hz) {
    const double w = 2.0 * 3.14159265358979 * hz / SOUND_STREAM_RATE, c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < n; ++i) {
        const double s0 = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

TEST_F(GameViewTest, TheHornKeyChoosesTheHornThatTheCarSoundsWhileItsControlIsHeld) {
    GameView* v = CreateOwnCarView();
    ASSERT_NE(v, nullptr);
    Car* car = v->ownCar;
    ASSERT_TRUE(car->IsNotFormulaClass());
    const int32_t kept = ProfileHornType();
    // The horn on a key of its own, so that H is the horn type key.
    const int kHorn = 13;
    Press(kHorn, false);
    v->EndStartHold();
    Frame(0);
    SetProfileHornType(0);
    v->OnKey('H', false);
    v->OnKey('H', false);
    EXPECT_EQ(ProfileHornType(), 2) << "the profile keeps the horn";
    Frame(20);
    EXPECT_EQ(car->inputs[INPUT_HORN], 0);
    EXPECT_EQ(car->sound.horn, 0);
    Press(kHorn, true);
    Frame(20);
    EXPECT_EQ(car->inputs[INPUT_HORN], 3) << "horn type 3";
    EXPECT_EQ(car->sound.horn, 3);
    // What the car plays: the notes of its horn, not those of another.
    for (int other = 1; other <= CAR_HORN_SOUNDS; ++other) {
        if (other == 3) continue;
        CarSoundState played{};
        played.horn = car->sound.horn;
        std::vector<float> mix(4410, 0.0f);
        SynthesiseCarSound(&played, mix.data(), int(mix.size()));
        const HornNotes own = CarHornNotes(3), theirs = CarHornNotes(other);
        EXPECT_GT(PowerAt(mix.data(), int(mix.size()), own.first),
                  100.0 * PowerAt(mix.data(), int(mix.size()), theirs.first))
            << "horn " << other;
    }
    Press(kHorn, false);
    Frame(20);
    EXPECT_EQ(car->sound.horn, 0) << "let go, it stops";
    SetProfileHornType(kept);
}

TEST_F(GameViewTest, TheFreeCameraIsClampedAndOnlyPlacedInTheDriversViews) {
    AddPlayer("me", 1, 0);
    ASSERT_NE(Create(), nullptr);
    float c[6];
    ViewMode = 2;
    GameView::SetCameraPosition(1, 2, 3, 0.5f, 0, 0, 0);
    EXPECT_FALSE(GameView::IsCameraSetExternally()) << "an external view keeps its own camera";
    GameView::GetCameraPosition(c);
    EXPECT_EQ(c[0], 0.0f);
    ViewMode = 3;
    const float pi = 3.14159265f;
    struct Case {
        float heading, pitch, expectHeading, expectPitch;
    } cases[] = {
        {pi, 0.2f, pi, 0.2f}, {4.0f, 2.0f, pi, pi / 2}, {-4.0f, -2.0f, -pi, -pi / 2}, {NAN, 0, -pi, 0}};
    for (const Case& k : cases) {
        GameView::SetCameraPosition(1, 2, 3, k.heading, k.pitch, 0, 0);
        GameView::GetCameraPosition(c);
        EXPECT_FLOAT_EQ(c[3], k.expectHeading) << k.heading;
        EXPECT_FLOAT_EQ(c[4], k.expectPitch) << k.pitch;
        EXPECT_FLOAT_EQ(CurrentGameView->cameraRamps[3].position, k.expectHeading);
    }
    EXPECT_TRUE(GameView::IsCameraSetExternally());
    GameView::StopCameraRamps();
    EXPECT_FALSE(GameView::IsCameraSetExternally());
    GameView::GetCameraPosition(c);
    EXPECT_EQ(c[2], 0.0f);
    ViewMode = 2;
}

TEST(SteeringForce, SmallChangesAreSentSeldomLargeOnesEveryFrame) {
    const int cases[][2] = {{2, 16}, {-2, 16}, {3, 8}, {6, 4}, {12, 2}, {23, 2}, {24, 1}, {30, 1}};
    for (const auto& c : cases) EXPECT_EQ(SteeringForceInterval(c[0]), c[1]) << c[0];
}

TEST(GameControls, SpreadingAndTheSteerCurve) {
    EXPECT_EQ(SpreadInput(100, 500, 0), 500) << "no steps left counts as one";
    EXPECT_EQ(SpreadInput(0, 65535, 1), 65535);
    EXPECT_FLOAT_EQ(SteerCurve(0.5f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(SteerCurve(0.5f, 1.0f), 0.125f);
    EXPECT_FLOAT_EQ(SteerCurve(-1.0f, 0.3f), -1.0f);
}

TEST(SessionVotes, AHalfOfTheVotersDecidesAndNoVotersDecideNothing) {
    SessionActionState s{};
    EXPECT_EQ(CountVotes(s), 0) << "no connections";
    s.connections = 3;
    EXPECT_EQ(CountVotes(s), 0) << "connections without players do not vote";
    s.hasPlayer[0] = s.hasPlayer[1] = s.hasPlayer[2] = 1;
    s.votes[0] = SESSION_ACTION_END;
    EXPECT_EQ(CountVotes(s), 0) << "1 of 3 is not enough";
    s.votes[1] = SESSION_ACTION_RACE;
    s.votes[2] = SESSION_ACTION_END;
    EXPECT_EQ(CountVotes(s), SESSION_ACTION_END);
    s.votes[0] = SESSION_ACTION_QUALIFY;
    s.votes[1] = SESSION_ACTION_QUALIFY;
    EXPECT_EQ(CountVotes(s), SESSION_ACTION_QUALIFY) << "the highest action with enough votes";
    s.connections = -5;
    EXPECT_EQ(CountVotes(s), 0);
    s.connections = 1000;
    EXPECT_EQ(CountVotes(s), SESSION_ACTION_QUALIFY) << "beyond the table is not read";
}

TEST_F(GameViewTest, AVotedEndLeavesAfterItsCountdown) {
    AddPlayer("me", 1, 0);
    ASSERT_NE(Create(), nullptr);
    SessionAction.connections = 1;
    SessionAction.hasPlayer[0] = 1;
    SessionAction.votes[0] = SESSION_ACTION_END;
    Frame(10);  // one step: the action is taken
    EXPECT_EQ(SessionAction.pending, SESSION_ACTION_END);
    for (int i = 0; i < 99 && CurrentGameView; ++i) Frame(10);
    EXPECT_NE(CurrentGameView, nullptr);
    Frame(10);
    Frame(10);
    EXPECT_EQ(CurrentGameView, nullptr) << "100 steps later the view has left";
    EXPECT_EQ(GameMode, GAME_LEAVING);
}

TEST_F(GameViewTest, StartLightSecondsByPlayerCountAndSession) {
    race->laps = 3;
    EXPECT_EQ(StartLightSeconds(7), 11);
    EXPECT_EQ(StartLightSeconds(1), 8);
    sessionfix::LiveHost(true);
    EXPECT_EQ(StartLightSeconds(7), 15);
    sessionfix::LiveHost(false);
    race->laps = 0;
    EXPECT_EQ(StartLightSeconds(7), 3) << "practice";
}

TEST_F(GameViewTest, RemoteControlWorksAfterEverySimulatedStepAndNotWhilePaused) {
    AddPlayer("me", 1, 0);
    ASSERT_NE(Create(), nullptr);
    ASSERT_EQ(Dexlink::Init("0"), 1);  // a port the system chooses
    const uint32_t before = Dexlink::State.raceSteps;
    Frame(100);
    EXPECT_EQ(Dexlink::State.raceSteps - before, 10u);
    TogglePause();
    Frame(100);
    EXPECT_EQ(Dexlink::State.raceSteps - before, 10u) << "the flow's steps alone do not count";
    ClearPause();
    Frame(30);
    EXPECT_EQ(Dexlink::State.raceSteps - before, 13u);
}

TEST_F(GameViewTest, TheViewStartsOnTheTrackAndAReplayViewerDropsItsPanelsOnlyAboveTheLiveOnes) {
    // Without a car of its own a new view shows the track, whatever came
    // before.
    AddPlayer("ai", 1, 0, PLAYER_LOCAL_AI);
    ViewMode = 3;
    carfx::InDataRoot root;
    GameMode = GAME_LIVE;
    RaceSession* viewed = race.get();
    GameView* v = GameView::CreateReplayViewer(nullptr, std::move(race), 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(CurrentRace, viewed);
    EXPECT_EQ(ViewMode, 2);
    EXPECT_EQ(v->viewedCar, viewed->players[0].car) << "the first local computer driver";
    EXPECT_EQ(GameViewPartsStandIn.scriptRuns, 0) << "computer drivers run no car script";
    struct Case {
        int panel, after;
    } cases[] = {{2, 2}, {3, 0}, {5, 0}, {1, 1}};
    for (const Case& c : cases) {
        SetHudPanelChoice(c.panel);
        Frame(20);
        EXPECT_EQ(HudPanelChoice(), c.after) << c.panel;
    }
    // The replay viewer takes its race with it.
    GameView::RequestLeave();
    v->Frame();
    ASSERT_EQ(CurrentRace, nullptr);
    race.reset(new RaceSession);
    race->Reset();
    CurrentRace = race.get();
}

TEST_F(GameViewTest, TheLookKeysTurnTheHeadAndTheRearViewSnapsItStraightAndBack) {
    AddPlayer("me", 1, 0);
    GameView* v = Create();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(ViewMode, 3) << "the own car starts in the cockpit";
    const OptionValues saved = Options;
    Options.buttonLook = 60.0f;
    Options.instantLook = 0;
    Options.lookFunction = 0;
    for (int f = 10; f <= 12; ++f) Press(f, false);
    const float side = 3.14159265f * 60.0f / 180.0f;
    auto hold = [&](bool left, bool right, bool rear, int steps) {
        Press(10, left);
        Press(11, right);
        Press(12, rear);
        for (int i = 0; i < steps; ++i) Frame(10);
    };
    hold(true, false, false, 1);
    EXPECT_EQ(v->lookDirection, LOOK_LEFT);
    EXPECT_NEAR(v->headTarget, side, 1e-6f);
    EXPECT_GT(v->headAngle, 0.0f);
    EXPECT_LT(v->headAngle, 0.5f * side) << "smoothed, not snapped";
    hold(true, false, false, 200);
    EXPECT_NEAR(v->headAngle, side, 1e-3f);
    hold(true, true, false, 1);
    EXPECT_EQ(v->lookDirection, LOOK_BACK);
    EXPECT_NEAR(v->headTarget, 2.0f * side, 1e-6f) << "back over the side looked to last";
    hold(false, true, false, 1);
    hold(true, true, false, 1);
    EXPECT_NEAR(v->headTarget, -2.0f * side, 1e-6f);

    // The rear view: straight at once, and at once back to the view's own
    // head turn when released; the smoothing then goes on from there.
    // (the view's own turn is the rotation of its custom view, signed by
    // the driver's side)
    TheCustomView.driver.rotation = TheCustomView.custom.rotation = 0.3f;
    const float own = ViewHeadTurn(v->viewedCar, ViewMode);
    ASSERT_NEAR(std::fabs(own), 0.3f, 1e-6f);
    hold(false, false, true, 1);
    EXPECT_EQ(v->lookDirection, LOOK_REAR_VIEW);
    EXPECT_EQ(v->headAngle, 0.0f);
    EXPECT_EQ(v->headRate, 0.0f);
    hold(false, false, false, 1);
    EXPECT_EQ(v->headAngle, own);
    TheCustomView.driver.rotation = TheCustomView.custom.rotation = 0.0f;
    hold(false, false, false, 1);
    EXPECT_LT(std::fabs(v->headAngle), 0.3f);
    EXPECT_GT(std::fabs(v->headAngle), 0.2f);

    // A session that forces the cockpit view has no rear view.
    Session.sessionFlags = SESSION_FORCE_COCKPIT;
    hold(false, false, true, 1);
    EXPECT_EQ(v->lookDirection, LOOK_AHEAD);
    Session.sessionFlags = 0;

    // "Instant Look " snaps the side looks; the steer look follows the
    // steering, smoothed.
    Options.instantLook = 1;
    hold(false, true, false, 1);
    EXPECT_EQ(v->headAngle, -side);
    Options.lookFunction = LOOK_MODE_STEER;
    Options.steerLookAmount = 2.0f;
    hold(false, false, false, 1);  // snapped: the previous direction was a side
    EXPECT_NEAR(v->headAngle, 2.0f * v->ownCar->steer[0], 1e-5f);
    v->ownCar->steer[0] = 0.1f;
    v->UpdateHeadLook(0.01f);
    EXPECT_NEAR(v->headTarget, 0.2f, 1e-6f);
    EXPECT_LT(std::fabs(v->headAngle - 0.2f), std::fabs(v->headTarget)) << "moving, not there";
    EXPECT_NE(v->headAngle, 0.2f);

    // Outside the driver's views the keys do not look.
    ViewMode = 2;
    hold(true, false, false, 1);
    EXPECT_EQ(v->lookDirection, LOOK_AHEAD);
    for (int f = 10; f <= 12; ++f) Press(f, false);
    Options = saved;
}

// The zoom keys: held, the field of view moves at a rate that builds up
// each frame (20 ms frames: 0.024, 0.048, ... degrees); let go, it rests on a
// whole degree, below after zooming in and above after zooming out; a limit
// stops it at once. In the custom view they change the custom view's own.
TEST_F(GameViewTest, TheZoomKeysMoveTheFieldOfViewAndLetGoOnAWholeDegree) {
    AddPlayer("me", 1, 0);
    GameView* v = Create();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(ViewMode, 3);
    const float customBefore = TheCustomView.fieldOfView[0];
    auto hold = [&](bool in, bool out, int frames) {
        Press(CF_ZOOM_IN, in);
        Press(CF_ZOOM_OUT, out);
        for (int i = 0; i < frames; ++i) Frame(20);
    };
    ChangeFieldOfView(90.0f);
    hold(true, false, 10);
    EXPECT_NEAR(CurrentFieldOfView(), 90.0f - 0.024f * 55.0f, 1e-3f);
    EXPECT_FLOAT_EQ(v->zoomRate, -200.0f);
    hold(false, false, 1);
    EXPECT_FLOAT_EQ(CurrentFieldOfView(), 88.0f) << "a whole degree, below after zooming in";
    EXPECT_FLOAT_EQ(v->zoomRate, 0.0f);
    hold(false, true, 3);
    EXPECT_NEAR(CurrentFieldOfView(), 88.0f + 0.024f * 6.0f, 1e-3f);
    hold(false, false, 1);
    EXPECT_FLOAT_EQ(CurrentFieldOfView(), 89.0f) << "above after zooming out";
    // At the narrowest field of view the key stops at once.
    ChangeFieldOfView(10.0f);
    hold(true, false, 1);
    EXPECT_FLOAT_EQ(CurrentFieldOfView(), 10.0f);
    EXPECT_FLOAT_EQ(v->zoomRate, 0.0f) << "the limit clears the rate";
    hold(true, true, 5);
    EXPECT_FLOAT_EQ(CurrentFieldOfView(), 10.0f) << "both keys: no zoom";
    EXPECT_FLOAT_EQ(TheCustomView.fieldOfView[0], customBefore);
    // The custom view's own field of view, flagged for saving.
    GameView::SetViewMode(4);
    ASSERT_EQ(ViewMode, 4);
    TheCustomView.fieldOfView[0] = 70.0f;
    TheCustomView.changed = 0;
    hold(false, true, 5);
    hold(false, false, 1);
    EXPECT_FLOAT_EQ(TheCustomView.fieldOfView[0], 71.0f);
    EXPECT_EQ(TheCustomView.changed, 1) << "flagged for its file";
    EXPECT_FLOAT_EQ(CurrentFieldOfView(), 10.0f) << "the driving views' own is left alone";
    TheCustomView.fieldOfView[0] = customBefore;
    ChangeFieldOfView(90.0f);
    Press(CF_ZOOM_IN, false);
    Press(CF_ZOOM_OUT, false);
}

TEST_F(GameViewTest, AQueuedRequestReachesTheOwnCarInTheNextStepOnly) {
    AddPlayer("me", 1, 0);
    GameView* v = Create();
    ASSERT_NE(v, nullptr);
    Frame(10);
    GameView::QueueCarRequest(7);
    EXPECT_EQ(v->queuedCarRequest, 7);
    EXPECT_EQ(v->ownCar->requestWord, 0);
    Frame(10);
    EXPECT_EQ(v->ownCar->requestWord, 7);
    EXPECT_EQ(v->queuedCarRequest, 0);
    // A dedicated host drives no car; a replay's cars take no requests.
    DedicatedMode = 2;
    GameView::QueueCarRequest(3);
    DedicatedMode = 0;
    v->replayPlayback = 1;
    GameView::QueueCarRequest(4);
    v->replayPlayback = 0;
    EXPECT_EQ(v->queuedCarRequest, 0);
}

TEST_F(GameViewTest, ControlTimeStopsUnderAScreenThatIsNoOverlayAndTheKeysUnderAny) {
    AddPlayer("me", 1, 0);
    ScreenProcess owner{}, child{};
    GameView* v = Create(&owner);
    ASSERT_NE(v, nullptr);
    Frame(20);
    Frame(20);
    EXPECT_EQ(v->controlTime, 40);
    EXPECT_EQ(v->keysAllowed, 1);
    struct Case {
        uint8_t overlay;
        int32_t controlTime;
    } cases[] = {{1, 60}, {0, 0}};
    for (const Case& c : cases) {
        child.overlay = c.overlay;
        owner.child = &child;
        Frame(20);
        EXPECT_EQ(v->controlTime, c.controlTime) << int(c.overlay);
        EXPECT_EQ(v->keysAllowed, 0) << "no keys drive the car under any screen";
    }
    owner.child = nullptr;
    Frame(20);
    EXPECT_EQ(v->controlTime, 20);
    EXPECT_EQ(v->keysAllowed, 1);
    GameView::RequestLeave();
    v->Frame();
}

}  // namespace

TEST_F(GameViewTest, TheOwnersKeysReachTheRaceThroughTheNextFrames) {
    // No key of this test drives the car.
    const ControllerProfile saved = Controls;
    for (ButtonPair& b : Controls.buttons) b.key = -1;
    struct Restore {
        const ControllerProfile& saved;
        ~Restore() { Controls = saved; }
    } restore{saved};
    AddPlayer("me", 1, 0);
    AddPlayer("ai", 2, 1, PLAYER_LOCAL_AI);
    GameView* v = Create();
    ASSERT_NE(v, nullptr);
    Frame(10);
    // F3 in single player is race action 6: the flow plays it and the game
    // speed doubles; F2 halves it again.
    v->OnKey(GV_KEY_F3, false);
    EXPECT_EQ(SimSpeedFactor, 1.0f) << "nothing before the flow plays it";
    Frame(10);
    EXPECT_EQ(SimSpeedFactor, 2.0f);
    v->OnKey(GV_KEY_F2, false);
    Frame(10);
    EXPECT_EQ(SimSpeedFactor, 1.0f);
    // Tab views the next car, V the next view mode (through the camera).
    ASSERT_EQ(v->viewedCar, race->players[0].car);
    v->OnKey(GV_KEY_TAB, false);
    EXPECT_EQ(v->viewedCar, race->players[1].car);
    const int mode = ViewMode;
    v->OnKey('V', false);
    EXPECT_EQ(ViewMode, (mode + 1) % 5);
    // P pauses a single-player race.
    v->OnKey('P', false);
    EXPECT_EQ(GamePaused, 1);
    v->OnKey('P', false);
    EXPECT_EQ(GamePaused, 0);
    // Esc opens the escape menu over the owner in the frame that follows.
    v->OnKey(GV_KEY_ESC, false);
    EXPECT_EQ(GameViewPartsStandIn.screensOpened, 0);
    Frame(10);
    EXPECT_EQ(GameViewPartsStandIn.lastScreen, GAME_SCREEN_ESCAPE_MENU);
    EXPECT_EQ(GameViewPartsStandIn.lastScreenValue, 0) << "the live variant";
    // Shift+X votes to end the race: the race ends after the countdown.
    ProgramTimeMs += 2000;  // past the guard of the last race request
    v->OnKey('X', true);
    for (int i = 0; i < 120 && CurrentGameView; ++i) Frame(10);
    EXPECT_EQ(CurrentGameView, nullptr) << "the vote of the only connection ended the race";
}

TEST_F(GameViewTest, ShiftPSendsTheOwnCarToItsPitAndShiftSTakesItOut) {
    race->laps = 3;
    AddPlayer("me", 1, 0);
    AddPlayer("AI 1", 2, 1, PLAYER_LOCAL_AI);  // the race goes on without the player
    GameView* v = Create();
    ASSERT_NE(v, nullptr);
    Frame(10);
    ClearShownMessages();
    v->OnKey('P', true);
    Frame(10);
    bool told = false;
    for (int i = 0; i < ShownMessageCount(); ++i)
        told = told || std::strstr(ShownMessage(i), "me^8 returned to the pit lane") != nullptr;
    EXPECT_TRUE(told) << "race action 10 with the notice byte, played by the flow";
    EXPECT_NE(v->ownCar, nullptr);
    ProgramTimeMs += 2000;
    v->OnKey('S', true);
    Frame(10);
    EXPECT_EQ(race->playerCount, 1) << "the player joined the spectators";
    ASSERT_EQ(CurrentGameView, v);
    EXPECT_EQ(v->ownCar, nullptr);
}

TEST_F(GameViewTest, TheStartHoldKeepsTheControlsDeadForFiftyStepsAndHoldsThe3DViewBack) {
    AddPlayer("me", 1, 0);
    ControllerList.steer = 1.0f;
    const uint32_t below = TopInterfaceMode();
    GameView* v = Create();
    ASSERT_NE(v, nullptr);
    Car* car = v->ownCar;
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(v->startHold, 1);
    EXPECT_EQ(TopInterfaceMode(), 1u) << "the 3D view is held back";
    for (int i = 0; i < 49; ++i) Frame(10);
    EXPECT_EQ(v->stepsSinceStart, 49);
    EXPECT_EQ(car->inputs[INPUT_STEER], 32768) << "no controls during the hold";
    Frame(10);  // the frame of step 50 still starts in the hold
    EXPECT_EQ(v->stepsSinceStart, 50);
    EXPECT_EQ(car->inputs[INPUT_STEER], 32768);
    Frame(10);
    EXPECT_EQ(v->startHold, 0);
    EXPECT_EQ(TopInterfaceMode(), 2u) << "the 3D view's mode";
    EXPECT_EQ(car->inputs[INPUT_STEER], 65535) << "the controls are live";
    GameView::RequestLeave();
    v->Frame();
    EXPECT_EQ(TopInterfaceMode(), below) << "leaving takes both modes off";
}

TEST_F(GameViewTest, TheSteeringForceFollowsTheCarsSteeringTorqueAndRampsInOnTheGrid) {
    const uint8_t savedFeedback = Controls.forceFeedback;
    const ForceFeedbackStateRec savedState = ForceFeedbackState;
    Controls.forceFeedback = 1;
    ForceFeedbackState.steerController = 0;
    struct Restore {
        uint8_t feedback;
        ForceFeedbackStateRec state;
        ~Restore() {
            Controls.forceFeedback = feedback;
            ForceFeedbackState = state;
        }
    } restore{savedFeedback, savedState};
    const OptionValues savedOptions = Options;
    Options.ffStrength = 50.0f;
    Options.ffStepNum = 256;
    GameView* v = CreateOwnCarView();
    ASSERT_NE(v, nullptr);
    Car* car = v->ownCar;
    ControllerList.steer = 0.0f;
    car->speed = 10.0f;  // the filter takes the new force whole
    // 3 s after the grid and control time 2 s: the full force, no bump.
    v->ownCarGridStep = car->stepCounter - 300;
    v->controlTime = 2000;
    car->steeringTorqueMean = 50.0f;
    v->UpdateSteeringForce();
    EXPECT_FLOAT_EQ(ForceFeedbackState.force, 0.5f) << "50 % x 50 N m x 0.0002";
    EXPECT_EQ(v->forceLevel, 128);
    // A change of 2 levels goes out on the 16th frame only.
    car->steeringTorqueMean = 50.0f + 2.0f * 100.0f / 256.0f;
    for (int i = 0; i < 15; ++i) v->UpdateSteeringForce();
    EXPECT_EQ(v->forceLevel, 128);
    v->UpdateSteeringForce();
    EXPECT_EQ(v->forceLevel, 130);
    // 1 s after the grid: half the force and the start bump of the wheel
    // turned right, (1 - 0.5) x 0.5 x 4 x 1.
    v->ownCarGridStep = car->stepCounter - 100;
    v->controlTime = 2000;
    ControllerList.steer = 1.0f;
    car->steeringTorqueMean = 50.0f;
    v->UpdateSteeringForce();
    EXPECT_EQ(v->forceLevel, int(std::lrint((0.25f + 1.0f) * 256.0f)));
    // The frame sends it only once the start hold is over.
    ControllerList.steer = 0.0f;
    v->forceLevel = 0;
    v->forceCounter = 0;
    ForceFeedbackState.force = 0.0f;
    ASSERT_EQ(v->startHold, 1);
    Frame(10);
    EXPECT_EQ(ForceFeedbackState.force, 0.0f) << "no force during the hold";
    v->EndStartHold();
    car->speed = 10.0f;
    car->steeringTorqueMean = 50.0f;
    Frame(10);
    EXPECT_NE(v->forceLevel, 0);
    Options = savedOptions;
}

TEST_F(GameViewTest, ClosingTheProgramEndsASinglePlayerRaceByItsVoteAndAReplayViewerAtOnce) {
    AddPlayer("me", 1, 0);
    GameView* v = Create();
    ASSERT_NE(v, nullptr);
    Frame(10);
    SetCloseAllScreensState(1);
    Frame(10);
    EXPECT_EQ(CloseAllScreensState(), 2) << "the view took the request in";
    EXPECT_NE(CurrentGameView, nullptr) << "the race ends through its vote";
    for (int i = 0; i < 120 && CurrentGameView; ++i) Frame(10);
    EXPECT_EQ(CurrentGameView, nullptr);
    SetCloseAllScreensState(0);
}

TEST_F(GameViewTest, WithoutAViewedCarTheFirstInRaceOrderIsViewedAndShiftKeepsTheKeysOff) {
    AddPlayer("ai1", 2, 1, PLAYER_LOCAL_AI);
    AddPlayer("ai2", 3, 2, PLAYER_LOCAL_AI);
    GameView* v = Create();
    ASSERT_NE(v, nullptr);
    race->order[0] = 1;
    race->order[1] = 0;
    race->orderCount = 2;
    v->viewedCar = nullptr;
    Frame(10);
    EXPECT_EQ(v->viewedCar, race->players[1].car) << "the leader";
    EXPECT_EQ(v->keysAllowed, 1);
    ShiftDown = 1;
    Frame(10);
    EXPECT_EQ(v->keysAllowed, 0) << "Shift held: the keys are the view's";
    ShiftDown = 0;
    Frame(10);
    EXPECT_EQ(v->keysAllowed, 1);
}

TEST_F(GameViewTest, TheLapDataNameIsAskedForOnceNoScreenIsOpenOverTheView) {
    AddPlayer("me", 1, 0);
    ScreenProcess owner{}, child{};
    GameView* v = Create(&owner);
    ASSERT_NE(v, nullptr);
    owner.child = &child;
    GameView::RequestLapDataName();
    Frame(10);
    EXPECT_EQ(GameViewPartsStandIn.screensOpened, 0) << "a screen is open over the view";
    owner.child = nullptr;
    Frame(10);
    EXPECT_EQ(GameViewPartsStandIn.lastScreen, GAME_SCREEN_LAP_DATA_NAME);
    Frame(10);
    EXPECT_EQ(GameViewPartsStandIn.screensOpened, 1) << "asked once";
    GameView::RequestLeave();
    v->Frame();
}

TEST_F(GameViewTest, QualifyingResultsGoToTheMasterServerOnceWhenTheRaceIsTaken) {
    race->laps = 5;
    race->resultCount = 2;
    race->results[0].totalTime = 9000;
    race->results[1].totalTime = 9100;
    race->results[1].flags = 2;  // reported before
    AddPlayer("me", 1, 0);
    AddPlayer("you", 2, 1);
    AddPlayer("her", 3, 2);
    Session.raceState = 2;
    // A host that reports to the master server.
    fakemaster::FakeMaster master;
    ASSERT_TRUE(master.Link(MASTER_REGISTER_HOST));
    Session.multiplayer = true;
    LocalIsServer = 1;
    // Qualifying is possible: it has minutes, and the race a track to run on.
    Session.qualifyingMinutes = 10;
    World track;
    World* const world = CurrentWorld;
    CurrentWorld = &track;
    ReportQualifyingResults(SESSION_ACTION_QUALIFY);
    EXPECT_TRUE(master.Take().empty()) << "only when the race is taken";
    ReportQualifyingResults(SESSION_ACTION_RACE);
    const fakemaster::MasterPacketRead p = fakemaster::ReadMasterPacket(master.Wait());
    EXPECT_EQ(p.type, 6);
    ASSERT_EQ(p.data.size(), 8u);
    uint32_t time;
    std::memcpy(&time, p.data.data(), 4);
    EXPECT_EQ(time, 9000u);
    EXPECT_EQ(p.data[4], 1) << "first";
    EXPECT_EQ(p.data[5], 3) << "a field of three players";
    EXPECT_EQ(race->results[0].flags & 2, 2);
    EXPECT_TRUE(master.Take().empty()) << "the reported one is not sent";
    ReportQualifyingResults(SESSION_ACTION_RACE);
    EXPECT_TRUE(master.Take().empty()) << "each result once";
    Session.multiplayer = false;
    LocalIsServer = 0;
    Session.raceState = 0;
    Session.qualifyingMinutes = 0;
    CurrentWorld = world;
}

TEST_F(GameViewTest, TheHostsStartSendsTheLightsRandomNumberAndTheWindAndTheStartClearsTheSmoke) {
    race->laps = 3;
    race->wind = 2;
    AddPlayer("me", 1, 0);
    const int32_t autoSave = Options.sprAutoSave;
    Options.sprAutoSave = 0;
    GameView* v = Create();
    ASSERT_NE(v, nullptr);
    Frame(10);
    EXPECT_FALSE(SprRecording()) << "\"SPR Auto Save \" 0 records nothing";
    Options.sprAutoSave = autoSave;
    const FixVec at{0, 0, 0};
    const int32_t velocity[3] = {0, 0, 0};
    const Colour grey{100, 100, 100, 200};
    AddSmokePuff(&at, velocity, 65536, 0, &grey, 50);
    ASSERT_EQ(SmokePuffCount(), 1);
    Frame(10);
    int32_t age = 0;
    for (int i = 0; i < SMOKE_PUFFS; ++i)
        if (GetSmokePuff(i)->live) age = GetSmokePuff(i)->age;
    EXPECT_EQ(age, 1) << "the step aged the puff";
    ClearOutgoingBundle();
    sessionfix::LiveHost(true);
    const uint16_t before = SharedRandom;
    v->StartRace(false, 0, 0);
    EXPECT_EQ(SmokePuffCount(), 0) << "a start clears the smoke";
    bool found = false;
    for (int i = 0; i < BundleMessageCount(); ++i) {
        int length = 0;
        const uint8_t* m = BundleMessage(i, &length);
        if (length != 12 || m[0] != 40) continue;
        found = true;
        const uint16_t random = uint16_t(m[2] | (m[3] << 8));
        EXPECT_EQ(random, uint16_t(before * 5 + 1)) << "the next shared random number";
        float wind[2];
        std::memcpy(wind, m + 4, 8);
        EXPECT_GT(wind[0], 0.0f) << "a race with wind draws its strength";
    }
    EXPECT_TRUE(found);
    sessionfix::LiveHost(false);
}
