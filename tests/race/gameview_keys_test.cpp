// The game view's keys: the two key tables, view and car cycling, the
// replay speed and the keys left to the controls.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/options.h"
#include "devices/controls.h"
#include "race/gameview_keys.h"
#include "race/services.h"
#include "race_fixture.h"
#include "shell/commands.h"
#include "shell/mainloop.h"

#include <string>

namespace {

class GameViewKeysTest : public racefix::RaceTest {
protected:
    GameViewKeysTest() {
        ResetGameViewKeys(&view);
        Options = OptionValues{};
        RacingLineShown = 0;
        // No key drives until a test gives one to a control function.
        savedControls = Controls;
        for (ButtonPair& b : Controls.buttons) b.key = -1;
        SetSimSpeedFactor(1.0f);
    }
    ~GameViewKeysTest() override {
        Controls = savedControls;
        SetSimSpeedFactor(1.0f);
    }
    ControllerProfile savedControls;
    void Key(int key, bool shift = false) { GameViewOnKey(&view, key, shift); }
    GameViewKeys view;
};

}  // namespace

TEST_F(GameViewKeysTest, DuringASeekOnlyEscAndXCancelIt) {
    view.replayPlayback = true;
    view.seekRunning = true;
    Key('V');
    Key(GV_KEY_SPACE);
    EXPECT_EQ(view.viewMode, 0);
    EXPECT_FALSE(view.paused);
    EXPECT_EQ(view.seekResult, 0);
    Key('X');
    EXPECT_FALSE(view.seekRunning);
    EXPECT_EQ(view.seekResult, 10);
}

TEST_F(GameViewKeysTest, ValuesStopAtTheirEnds) {
    struct Case {
        int key;
        float before, after;
    } force[] = {{GV_KEY_COMMA, 3, 0}, {GV_KEY_PERIOD, 198, 200}, {GV_KEY_COMMA, 50, 45}};
    for (const Case& c : force) {
        Options.ffStrength = c.before;
        Key(c.key);
        EXPECT_EQ(Options.ffStrength, c.after) << c.before;
    }
    race->resultsScroll = 28;
    Key(GV_KEY_PAGE_DOWN);
    EXPECT_EQ(race->resultsScroll, 28);
    Key(GV_KEY_PAGE_UP);
    Key(GV_KEY_PAGE_UP);
    EXPECT_EQ(race->resultsScroll, 20);
    race->resultsScroll = 0;
    Key(GV_KEY_PAGE_UP);
    EXPECT_EQ(race->resultsScroll, 0);
    // Names: 0..2, on a dedicated host 0..1 (so 2 goes on to 1).
    Options.showNames = 2;
    Key('N');
    EXPECT_EQ(Options.showNames, 0);
    Options.showNames = 2;
    view.dedicatedHost = true;
    Key('N');
    EXPECT_EQ(Options.showNames, 1);
    // The horn wraps after its fifth type.
    view.hornType = 4;
    Key('H');
    EXPECT_EQ(view.hornType, 0);
    EXPECT_EQ(view.invalidKeys, 0);
}

TEST_F(GameViewKeysTest, DrivingKeysAreLeftToTheControlsUnlessShifted) {
    ASSERT_TRUE(AssignKey(4, 'A'));
    ASSERT_TRUE(AssignKey(5, 'H'));
    Key('H');
    EXPECT_EQ(view.hornType, 0);
    Key('A');
    EXPECT_EQ(view.invalidKeys, 0);  // no sound either
    Key('A', true);
    EXPECT_EQ(view.hudOverlay, 2);
    // A key nobody takes is refused with the sound.
    Key('Y');
    EXPECT_EQ(view.invalidKeys, 1);
}

