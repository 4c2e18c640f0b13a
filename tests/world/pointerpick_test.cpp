// The pointer pick: a pickable road under the pointer, the ground plane
// behind it, cars nearer or farther than the world, and the pick made once
// per move of the pointer or the camera.
#include <gtest/gtest.h>

#include <cstring>

#include "../car/physics_fixture.h"
#include <cmath>

#include "race/camera.h"
#include "race/session.h"
#include "shell/window.h"
#include "shape_fixture.h"
#include "world/material.h"
#include "world/world.h"

namespace {

constexpr int32_t M = 65536;

class PointerPick : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < tw.world->materialCount; i++) tw.world->materials[i].flags |= MATF_HAS_LIGHT;
        // A 400 x 400 window with the pointer in its middle, a view one
        // radian wide.
        ClientWidth = ClientHeight = 400;
        MouseInClient = 1;
        PointerX = PointerY = 0.0f;
        CurrentView.viewWidth = float(2.0 * std::tan(0.5));
        Look(0, 10);
        fixture::StartRace();
    }
    void TearDown() override {
        MouseInClient = 0;
        ClientWidth = ClientHeight = 0;
        CurrentCamera = nullptr;
        CurrentRace = nullptr;
    }
    // Points the camera straight down at (x, y) from height h.
    void Look(float x, float y, float h = 30.0f) {
        TheCamera.position = {int32_t(x * M), int32_t(y * M), int32_t(h * M)};
        Camera::SetBackDirection(&TheCamera, FixVec{0, 0, M});
        Camera::BuildViewMatrix(&TheCamera, false);
        CurrentCamera = &TheCamera;
    }
    shapefix::TestWorld tw;
};

}  // namespace

TEST_F(PointerPick, RoadUnderThePointerElseTheGroundPlane) {
    tw.Road(0.5f);  // crown 0.5 m over the middle line, from y 0 to 20
    World* w = tw.world;
    Look(0, 10);
    w->UpdatePointerRay(0);
    ASSERT_EQ(w->GetPointerHit(0), 1);
    EXPECT_EQ(w->pick.hitObject, 2);
    EXPECT_EQ(w->pick.resultCar, 0);
    EXPECT_NEAR(double(w->pick.resultPoint[2]) / M, 0.5, 0.02);
    EXPECT_GT(w->pick.resultNormal[2], 0.9f);
    // Past the road's end the ground plane answers with its own point.
    Look(0, 40);
    w->UpdatePointerRay(0);
    ASSERT_EQ(w->GetPointerHit(0), 1);
    EXPECT_EQ(w->pick.hitObject, -1);
    EXPECT_EQ(w->pick.resultPoint[0], 0);
    EXPECT_EQ(w->pick.resultPoint[1], 40 * M) << "straight below the eye";
    EXPECT_FLOAT_EQ(w->pick.resultNormal[2], 1.0f);
    // Off the 3D view: nothing.
    MouseInClient = 0;
    w->UpdatePointerRay(0);
    EXPECT_EQ(w->GetPointerHit(0), 0);
}

TEST_F(PointerPick, PicksOncePerMoveOfThePointerOrCamera) {
    World* w = tw.world;  // no objects: the ground plane answers
    w->UpdatePointerRay(0);
    ASSERT_EQ(w->GetPointerHit(0), 1);
    EXPECT_EQ(w->pick.resultPoint[1], 10 * M);
    // Nothing moved: the stored pick stands.
    w->UpdatePointerRay(0);
    EXPECT_EQ(w->pick.state, 2);
    // The pointer moved down the window: picked again, farther north (the
    // top of the picture looks south).
    PointerY = 0.25f;
    w->UpdatePointerRay(0);
    EXPECT_EQ(w->pick.state, 0);
    ASSERT_EQ(w->GetPointerHit(0), 1);
    FixVec ground;
    ASSERT_EQ(Camera::MouseGroundPoint(&TheCamera, &ground), 1);
    EXPECT_EQ(w->pick.resultPoint[1], ground.y);
    EXPECT_GT(ground.y, 10 * M);
    // The camera moved: picked again.
    Look(0, 20);
    w->UpdatePointerRay(0);
    EXPECT_EQ(w->pick.state, 0);
}

TEST_F(PointerPick, ACarNearerThanTheWorldIsPickedAFartherOneIsNot) {
    World* w = tw.world;
    tw.Road(0.0f, 0.0f, 5.0f);  // a road 5 m up
    fixture::TestCar near, far;
    ASSERT_TRUE(fixture::BuildBox(&near, fixture::BoxShape{}, fixture::Metres(0, 10, 8)));  // above the road
    ASSERT_TRUE(
        fixture::BuildBox(&far, fixture::BoxShape{}, fixture::Metres(2, 30, 1)));  // beyond it, on the ground
    fixture::PutCar(0, &near, 7, 0);
    fixture::PutCar(1, &far, 9, 0);
    Look(0, 10);
    w->UpdatePointerRay(1);
    ASSERT_EQ(w->GetPointerHit(1), 1);
    EXPECT_EQ(w->pick.resultCar, 7);
    EXPECT_NEAR(double(w->pick.resultPoint[2]) / M, 8.5, 0.01);  // the box's top
    EXPECT_EQ(w->GetPointerHit(0), 1);                           // without cars: the road
    EXPECT_EQ(w->pick.resultCar, 0);
    EXPECT_NEAR(double(w->pick.resultPoint[2]) / M, 5.0, 0.02);

    // The far car lies under a road surface seen first: the world wins.
    CurrentRace->players[0].car = nullptr;
    near.FreeArrays();
    ASSERT_TRUE(fixture::BuildBox(&near, fixture::BoxShape{}, fixture::Metres(0, 10, 1)));  // under the road
    CurrentRace->players[0].car = &near;
    Look(0, 10, 29);
    w->UpdatePointerRay(1);
    ASSERT_EQ(w->GetPointerHit(1), 1);
    EXPECT_EQ(w->pick.resultCar, 0);
    EXPECT_NEAR(double(w->pick.resultPoint[2]) / M, 5.0, 0.02);
}

TEST_F(PointerPick, DroppedPointsLandOnTheHighestSurfaceBelowOrBeside) {
    World* w = tw.world;
    tw.Road(0.0f, 0.0f, 2.0f);  // a road 2 m up, from x -5 to 5
    RayHit hit;
    std::memset(static_cast<void*>(&hit), 0, sizeof hit);
    ASSERT_TRUE(w->DropOntoObjects(FixVec{M, 10 * M, 6 * M}, &hit));
    EXPECT_NEAR(double(hit.hitPoint.z) / M, 2.0, 0.01);
    EXPECT_GT(hit.normal.z, 0.99f);
    // 3 cm beyond the edge the ring of points around it still finds the road.
    ASSERT_TRUE(w->DropOntoObjects(FixVec{int32_t(5.03 * M), 10 * M, 6 * M}, &hit));
    EXPECT_FALSE(w->DropOntoObjects(FixVec{M, 10 * M, M}, &hit));  // under it
    EXPECT_EQ(hit.parameter, 0);
    EXPECT_FALSE(w->DropOntoObjects(FixVec{8 * M, 10 * M, 6 * M}, &hit));
}
