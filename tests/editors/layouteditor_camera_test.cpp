// The layout editor's free camera over the default track: where the arrow
// keys take it after a number of 10 ms steps in the free and walk modes,
// the height and roll keys, the world's sphere as the limit, and the zoom
// keys' field of view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/fixmath.h"
#include "base/options.h"
#include "editors/layouteditor.h"
#include "race/camera.h"
#include "race/services.h"
#include "race/viewfiles.h"
#include "shell/messages.h"
#include "shell/window.h"
#include "world/track_fixture.h"
#include "world/world.h"

namespace {

constexpr int32_t kMetre = 65536;

class EditorCameraTest : public ::testing::Test {
protected:
    EditorCameraTest() : track("velkorring", "VE", 1) {
        std::memset(KeyHeld, 0, sizeof KeyHeld);
        CtrlDown = ShiftDown = 0;
        editor = CreateLayoutEditorRecord();
        EditorViewMode = 1;
        EditorRoll = 0.0f;
        const StartPosition& s = track.world->startPositions[0];
        start = FixVec{s.x, s.y, s.z};
        TheCamera.heading = 0x2000;  // not along an axis
        TheCamera.pitch = 0;
    }
    ~EditorCameraTest() override {
        std::memset(KeyHeld, 0, sizeof KeyHeld);
        CtrlDown = 0;
        EditorViewMode = 0;
        EditorRoll = 0.0f;
        DestroyLayoutEditorRecord();
    }
    static void Steps(int n) {
        for (int i = 0; i < n; i++) LayoutEditorUpdateView();
    }
    static int32_t Ground(const FixVec& p) {
        int32_t g = 0;
        EXPECT_TRUE(EditorGroundHeight(p.x, p.y, 100 * kMetre, &g));
        return g;
    }
    // Height above the ground in metres (the probe's hit point varies by
    // up to two millimetres with the height the probe starts from).
    static double Height() { return double(TheCamera.position.z - Ground(TheCamera.position)) / kMetre; }
    // The camera at this height above the ground at the first start place.
    void Above(double metres) {
        TheCamera.position = start;
        TheCamera.position.z = Ground(start) + int32_t(metres * kMetre);
    }

