// The view modes on the default track: where the follow, high, track
// camera, driver and custom views put the eye; the viewed car and the
// session's forced cockpit view; and a car driven round a whole lap stays
// in the middle of the picture of the follow, high and driver views while
// the track cameras hand it on from one to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/options.h"
#include "race/camera.h"
#include "race/services.h"
#include "race/view_race_fixture.h"
#include "race/viewfiles.h"
#include "race/views.h"
#include "shell/window.h"
#include "world/sceneryobjects.h"
#include "world/worldobject.h"

namespace {

constexpr float kFix = 65536.0f;
constexpr float kPi = 3.14159265f;

class ViewModes : public viewfix::ViewRace {
protected:
    void SetUp() override {
        ViewRace::SetUp();
        ClientWidth = 1280;
        ClientHeight = 720;
        view = StartView({{"me", PLAYER_LOCAL}});
        ASSERT_NE(view, nullptr);
        car = view->ownCar;
        ASSERT_NE(car, nullptr);
        kept = Options;
    }
    void TearDown() override {
        Options = kept;
        ClientWidth = ClientHeight = 0;
        PointerX = PointerY = 0.0f;
        ViewCursorHidden = 0;
        Session.sessionFlags = 0;
        ViewRace::TearDown();
    }
    static Vec3f Metres(const FixVec& v) { return Vec3f{v.x / kFix, v.y / kFix, v.z / kFix}; }
    static Vec3f Forward(const Car* c) { return Vec3f{c->orientation.m[0][1], c->orientation.m[1][1], c->orientation.m[2][1]}; }
    // The camera's forward axis of the view matrix.
    static Vec3f ViewForward() {
        return Vec3f{CurrentView.viewMatrix.m[2][0], CurrentView.viewMatrix.m[2][1], CurrentView.viewMatrix.m[2][2]};
    }
    // The view matrix of the outside views, the projection of the whole
    // screen, and the place of a world point on it (false when off it).
    static bool OnScreen(const FixVec& world, float* x, float* y) {
        if (ViewMode <= 2) Camera::BuildViewMatrix(&TheCamera, false);
        CurrentView.viewWidth = CurrentViewWidth();
        Camera::SetupProjection(&TheCamera, 0, 0, ClientWidth, ClientHeight, 0.0f, 0.0f, CurrentView.viewWidth, 0.1f,
                                false);
        const FixVec rel{world.x - TheCamera.position.x, world.y - TheCamera.position.y, world.z - TheCamera.position.z};
        FixVec v;
        FixMat::TransformVector(&CurrentView.fixedViewMatrix, &rel, &v);
        return Camera::Project(&TheCamera, v, x, y) != 0;
    }
    GameView* view = nullptr;
    Car* car = nullptr;
    OptionValues kept;
};

TEST_F(ViewModes, FollowAndHighViewsStandBehindAndAboveTheRaisedTarget) {
    struct Case {
        int mode;
        float pitch, distance;
        float behind, above;  // m, from the raised target
    } cases[] = {
        {0, 30.0f, 5.0f, 5.0f, 2.5f},
        {0, 12.0f, 6.0f, 6.0f, 6.0f * std::sin(12.0f * kPi / 180.0f)},
        {1, 30.0f, 5.0f, 10.0f, 60.0f},  // the high view ignores the options
    };
    Options.fvHeight = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Options.fvPitch = c.pitch;
        Options.fvDist = c.distance;
        ApplyViewMode(c.mode);  // the follow place starts a metre behind the car
        UpdateView(0.02f);
        const Vec3f eye = Metres(TheCamera.position), at = Metres(car->referencePosition);
        const Vec3f f = Forward(car);
        const float dx = eye.x - at.x, dy = eye.y - at.y;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), c.behind, 2e-3f);
        EXPECT_NEAR(eye.z - (at.z + 0.5f), c.above, 2e-3f);
        EXPECT_LT(dx * f.x + dy * f.y, -0.99f * c.behind) << "straight behind the car";
        // It looks at the raised target: the car's point half a metre up
        // is in the middle of the picture.
        float x = 9, y = 9;
        ASSERT_TRUE(OnScreen(FixVec{car->referencePosition.x, car->referencePosition.y,
                                    car->referencePosition.z + int32_t(0.5f * kFix)},
                             &x, &y));
        EXPECT_NEAR(x, 0.0f, 1e-3f);
        EXPECT_NEAR(y, 0.0f, 1e-3f);
    }
}