TEST_F(GameViewKeysTest, PositionRequestTogglesAndOneShotsNeedARoadCar) {
    ResetCommandState();
    RealTimeMs = 50000;
    Key(GV_KEY_MINUS);
    EXPECT_EQ(LastMessage(), (std::vector<uint8_t>{64, 1, 0, 0}));
    // Within the flood limit nothing goes.
    RealTimeMs += 500;
    Key(GV_KEY_MINUS, true);
    EXPECT_EQ(BundleMessageCount(), 1);
    RealTimeMs += 1;
    Key(GV_KEY_MINUS);
    EXPECT_EQ(LastMessage(), (std::vector<uint8_t>{64, 0, 0, 0}));
    RealTimeMs += 501;
    Key(GV_KEY_SUBTRACT, true);
    EXPECT_EQ(LastMessage(), (std::vector<uint8_t>{64, 2, 0, 0}));
    Key('8');
    Key(GV_KEY_NUMPAD0 + 3);
    EXPECT_EQ(view.oneShotA, 1);
    EXPECT_EQ(view.oneShotB, 3);
    view.oneShotB = 0;
    view.ownCarFormula = true;
    Key('9');
    EXPECT_EQ(view.oneShotB, 0);
    EXPECT_EQ(view.invalidKeys, 1);
    // Digits with Shift do nothing at all.
    view.ownCarFormula = false;
    Key('9', true);
    EXPECT_EQ(view.oneShotB, 0);
    EXPECT_EQ(view.invalidKeys, 1);
}

TEST_F(GameViewKeysTest, ViewModesSkipOutsideViewsWhenTheCockpitIsForced) {
    view.viewMode = 4;
    Key('V');
    EXPECT_EQ(view.viewMode, 0);
    Key('V', true);
    EXPECT_EQ(view.viewMode, 4);
    view.ownSlot = view.viewedSlot = 0;
    view.forceCockpit = true;
    view.viewMode = 3;
    Key('V');
    EXPECT_EQ(view.viewMode, 1);
    Key('V', true);
    EXPECT_EQ(view.viewMode, 3);  // 0 is skipped backwards too
    // Another car than the own one may be watched from outside.
    view.viewedSlot = 1;
    Key('V');
    EXPECT_EQ(view.viewMode, 4);
}

TEST_F(GameViewKeysTest, CarsCycleInRaceOrderThenTheRest) {
    Key(GV_KEY_TAB);
    EXPECT_EQ(view.viewedSlot, -1);  // no car: none viewed
    for (int i = 0; i < 4; ++i) AddWithCar(("p" + std::to_string(i)).c_str(), static_cast<uint8_t>(i + 1));
    race->AddPlayer(racefix::Desc("nocar", 9));
    // The order lists slots 2 and 0 (2 twice); slots 1 and 3 follow.
    race->orderCount = 3;
    race->order[0] = 2;
    race->order[1] = 0;
    race->order[2] = 2;
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        Key(GV_KEY_TAB);
        seen.push_back(view.viewedSlot);
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 0, 1, 3, 2}));
    Key(GV_KEY_TAB, true);
    EXPECT_EQ(view.viewedSlot, 3);
    view.ownSlot = 1;
    Key(GV_KEY_HOME);
    EXPECT_EQ(view.viewedSlot, 1);
}

TEST_F(GameViewKeysTest, ReplaySpeedHalvesAndDoublesWithinItsLimits) {
    view.replayPlayback = view.mprPlayback = true;
    for (int i = 0; i < 5; ++i) Key(GV_KEY_F2);
    EXPECT_EQ(GetSimSpeedFactor(), 0.125f);
    for (int i = 0; i < 12; ++i) Key(GV_KEY_F3);
    EXPECT_EQ(GetSimSpeedFactor(), 32.0f);  // 16 doubles once more, 32 no more
    // Live multiplayer: nothing; single player: race actions 5 and 6.
    SetSimSpeedFactor(1.0f);
    view.replayPlayback = view.mprPlayback = false;
    view.liveMultiplayer = true;
    Key(GV_KEY_F3);
    EXPECT_EQ(GetSimSpeedFactor(), 1.0f);
    EXPECT_EQ(view.raceRequest, 0);
    EXPECT_TRUE(Sent().empty());
    view.liveMultiplayer = false;
    Key(GV_KEY_F3);
    Key(GV_KEY_F2);
    EXPECT_EQ(view.raceRequest, 0) << "the game speed is no vote";
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (std::vector<uint8_t>{17, 6, 0, 0}));
    EXPECT_EQ(sent[1], (std::vector<uint8_t>{17, 5, 0, 0}));
}

