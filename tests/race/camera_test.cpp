// The camera: its view matrix with the straight up and down cases and the
// roll, the projection of a viewport with its culling planes, the
// projection of a point onto the screen, the mouse ray's ground point, the
// smooth moves and the start-up record.
#include <gtest/gtest.h>

#include <cmath>

#include "base/fixmath.h"
#include "base/floatmath.h"
#include "base/options.h"
#include "devices/vr.h"
#include "race/camera.h"
#include "shell/window.h"

namespace {

constexpr int32_t M = 65536;

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = TheCamera;
        BuildSinCosTables();
        ClientWidth = 1200;
        ClientHeight = 600;
        ViewLayout.leftColumn = -1.0f;
        ViewLayout.rightColumn = 1.0f;
        Camera::Init(&TheCamera, FixVec{0, 0, 0}, FixVec{0, -M, 0}, M, FixVec{0, 0, M});
    }
    void TearDown() override {
        TheCamera = saved;
        CurrentCamera = nullptr;
        ClientWidth = ClientHeight = 0;
        MouseInClient = 0;
        PointerX = PointerY = 0.0f;
        ViewLayout.leftColumn = ViewLayout.rightColumn = 0.0f;
    }
    static void ExpectRow(int row, float x, float y, float z) {
        const float* r = CurrentView.baseMatrix.m[row];
        EXPECT_NEAR(r[0], x, 1e-5f) << "row " << row;
        EXPECT_NEAR(r[1], y, 1e-5f) << "row " << row;
        EXPECT_NEAR(r[2], z, 1e-5f) << "row " << row;
    }
    // The camera at the origin looking north (+y) over a viewport of the
    // whole screen, one unit wide at unit distance.
    void LookNorth(float viewWidth = 1.0f) {
        Camera::SetBackDirection(&TheCamera, FixVec{0, -M, 0});
        Camera::BuildViewMatrix(&TheCamera, false);
        Camera::SetupProjection(&TheCamera, 0, 0, ClientWidth, ClientHeight, 0.0f, 0.0f, viewWidth, 0.1f, false);
    }
    Camera saved;
};