TEST_F(ViewModes, ATrackCameraZoneIsTakenOnlyWhenItsCameraIsNotOverheadOfTheCar) {
    World* w = track->world;
    SpeedZoneObject zone(car->referencePosition.x, car->referencePosition.y);
    zone.halfLength = zone.halfWidth = 20.0f;
    zone.zoneFlags = 1;
    zone.ComputeBounds();
    const int32_t keptCount = w->secondZoneCount;
    SpeedZoneObject* const keptFirst = w->secondZones[0];
    w->secondZones[0] = &zone;
    w->secondZoneCount = 1;
    ApplyViewMode(2);
    struct Case {
        float side, up;  // m from the car
        bool taken;
    } cases[] = {{1.0f, 20.0f, false}, {30.0f, 5.0f, true}, {0.0f, 0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        zone.pathPoint = FixVec{car->referencePosition.x + int32_t(c.side * kFix), car->referencePosition.y,
                                car->referencePosition.z + int32_t(c.up * kFix)};
        UpdateView(0.02f);
        EXPECT_EQ(ViewCamera.trackCamera == &zone, c.taken);
        if (c.taken) {
            EXPECT_EQ(TheCamera.position.x, zone.pathPoint.x);
            const FixVec back = Camera::BackDirection(&TheCamera);
            EXPECT_NEAR(back.x, 65536 * 30 / std::sqrt(925.0f), 4) << "from the car to the camera";
        } else {
            // The area cameras of the track (or the follow view) film it instead.
            EXPECT_NE(TheCamera.position.x, zone.pathPoint.x);
        }
    }
    w->secondZones[0] = keptFirst;
    w->secondZoneCount = keptCount;
}

TEST_F(ViewModes, TheForcedCockpitViewAndTheLookBackOfTheCustomView) {
    Session.sessionFlags = SESSION_FORCE_COCKPIT;
    ViewMode = 4;
    SetViewedCar(car);
    EXPECT_EQ(ViewMode, 3);
    Session.sessionFlags = 0;
    ApplyViewMode(4);
    ASSERT_EQ(ViewMode, 4);
    // Looking back: the eye on the centre line at the eye's own forward
    // place and height; the custom offsets are not used and the inside
    // flag and driver visibility keep their values.
    TheCustomView.custom.lateral = 1.0f;
    TheCustomView.custom.forward = 0.5f;
    TheCustomView.custom.vertical = 0.3f;
    Options.lspg = Options.fspg = Options.vspg = 0.0f;
    ViewCamera.insideCar = 7;
    ViewCamera.driverVisibility = 9;
    view->lookDirection = LOOK_REAR_VIEW;
    view->lookMode = 2;
    ComputeCamera(0.02f);
    const Vec3f e = DriverEyePoint(car);
    EXPECT_NEAR(ViewCamera.eyeOffset.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ViewCamera.eyeOffset.y, e.y - 0.05f, 1e-5f) << "the head's offset turned round";
    EXPECT_NEAR(ViewCamera.eyeOffset.z, e.z, 1e-5f);
    EXPECT_EQ(ViewCamera.insideCar, 7);
    EXPECT_EQ(ViewCamera.driverVisibility, 9);
    const Vec3f f = Forward(car), v = ViewForward();
    EXPECT_LT(v.x * f.x + v.y * f.y + v.z * f.z, -0.99f) << "it looks backwards";
    // Ahead again: the offsets count, the eye is outside the body at a
    // metre to the side (drawn only outside: 4).
    view->lookDirection = LOOK_AHEAD;
    view->headAngle = 0.0f;
    TheCustomView.custom.pitch = 0.0f;
    TheCustomView.drawMode = 2;
    ComputeCamera(0.02f);
    const float side = car->mirrorFlag ? -1.0f : 1.0f;
    EXPECT_NEAR(ViewCamera.eyeOffset.x, side * 1.0f, 1e-5f);
    EXPECT_NEAR(ViewCamera.eyeOffset.y, e.y + 0.5f + 0.05f, 1e-5f);
    EXPECT_EQ(ViewCamera.insideCar, 0);
    EXPECT_EQ(ViewCamera.driverVisibility, DRIVER_SEEN_FROM_OUTSIDE);
    TheCustomView.custom.lateral = 0.0f;
    ComputeCamera(0.02f);
    EXPECT_EQ(ViewCamera.insideCar, 1);
    EXPECT_EQ(ViewCamera.driverVisibility, DRIVER_SEEN_INSIDE);
}

TEST_F(ViewModes, MouseLookIsLinearWithoutReductionAndCubicWithIt) {
    ApplyViewMode(3);
    view->lookDirection = LOOK_AHEAD;
    view->headAngle = 0.0f;
    view->lookMode = 3;
    TheCustomView.driver.pitch = 0.0f;
    Options.steerLookAmount = 1.0f;
    Options.tiltDpg = 0.0f;
    Options.viewLock = 0;
    PointerY = 0.0f;
    struct Case {
        float reduce, pointer, yaw;
    } cases[] = {{0.0f, 0.5f, -0.5f * kPi}, {1.0f, 0.5f, -0.125f * kPi}, {0.5f, -0.5f, 0.3125f * kPi}};
    const Vec3f f = Forward(car);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reduce);
        Options.steerLookReduce = c.reduce;
        PointerX = c.pointer;
        ViewCursorHidden = 0;
        ComputeCamera(0.02f);
        const Vec3f straight = ViewForward();
        EXPECT_NEAR(straight.x * f.x + straight.y * f.y + straight.z * f.z, 1.0f, 1e-4f) << "only while hidden";
        ViewCursorHidden = 1;
        ComputeCamera(0.02f);
        const Vec3f v = ViewForward();
        EXPECT_NEAR(std::acos(std::fmin(1.0f, v.x * f.x + v.y * f.y + v.z * f.z)), std::fabs(c.yaw), 2e-3f);
    }
}