TEST_F(GameViewKeysTest, ReplayKeysPauseStepAndOpenTheReplayMenu) {
    view.replayPlayback = view.replayViewer = true;
    Key(GV_KEY_PERIOD);
    EXPECT_EQ(view.seekSteps, 0);  // only while paused
    Key(GV_KEY_SPACE);
    EXPECT_TRUE(view.paused);
    Key(GV_KEY_PERIOD);
    Key(GV_KEY_COMMA, true);
    EXPECT_EQ(view.seekSteps, -99);
    Key(GV_KEY_ESC);
    EXPECT_EQ(view.request, GV_REQUEST_ESCAPE_MENU);
    EXPECT_EQ(view.requestValue, 2);
    // Live multiplayer cannot be paused.
    ResetGameViewKeys(&view);
    view.liveMultiplayer = true;
    Key('P');
    EXPECT_FALSE(view.paused);
    EXPECT_EQ(view.invalidKeys, 1);
}

TEST_F(GameViewKeysTest, ASessionPlayedBackInItsOwnViewKeepsTheRaceKeysAndTheLiveMenusReplayVariant) {
    // The session just driven plays back in the view that drove it (not
    // the replays screen's viewer): the viewer's few keys do not apply.
    view.replayPlayback = true;
    Key(GV_KEY_SPACE);
    EXPECT_TRUE(view.paused) << "the replay keys still pause";
    Key(GV_KEY_ESC);
    EXPECT_EQ(view.request, GV_REQUEST_ESCAPE_MENU);
    EXPECT_EQ(view.requestValue, 1) << "the live escape menu's replay variant, not the viewer's (2)";
    Key('H');
    EXPECT_EQ(view.hornType, 1) << "the race keys answer";
    // A key of a driving control is no longer ignored without a live car:
    // it finds nothing and sounds so.
    const int invalid = view.invalidKeys;
    Key('A');
    EXPECT_EQ(view.invalidKeys, invalid + 1);
    // In a training lesson Esc leaves the playback.
    view.lesson = true;
    view.request = GV_REQUEST_NONE;
    Key(GV_KEY_ESC);
    EXPECT_EQ(view.request, GV_REQUEST_LEAVE);
    // The viewer keeps its own menu and nothing else.
    ResetGameViewKeys(&view);
    view.replayPlayback = view.replayViewer = true;
    Key('H');
    EXPECT_EQ(view.hornType, 0);
    EXPECT_EQ(view.invalidKeys, 0);
}

TEST_F(GameViewKeysTest, RaceRequestsAreGuardedForASecond) {
    EXPECT_TRUE(RaceKeyAction(&view, 3, true));
    EXPECT_FALSE(RaceKeyAction(&view, 2, true));
    EXPECT_EQ(view.raceRequest, 3);
    EXPECT_TRUE(RaceKeyAction(&view, 5, false));
    // A guest without a driver of its own may not vote.
    view.liveMultiplayer = true;
    ClearShownMessages();
    Key('R', true);
    EXPECT_TRUE(Shown("No vote - no local drivers in race"));
    // The racing line is refused while the cockpit view is forced.
    view.forceCockpit = true;
    Key('4');
    EXPECT_EQ(RacingLineShown, 0);
    EXPECT_TRUE(Shown("Force cockpit view : racing line display is not available"));
}

