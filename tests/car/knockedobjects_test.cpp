// Knocked layout objects in the world step: a cone knocked off its place is
// counted once a second, taken away after eight counts, and put back at its
// placement at the first count at which no body is near its place.
#include <gtest/gtest.h>

#include "car/car_fixture.h"
#include "car/physics.h"
#include "car/services.h"
#include "car/worldstep.h"
#include "race/gameview.h"
#include "world/empty_world.h"
#include "world/layout_fixture.h"
#include "world/layoutobject.h"
#include "world/world.h"

namespace {

constexpr int32_t M = 65536;

// A 1 x 1 x 0.8 m box resting on the ground plane at (x, y) metres.
void MakeBox(PhysicsObject* box, float x, float y) {
    box->ClearArrays();
    box->Init(1, 1, nullptr);
    box->stiffness = 60000.0f;
    box->friction = 0.8f;
    box->damping = 300.0f;
    Vec3f corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = Vec3f{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.4f : -0.4f};
    static const int32_t faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                         {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    ASSERT_TRUE(box->CreatePoints(corners, 8));
    ASSERT_TRUE(box->CreateFaces(faces, 12));
    box->UpdateBounds();
    ASSERT_TRUE(box->ComputeMassProperties(50.0f));
    Mat3f identity{};
    identity.m[0][0] = identity.m[1][1] = identity.m[2][2] = 1.0f;
    box->orientation = box->predictedOrientation = identity;
    box->referencePosition = box->predictedPosition =
        FixVec{int32_t(x * M), int32_t(y * M), int32_t(0.4f * M)};
    box->ResetMotion();
}

bool InGrid(World* w, LayoutObject* o) {
    int x0, x1, y0, y1;
    if (!w->GridCellRange(&x0, &x1, &y0, &y1, o->x, o->y, 0)) return false;
    for (int r = y0; r <= y1; r++)
        for (int c = x0; c <= x1; c++)
            for (int i = 0; i < WorldGridCellCount(r, c); i++)
                if (WorldGridCellObject(r, c, i) == o) return true;
    return false;
}

TEST(KnockedObjects, AKnockedConeIsTakenAwayAfterEightSecondsAndPutBackWhenNothingIsNear) {
    World* w = new World();
    CurrentWorld = w;
    w->cellSize[0] = w->cellSize[1] = 10 * M;
    w->gridFarCorner[0] = w->gridFarCorner[1] = 160 * M;
    GameViewFlags.exists = true;
    EmptyWorld.loaded = true;
    carfx::RaceSlots race;
    layoutfix::CanModel(w, 30, 0.15f, 0.5f, MODEL_PHYSICS_MOVABLE);
    LayoutObject* cone =
        layoutfix::FromView(w, 25.25f, 35.5f, LayoutObjectView{LOF_LAYOUT, 0, 30, 0, 0, false});
    cone->configMask = ~0u;
    w->BuildDynamicGrid();
    ASSERT_NE(cone->body, nullptr);
    ASSERT_TRUE(InGrid(w, cone));
    const FixVec placement = cone->body->referencePosition;

    // Knocked at step 250: it lies 2 m off its place, at rest, on the
    // moved list; a box stands half a metre from its place.
    PhysicsObject* knocked = cone->body;
    knocked->referencePosition.x += 2 * M;
    knocked->predictedPosition = knocked->referencePosition;
    knocked->awake = 0;
    LayoutObjectSetMoved(cone);
    w->AddMovedObject(cone);
    PhysicsObject box;
    MakeBox(&box, 25.25f, 36.0f);
    box.awake = 1;
    PhysicsObjectList list{};
    list.Add(&box);
    SetActivePhysicsList(&list);

    // The box comes to rest and would leave the list; it is kept in it,
    // awake, as a body that is being pushed about.
    auto runTo = [&](uint32_t last) {
        while (race->stepCounter < last) {
            box.awake = 1;
            list.Add(&box);
            race->stepCounter++;
            WorldPhysicsStep(&list, 0);
        }
    };
    race->stepCounter = 250;
    runTo(999);
    EXPECT_EQ(knocked->restSeconds, 7) << "counted at 300, 400, ..., 900";
    EXPECT_FALSE(LayoutObjectIsTakenAway(cone));
    EXPECT_TRUE(InGrid(w, cone));
    runTo(1000);
    EXPECT_TRUE(LayoutObjectIsTakenAway(cone));
    EXPECT_FALSE(InGrid(w, cone)) << "a resting body taken away leaves the grid";
    EXPECT_EQ(w->movedObjects.count, 1);

    // The box still stands by its place: it stays away.
    runTo(1100);
    EXPECT_TRUE(LayoutObjectIsTakenAway(cone));
    EXPECT_EQ(cone->body, knocked);

    // The box leaves; at the next count the cone is back at its placement.
    box.referencePosition.x += 30 * M;
    box.predictedPosition = box.referencePosition;
    runTo(1199);
    EXPECT_TRUE(LayoutObjectIsTakenAway(cone));
    runTo(1200);
    EXPECT_FALSE(LayoutObjectIsTakenAway(cone));
    EXPECT_FALSE(LayoutObjectIsMoved(cone));
    EXPECT_EQ(w->movedObjects.count, 0);
    ASSERT_NE(cone->body, nullptr);
    EXPECT_EQ(cone->body->referencePosition.x, placement.x);
    EXPECT_EQ(cone->body->referencePosition.y, placement.y);
    EXPECT_EQ(cone->body->referencePosition.z, placement.z);
    EXPECT_TRUE(InGrid(w, cone));

    ClearActivePhysicsList();
    box.FreeArrays();
    w->ResetRunTimeState();
    delete w;
    CurrentWorld = nullptr;
    GameViewFlags = {};
    EmptyWorld = EmptyWorldState{false, -9.81f, {0.0f, 0.0f, 0.0f}};
}

}  // namespace