// A whole lap of a scripted car: at every frame its centre stays in the
// middle third of the picture of the follow and high views, and the point
// ahead of it in the driver's view; the track cameras film it one after
// the other in lap order.
TEST_F(ViewModes, ACarDrivenRoundTheLapStaysInTheMiddleOfEveryViewAndTheTrackCamerasHandItOn) {
    ScriptedDriver me;
    me.car = car;
    me.settings.aimDistance = 12.0f;
    me.settings.aimTime = 0.25f;
    me.settings.cornerAcceleration = 8.0f;
    me.settings.brakeDeceleration = 6.0f;
    me.settings.topSpeed = 55.0f;
    me.settings.planAhead = 0.5f;
    me.settings.topGear = 5;
    const TrackPath* path = track->world->lapPath;
    me.Plan(path);
    // The frame runs the track cameras; the three other views are kept
    // apart and placed after each frame from the same car.
    ApplyViewMode(2);
    const int modes[3] = {0, 1, 3};
    GameViewCamera states[3];
    for (int i = 0; i < 3; ++i) {
        ViewMode = modes[i];
        ResetViewCamera();
        OnViewChange();
        states[i] = ViewCamera;
    }
    ViewMode = 2;
    GameViewCamera trackState = ViewCamera;
    std::vector<int32_t> cameras;
    int frames = 0, placed = 0;
    const int laps0 = race->players[0].race.laps;
    for (; frames < 20000 && race->players[0].race.laps < laps0 + 1; ++frames) {
        const bool go = Go();
        me.Think(path, go);
        me.ToController();
        ViewCamera = trackState;
        Frame(20);
        ASSERT_EQ(CurrentGameView, view);
        trackState = ViewCamera;
        if (!go) continue;
        if (ViewCamera.cameraArea >= 0 && (cameras.empty() || cameras.back() != ViewCamera.cameraArea))
            cameras.push_back(ViewCamera.cameraArea);
        for (int i = 0; i < 3; ++i) {
            ViewMode = modes[i];
            ViewCamera = states[i];
            UpdateView(0.02f);
            states[i] = ViewCamera;
            FixVec point = car->referencePosition;
            if (modes[i] == 3) {
                // The driver's view: the point 20 m ahead along the car.
                const Vec3f f = Forward(car);
                point.x += int32_t(20.0f * f.x * kFix);
                point.y += int32_t(20.0f * f.y * kFix);
                point.z += int32_t(20.0f * f.z * kFix);
            }
            float x = 9, y = 9;
            const bool on = OnScreen(point, &x, &y);
            ASSERT_TRUE(on) << "mode " << modes[i] << " frame " << frames;
            ASSERT_LT(std::fabs(x), 1.0f / 3.0f) << "mode " << modes[i] << " frame " << frames;
            ASSERT_LT(std::fabs(y), 1.0f / 3.0f) << "mode " << modes[i] << " frame " << frames;
        }
        ViewMode = 2;
        ++placed;
    }
    ViewCamera = trackState;
    ASSERT_EQ(race->players[0].race.laps, laps0 + 1) << "the lap was driven in " << frames << " frames";
    EXPECT_GT(placed, 4000);
    // Every one of the twelve cameras in lap order, each handing on to the
    // next (the first one films the grid too, so it may come again at the end).
    ASSERT_GE(cameras.size(), 12u);
    std::vector<int32_t> distinct;
    for (int32_t c : cameras)
        if (std::find(distinct.begin(), distinct.end(), c) == distinct.end()) distinct.push_back(c);
    EXPECT_EQ(distinct.size(), 12u);
    for (size_t i = 1; i < cameras.size(); ++i) {
        WorldObject* o = track->world->objects[cameras[i]];
        EXPECT_EQ(o->GetType(), WOT_CAMERA);
        EXPECT_NE(cameras[i], cameras[i - 1]);
    }
}

}  // namespace