    trackfix::LoadedTrack track;
    LayoutEditor* editor;
    FixVec start{};
};

TEST_F(EditorCameraTest, TheWalkerEndsEachStepAtEyeHeightAndTheFreeCameraFliesAtItsSpeed) {
    ASSERT_TRUE(track.opened);
    Above(1.0);
    EditorViewMode = 2;
    LayoutEditorSnapToGround(editor);
    EXPECT_NEAR(Height(), EditorEyeHeight, 0.002);
    KeyHeld[VK_UP] = 1;
    KeyHeld[VK_LEFT] = 1;  // forward and to the left
    for (int i = 0; i < 50; i++) {
        Steps(1);
        ASSERT_NEAR(Height(), EditorEyeHeight, 0.002) << "step " << i;
    }
    // 0.5 s at 5 m/s along each of two axes.
    const double walked = IntLength2D(TheCamera.position.x - start.x, TheCamera.position.y - start.y) / 65536.0;
    EXPECT_NEAR(walked, 2.5 * std::sqrt(2.0), 0.01);

    // Free mode: 80 m/s forward only, the height above the ground kept.
    KeyHeld[VK_LEFT] = 0;
    EditorViewMode = 1;
    Above(20.0);
    const FixVec from = TheCamera.position;
    Steps(10);
    const double flown = IntLength2D(TheCamera.position.x - from.x, TheCamera.position.y - from.y) / 65536.0;
    EXPECT_NEAR(flown, 8.0, 0.01);
    EXPECT_GE(Height(), EditorMinimumHeight - 0.001);
}

TEST_F(EditorCameraTest, CtrlArrowsScaleTheHeightAboveTheGroundAndRollWithinAQuarterTurn) {
    ASSERT_TRUE(track.opened);
    Above(2.0);
    CtrlDown = 1;
    KeyHeld[VK_UP] = 1;
    Steps(100);  // one second: four times as high
    EXPECT_NEAR(Height(), 8.0, 0.01);
    KeyHeld[VK_UP] = 0;
    KeyHeld[VK_DOWN] = 1;
    Steps(1000);  // never below the minimum height
    EXPECT_NEAR(Height(), EditorMinimumHeight, 0.001);
    KeyHeld[VK_DOWN] = 0;

    KeyHeld[VK_RIGHT] = 1;
    Steps(150);
    EXPECT_FLOAT_EQ(EditorRoll, EDITOR_ROLL_RANGE) << "at most a quarter turn";
    KeyHeld[VK_LEFT] = 1;  // both: back to level at a quarter turn a second
    Steps(50);
    EXPECT_NEAR(EditorRoll, EDITOR_ROLL_RANGE / 2, 0.01);
    Steps(60);
    EXPECT_EQ(EditorRoll, 0.0f) << "without passing level";
    KeyHeld[VK_RIGHT] = 0;
    Steps(200);
    EXPECT_FLOAT_EQ(EditorRoll, -EDITOR_ROLL_RANGE);
    // The camera's roll follows over the view smoothing.
    EXPECT_LT(TheCamera.roll, -16000);
}

TEST_F(EditorCameraTest, FlyingOutOfTheWorldStopsInsideItsSphere) {
    ASSERT_TRUE(track.opened);
    const World* w = track.world;
    ASSERT_GT(w->drawRadius, 0);
    Above(30.0);
    KeyHeld[VK_UP] = 1;
    EditorMoveSpeeds[SPEED_FREE] = 160.0f;
    Steps(6000);  // a minute at 160 m/s: far more than the world's size
    EditorMoveSpeeds[SPEED_FREE] = 80.0f;
    const FixVec& c = TheCamera.position;
    const double d = std::sqrt(std::pow(double(c.x) - w->worldCentre[0], 2) + std::pow(double(c.y) - w->worldCentre[1], 2) +
                               std::pow(double(c.z) - w->worldCentre[2], 2));
    EXPECT_LE(d, double(w->drawRadius));
    EXPECT_GT(d, double(w->drawRadius) - 2.0 * kMetre) << "it went as far as it could";
}

TEST_F(EditorCameraTest, StoredViewsAreKeptRecalledClearedAndCycled) {
    ASSERT_TRUE(track.opened);
    ClearTvCameras();
    ClearShownMessages();
    auto key = [&](int k, bool shift, bool ctrl) {
        ShiftDown = shift;
        CtrlDown = ctrl;
        LayoutEditorOnKey(&editor->head, k);
        ShiftDown = CtrlDown = 0;
    };
    auto last = [] { return std::string(ShownMessage(ShownMessageCount() - 1)); };
    key('V', false, false);
    EXPECT_EQ(last(), "No stored views (SHIFT + NUMBER to store a view)");
    key('5', false, true);
    EXPECT_EQ(last(), "No view in slot 5 (SHIFT + NUMBER to store a view)");

    Above(12.0);
    TheCamera.heading = 0x1234;
    Options.editorFov = 50.0f;
    const FixVec a = TheCamera.position;
    key('3', true, false);
    EXPECT_EQ(last(), "Stored view in slot 3");
    EXPECT_EQ(TvCamerasChanged, 1);
    KeyHeld[VK_UP] = 1;
    Steps(25);
    KeyHeld[VK_UP] = 0;
    TheCamera.heading = 0x4000;
    Options.editorFov = 90.0f;
    const FixVec b = TheCamera.position;
    ASSERT_NE(a.x, b.x);
    key('7', true, false);
    key('3', false, true);
    EXPECT_EQ(TheCamera.position.x, a.x);
    EXPECT_EQ(TheCamera.position.z, a.z);
    EXPECT_EQ(TheCamera.heading, 0x1234);
    EXPECT_EQ(Options.editorFov, 50.0f);
    // V from slot 3 forwards finds 7; Shift+V from 7 backwards finds 3.
    key('V', false, false);
    EXPECT_EQ(TheCamera.position.y, b.y);
    key('V', true, false);
    EXPECT_EQ(TheCamera.position.y, a.y);
    key('3', true, true);
    EXPECT_EQ(last(), "Cleared view in slot 3");
    EXPECT_EQ(TvCameras[3].used, 0);
    key('V', false, false);  // the one left is found
    EXPECT_EQ(TheCamera.position.y, b.y);
    ClearTvCameras();
}

TEST(EditorZoomKeys, TheDigitKeysChangeTheSineOfHalfTheFieldOfView) {
    struct Case {
        const char* keys;
        float seconds, from, want;
    };
    auto sine = [](float fov) { return std::sin(fov * 3.14159265f / 360.0f); };
    auto fov = [](float s) { return std::asin(s) * 360.0f / 3.14159265f; };
    const Case cases[] = {
        {"45", 1.0f, 60.0f, fov(sine(60.0f) - 0.1f)},   // in at 0.1 a second
        {"7", 0.5f, 60.0f, fov(sine(60.0f) + 0.15f)},   // out fast
        {"6", 1.0f, 30.0f, fov(sine(30.0f) + 0.0333f)}, // out slowly
        {"46", 1.0f, 60.0f, 60.0f},                     // no such pair: nothing
        {"4", 10.0f, 60.0f, 10.0f},                     // never below 10 degrees
        {"7", 10.0f, 60.0f, 120.0f},                    // nor above 120
    };
    for (const Case& c : cases) {
        std::memset(KeyHeld, 0, sizeof KeyHeld);
        for (const char* k = c.keys; *k; k++) KeyHeld[int(*k)] = 1;
        Options.editorFov = c.from;
        LayoutEditorZoomKeys(c.seconds);
        EXPECT_NEAR(Options.editorFov, c.want, 0.01f) << c.keys;
    }
    // Ctrl held: the digits are not the zoom's.
    KeyHeld[int('4')] = 1;
    CtrlDown = 1;
    Options.editorFov = 60.0f;
    LayoutEditorZoomKeys(1.0f);
    EXPECT_EQ(Options.editorFov, 60.0f);
    CtrlDown = 0;
    std::memset(KeyHeld, 0, sizeof KeyHeld);
}

}  // namespace