TEST_F(CameraTest, ViewMatrixRowsForStraightUpDownAndLevelViews) {
    struct Case {
        FixVec back;
        float right[3], up[3], forward[3];
    } cases[] = {
        // Straight up: the image's top looks north.
        {{0, 0, -M}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        // Straight down: the image's top looks south.
        {{0, 0, M}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
        // Level, looking north (the back direction points south).
        {{0, -M, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        // Level, looking east.
        {{-M, 0, 0}, {0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
        // Down 45 degrees towards the east: the image's up leans ahead.
        {{-46341, 0, 46341}, {0, -1, 0}, {0.7071068f, 0, 0.7071068f}, {0.7071068f, 0, -0.7071068f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.back.x << " " << c.back.y << " " << c.back.z);
        Camera::SetBackDirection(&TheCamera, c.back);
        TheCamera.roll = 0;
        Camera::BuildViewMatrix(&TheCamera, false);
        ExpectRow(0, c.right[0], c.right[1], c.right[2]);
        ExpectRow(1, c.up[0], c.up[1], c.up[2]);
        ExpectRow(2, c.forward[0], c.forward[1], c.forward[2]);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(CurrentView.fixedViewMatrix.m[i][j], RoundToInt32(CurrentView.viewMatrix.m[i][j] * 65536.0f));
    }
}

TEST_F(CameraTest, RollTurnsTheImageAndAZeroRollLeavesTheRowsExact) {
    Camera::SetBackDirection(&TheCamera, FixVec{-26214, -39321, 39321});
    TheCamera.roll = 0;
    Camera::BuildViewMatrix(&TheCamera, false);
    const Mat3f plain = CurrentView.baseMatrix;
    // The level up is the unrolled up row, with or without a roll.
    const Vec3f level = CurrentView.levelUp;
    EXPECT_EQ(level.x, plain.m[1][0]);
    TheCamera.roll = 16384;  // a quarter turn
    Camera::BuildViewMatrix(&TheCamera, false);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(CurrentView.baseMatrix.m[0][k], -plain.m[1][k], 2e-4f) << "right becomes minus the old up";
        EXPECT_NEAR(CurrentView.baseMatrix.m[1][k], plain.m[0][k], 2e-4f) << "up becomes the old right";
        EXPECT_EQ(CurrentView.baseMatrix.m[2][k], plain.m[2][k]) << "forward stays";
    }
    EXPECT_EQ(CurrentView.levelUp.z, level.z);
    TheCamera.roll = 0;
    Camera::BuildViewMatrix(&TheCamera, false);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(CurrentView.baseMatrix.m[i][k], plain.m[i][k]);
}

TEST_F(CameraTest, AViewportWithoutWidthKeepsTwoAndFortyFiveDegreePlanes) {
    LookNorth();
    Camera::SetupProjection(&TheCamera, 100, 50, 100, 50, 0.0f, 0.0f, 1.6f, 0.1f, false);
    EXPECT_EQ(TheCamera.horizontalScale, 131072);
    EXPECT_EQ(TheCamera.verticalScale, 131072);
    const int32_t h = 46341;  // 65536 / sqrt 2
    const FixVec expected[4] = {{h, 0, h}, {-h, 0, h}, {0, h, h}, {0, -h, h}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(CurrentView.sidePlanes[i].x, expected[i].x, 2) << i;
        EXPECT_NEAR(CurrentView.sidePlanes[i].y, expected[i].y, 2) << i;
        EXPECT_NEAR(CurrentView.sidePlanes[i].z, expected[i].z, 2) << i;
    }
    EXPECT_EQ(CurrentView.viewTopRow, 50);
    EXPECT_EQ(CurrentView.viewBottomRow, 50);
}

TEST_F(CameraTest, ProjectionScalesCentreAndPlanesOfAnOffCentreViewport) {
    LookNorth();
    // 800 x 400 pixels from (100, 50), the centre a quarter right and a
    // quarter down, 1.5 wide at unit distance.
    Camera::SetupProjection(&TheCamera, 100, 50, 900, 450, 0.5f, 0.5f, 1.5f, 0.1f, false);
    EXPECT_EQ(TheCamera.horizontalScale, 98304);
    EXPECT_EQ(TheCamera.verticalScale, 49152);
    EXPECT_EQ(TheCamera.centreColumn, 100 + 600);
    EXPECT_EQ(TheCamera.centreRow, 50 + 300);
    EXPECT_EQ(TheCamera.sizeCullFactor, (800 << 16) / 98304);
    EXPECT_FLOAT_EQ(TheCamera.halfViewWidth, 0.75f);
    // Points at depth 1 m just inside and just outside each plane: the sides
    // lie at the tangents 1.125 left and 0.375 right of the projection
    // centre, 0.1875 below and 0.5625 above it.
    struct Probe {
        FixVec view;
        bool inside;
    } probes[] = {
        {{-73000, 0, M}, true},  {{-74500, 0, M}, false},  // left at -1.125
        {{24000, 0, M}, true},   {{25200, 0, M}, false},   // right at 0.375
        {{0, -12000, M}, true},  {{0, -12700, M}, false},  // lower at -0.1875
        {{0, 36000, M}, true},   {{0, 37300, M}, false},   // upper at 0.5625
    };
    for (const Probe& p : probes) {
        bool inside = true;
        for (const FixVec& n : CurrentView.sidePlanes)
            if (int64_t(n.x) * p.view.x + int64_t(n.y) * p.view.y + int64_t(n.z) * p.view.z < 0) inside = false;
        EXPECT_EQ(inside, p.inside) << p.view.x << " " << p.view.y;
        // The sphere test reads the same planes.
        EXPECT_EQ(SphereInViewFrustum(&p.view, 200) != SPHERE_OUTSIDE, p.inside) << p.view.x << " " << p.view.y;
    }
}

TEST_F(CameraTest, PointsProjectUpToTheRightEdgeButNotOnTheBottomOrTooNear) {
    LookNorth(1.0f);  // half view width 0.5, screen 1200 x 600
    struct Case {
        FixVec view;
        int visible;
        float x, y;
    } cases[] = {
        {{0, 0, 10 * M}, 1, 0.0f, 0.0f},
        {{5 * M, 0, 10 * M}, 1, 1.0f, 0.0f},       // x' = 1: on the right edge
        {{5 * M + 64, 0, 10 * M}, 0, 0, 0},        // just beyond it
        {{0, -5 * M / 2, 10 * M}, 0, 0, 0},        // y'' = 1: the bottom edge is out
        {{0, 5 * M / 2, 10 * M}, 1, 0.0f, -1.0f},  // the top edge is in
        {{0, 0, 16383}, 0, 0, 0},                  // nearer than 0.25 m
        {{0, 0, 16384}, 1, 0.0f, 0.0f},
        {{M, M, 4 * M}, 1, 0.5f, -1.0f},
    };
    for (const Case& c : cases) {
        float x = 9, y = 9;
        EXPECT_EQ(Camera::Project(&TheCamera, c.view, &x, &y), c.visible) << c.view.x << " " << c.view.y << " " << c.view.z;
        if (c.visible) {
            EXPECT_NEAR(x, c.x, 1e-5f);
            EXPECT_NEAR(y, c.y, 1e-5f);
        }
    }
    // A 3D area over the middle third of the screen (three screens): the
    // view maps into that third.
    ViewLayout.leftColumn = -1.0f / 3.0f;
    ViewLayout.rightColumn = 1.0f / 3.0f;
    float x = 0, y = 0;
    ASSERT_EQ(Camera::Project(&TheCamera, FixVec{5 * M, 5 * M / 4, 10 * M}, &x, &y), 1);
    EXPECT_NEAR(x, 1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(y, -1.0f / 6.0f, 1e-5f);
}

TEST_F(CameraTest, TheGroundPointNeedsAnEyeAboveTheGroundAndARayThatFallsEnough) {
    // Looking east, level, 90 degrees wide; the pointer's row sets how
    // steeply the ray falls: 1 / (1 + s) per unit with s the row below
    // the middle times the view width per pixel.
    MouseInClient = 1;
    PointerX = 0.0f;
    CurrentView.viewWidth = 2.0f;
    struct Case {
        float eye;      // m
        float descent;  // of the ray's direction, per unit length
        bool hit;
    } cases[] = {
        {0.005f, 0.5f, false},             // the eye too low
        {4.0f, 1.0f / 1024 * 1.01f, true}, {4.0f, 1.0f / 1024 * 0.99f, false},
        {16.0f, 16.0f / 8192 * 1.01f, true}, {16.0f, 16.0f / 8192 * 0.99f, false},
        {2.0f, 0.0f, false},  // level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.eye << " " << c.descent);
        TheCamera.position = FixVec{3 * M, 7 * M, RoundToInt32(c.eye * 65536.0f)};
        Camera::SetBackDirection(&TheCamera, FixVec{-M, 0, 0});
        Camera::BuildViewMatrix(&TheCamera, false);
        // y = -d / sqrt(1 - d^2) in pixels of (view width / 1200) below the middle.
        const float y = c.descent / std::sqrt(1.0f - c.descent * c.descent);
        PointerY = (y / (2.0f / 1200.0f)) / 300.0f;
        FixVec point{1, 1, 1};
        const int got = Camera::MouseGroundPoint(&TheCamera, &point);
        EXPECT_EQ(got, c.hit ? 1 : 0);
        if (got) {
            EXPECT_EQ(point.z, 0);
            EXPECT_EQ(point.y, 7 * M);
            EXPECT_NEAR(float(point.x - 3 * M) / 65536.0f, c.eye / std::tan(std::asin(c.descent)), 0.01f * c.eye / c.descent);
        }
    }
    // Outside the 3D area the pointer gives no ray at all.
    ViewLayout.leftColumn = -0.5f;
    ViewLayout.rightColumn = 0.5f;
    PointerX = 0.75f;
    Vec3f ray;
    EXPECT_EQ(Camera::MouseRay(&TheCamera, &ray), 0);
}

TEST_F(CameraTest, StartUpRecordAndASunTooShortToPointAnywhere) {
    Camera c;
    Camera::Init(&c, FixVec{M, 2 * M, 3 * M}, FixVec{10, 20, 30}, 98304, FixVec{100, 100, 100});
    EXPECT_EQ(CurrentCamera, &c);
    EXPECT_EQ(c.sunDirection.x, 0);
    EXPECT_EQ(c.sunDirection.z, M) << "straight up";
    const FixVec back = Camera::BackDirection(&c);
    EXPECT_EQ(back.x, 10) << "the back direction as given";
    EXPECT_EQ(back.z, 30);
    EXPECT_EQ(c.heading, 0xE800);
    EXPECT_EQ(c.pitch, 0x0C00);
    EXPECT_EQ(c.farDistance, 400 * M);
    EXPECT_EQ(c.sunLight[0], 255);
    EXPECT_EQ(c.ambientLight[2], 0);
    // Heading and pitch give the back direction: pitch up a quarter turn
    // points straight up, heading a quarter turn turns the level one west.
    c.heading = 0;
    c.pitch = 0;
    Camera::UpdateBackDirection(&c);
    EXPECT_EQ(Camera::BackDirection(&c).y, M);
    c.heading = 16384;
    Camera::UpdateBackDirection(&c);
    EXPECT_NEAR(Camera::BackDirection(&c).x, -M, 2);
    CurrentCamera = nullptr;
}

TEST_F(CameraTest, TheEngineMatrixTakesTheEyeToTheOriginAndAheadToDepth) {
    TheCamera.position = FixVec{100 * M, -20 * M, 5 * M};
    LookNorth();
    const float* e = CurrentView.engineCameraMatrix;
    auto apply = [e](float x, float y, float z, float out[3]) {
        for (int j = 0; j < 3; ++j) out[j] = x * e[j] + y * e[4 + j] + z * e[8 + j] + e[12 + j];
    };
    float v[3];
    apply(100, -20, 5, v);
    EXPECT_NEAR(v[0], 0, 1e-3f);
    EXPECT_NEAR(v[2], 0, 1e-3f);
    apply(101, -10, 7, v);  // 10 m ahead, 1 m right, 2 m up
    EXPECT_NEAR(v[0], 1, 1e-3f);
    EXPECT_NEAR(v[1], 2, 1e-3f);
    EXPECT_NEAR(v[2], 10, 1e-3f);
}

TEST_F(CameraTest, SmoothMovesFollowTheRecordOverTheViewSmoothTime) {
    Options.viewSmooth = 0.5f;
    TheCamera.position = FixVec{0, 0, 2 * M};
    TheCamera.heading = 0;
    TheCamera.pitch = 0;
    Camera::StartMove(&TheCamera, nullptr);
    // The record moves on; the ramps follow it over half a second.
    TheCamera.position = FixVec{10 * M, 0, 2 * M};
    TheCamera.heading = 16384;
    const Vec3f velocity{2.0f, 0.0f, 0.0f};
    Camera::StartMoveTo(&TheCamera, &velocity);
    Camera::AdvanceMoves(0.25f);
    Camera::ApplyMoves(&TheCamera);
    EXPECT_GT(TheCamera.position.x, 2 * M);
    EXPECT_LT(TheCamera.position.x, 9 * M) << "half way in time is not there yet";
    EXPECT_NEAR(std::sqrt(double(Camera::BackDirection(&TheCamera).x) * Camera::BackDirection(&TheCamera).x +
                          double(Camera::BackDirection(&TheCamera).y) * Camera::BackDirection(&TheCamera).y),
                M, 4)
        << "the back direction stays a unit vector on the way";
    Camera::AdvanceMoves(0.3f);
    Camera::ApplyMoves(&TheCamera);
    EXPECT_EQ(TheCamera.position.x, 10 * M);
    EXPECT_NEAR(Camera::BackDirection(&TheCamera).x, -M, 2);
    float rates[3];
    Camera::GetMoveRates(rates);
    EXPECT_EQ(rates[0], 2.0f);
    Options.viewSmooth = OptionValues{}.viewSmooth;
}

}  // namespace