namespace {

using ViewCycling = viewfix::ViewRace;

TEST_F(ViewCycling, TheViewedCarGoesRoundTheRaceOrderAndTheOwnCarKeepsTheSessionsView) {
    GameView* view = StartView({{"me", PLAYER_LOCAL}, {"a", PLAYER_LOCAL_AI}, {"b", PLAYER_LOCAL_AI}});
    ASSERT_NE(view, nullptr);
    Car* own = view->ownCar;
    std::vector<Car*> seen;
    for (int i = 0; i < 3; ++i) {
        CycleGameViewCar(false);
        seen.push_back(view->viewedCar);
    }
    EXPECT_EQ(seen[2], own) << "round the three cars and back";
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[0], own);
    CycleGameViewCar(true);
    EXPECT_EQ(view->viewedCar, seen[1]);
    EXPECT_EQ(GameViewFlags.viewedCar, seen[1]);
    // Back to the own car in the custom view while the session forces the
    // cockpit: the cockpit it is.
    ViewMode = 4;
    Session.sessionFlags = SESSION_FORCE_COCKPIT;
    CycleGameViewCar(false);
    EXPECT_EQ(view->viewedCar, own);
    EXPECT_EQ(ViewMode, 3);
    Session.sessionFlags = 0;
    // A view without a viewed car takes the next one by itself.
    view->viewedCar = nullptr;
    Frame(10);
    EXPECT_NE(view->viewedCar, nullptr);
}

}  // namespace