TEST_F(GameViewKeysTest, TrackCameraPansAndZoomsOverTheCameraDelay) {
    const float pi = 3.14159265358979f;
    TvCameraKeys keys{};
    // Without keys: no pan, the base scale of a 90 degree camera (2 tan 45).
    UpdateTvCameraPanZoom(&view, 0.1f, keys, 90.0f, 0.0f, 1.0f);
    EXPECT_NEAR(view.viewScale, 2.0f, 1e-5f);
    EXPECT_EQ(view.cameraPan, 0);
    // Ctrl+Right for 0.5 s pans pi/4; the ramp starts in that call and is
    // three quarters there 0.25 s later.
    keys.ctrl = keys.right = true;
    UpdateTvCameraPanZoom(&view, 0.5f, keys, 90.0f, 0.0f, 1.0f);
    EXPECT_NEAR(view.tvPan, pi / 4, 1e-5f);
    keys = TvCameraKeys{};
    UpdateTvCameraPanZoom(&view, 0.25f, keys, 90.0f, 0.0f, 1.0f);
    EXPECT_EQ(view.cameraPan, static_cast<int16_t>(std::nearbyint(3 * pi / 16 * 10430.0f)));
    UpdateTvCameraPanZoom(&view, 1.0f, keys, 90.0f, 0.0f, 1.0f);
    EXPECT_EQ(view.cameraPan, static_cast<int16_t>(std::nearbyint(pi / 4 * 10430.0f)));
    // Zooming in past 3 stops there; the scale heads for a third of the base.
    keys.ctrl = keys.down = true;
    UpdateTvCameraPanZoom(&view, 5.0f, keys, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(view.tvZoom, 3.0f);
    EXPECT_NEAR(view.viewScale, 2.0f / 3.0f, 1e-5f);  // no camera: base 2, no delay
    // Both at once put them back; a camera layout's own scale is the base.
    keys.left = keys.right = keys.up = true;
    UpdateTvCameraPanZoom(&view, 0.1f, keys, 40.0f, 1.5f, 0.0f);
    EXPECT_EQ(view.tvPan, 0.0f);
    EXPECT_EQ(view.tvZoom, 1.0f);
    EXPECT_NEAR(view.viewScale, 1.5f, 1e-5f);
    EXPECT_EQ(view.cameraPan, 0);
}

TEST_F(GameViewKeysTest, GearShiftKeyCyclesTheControllersModeOrTheAutomaticShift) {
    ClearShownMessages();
    view.controllerSteering = true;
    Key('G', true);
    Key('G', true);
    EXPECT_EQ(view.shifterMode, 0);
    EXPECT_TRUE(Shown("SHIFT + G : Gear shift mode - auto"));
    EXPECT_EQ(view.request, GV_REQUEST_SEND_SETTINGS);
    view.controllerSteering = false;
    Key('G', true);
    EXPECT_FALSE(view.autoGearShift);
    EXPECT_TRUE(Shown("SHIFT + G : Auto gear shift - Off"));
    // Esc first cancels a waiting automatic join, then opens the menu.
    view.request = 0;
    view.automaticJoinPending = true;
    Key(GV_KEY_ESC);
    EXPECT_FALSE(view.automaticJoinPending);
    EXPECT_EQ(view.request, 0);
    Key(GV_KEY_ESC);
    EXPECT_EQ(view.request, GV_REQUEST_ESCAPE_MENU);
    EXPECT_EQ(view.requestValue, 0);
}

TEST_F(GameViewKeysTest, MouseClicksAfterAReplayBarDrag) {
    view.replayBarDrag = true;
    view.cursorVisible = true;
    GameViewOnMouse(&view, 1);
    EXPECT_FALSE(view.replayBarDrag);
    EXPECT_FALSE(view.clickInView);  // that event only ended the drag
    GameViewOnMouse(&view, 1);
    EXPECT_TRUE(view.clickInView);
    view.lookMode = 3;
    GameViewOnMouse(&view, 2);
    EXPECT_FALSE(view.cursorToDefault);  // the cursor shows
    view.cursorVisible = false;
    GameViewOnMouse(&view, 2);
    EXPECT_TRUE(view.cursorToDefault);
}

TEST_F(GameViewKeysTest, LayoutEditorCameraStartsAboveThePlaceFacingItsWay) {
    const float place[3] = {12.5f, -40.0f, 3.25f};
    FreeCameraStart start{};
    EXPECT_FALSE(OpenLayoutEditor(&view, false, 2, place, 0.25f, &start));
    EXPECT_FALSE(OpenLayoutEditor(&view, true, 1, place, 0.25f, &start));
    EXPECT_FALSE(view.editorOpen);
    ASSERT_TRUE(OpenLayoutEditor(&view, true, 2, place, 0.25f, &start));
    EXPECT_TRUE(view.editorOpen);
    EXPECT_EQ(start.x, 12.5f);
    EXPECT_EQ(start.y, -40.0f);
    EXPECT_EQ(start.z, 4.75f);
    // 0.25 x 10430 = 2607.5 rounds to the even 2608.
    EXPECT_EQ(start.heading, 2608 - 32768);
    // The editor closes Shift+M's mirror cycling.
    const int before = Options.mirrorExternal;
    Key('M', true);
    EXPECT_EQ(Options.mirrorExternal, before);
}

TEST_F(GameViewKeysTest, TheOptionsScreenLetsAFewViewKeysThrough) {
    GameViewForwardKey(&view, 'V', false);
    GameViewForwardKey(&view, 'H', false);  // the horn is not a view key
    GameViewForwardKey(&view, 'P', true);   // Shift+P asks for the pits: kept back
    EXPECT_EQ(view.viewMode, 1);
    EXPECT_EQ(view.hornType, 0);
    EXPECT_EQ(view.raceRequest, 0);
    GameViewForwardKey(&view, 'P', false);
    EXPECT_TRUE(view.paused);
    view.editorOpen = true;
    GameViewForwardKey(&view, 'V', false);
    EXPECT_EQ(view.viewMode, 1);
}

TEST_F(GameViewKeysTest, AReplaysCursorWakesOnAMoveOfThreePixelsAndAnOverlayOrMenuShowsItAndStopsTheClocks) {
    MouseCursorInputs in{};
    in.replay = true;
    in.inWindow = true;
    in.x = 400;
    in.y = 300;
    in.height = 768;
    in.frameTimeMs = 500;
    EXPECT_FALSE(UpdateMouseCursor(&view, in)) << "first seen";
    EXPECT_EQ(view.cursorCountdownMs, CURSOR_SHOW_MS - 500);
    in.x += 2;
    in.y -= 2;
    EXPECT_FALSE(UpdateMouseCursor(&view, in));
    EXPECT_TRUE(UpdateMouseCursor(&view, in)) << "two pixels are a rest: 1.5 s after it was seen";
    in.y -= 3;
    EXPECT_FALSE(UpdateMouseCursor(&view, in)) << "three wake it";
    EXPECT_EQ(view.replayBarCountdownMs, 0) << "away from the bar";
    // HUD mode 2 over a replay: the cursor is hidden like in a race.
    view.hudMode = 2;
    in.y -= 10;
    EXPECT_TRUE(UpdateMouseCursor(&view, in));
    view.hudMode = 1;
    // Overlay 2, or a menu: shown, and both clocks stop.
    in.y = 760;
    EXPECT_FALSE(UpdateMouseCursor(&view, in));
    EXPECT_EQ(view.replayBarCountdownMs, CURSOR_SHOW_MS);
    view.hudOverlay = 2;
    EXPECT_FALSE(UpdateMouseCursor(&view, in));
    EXPECT_EQ(view.replayBarCountdownMs, 0);
    EXPECT_EQ(view.cursorCountdownMs, 0);
    view.hudOverlay = 0;
    in.menuTakesCursor = true;
    in.replay = false;
    EXPECT_FALSE(UpdateMouseCursor(&view, in));
    EXPECT_TRUE(view.cursorVisible);
}
