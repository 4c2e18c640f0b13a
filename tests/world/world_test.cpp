// The world record: construction defaults, the program-wide reference, the
// configuration mask, object deletion, route status and the ground tables.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "world/layoutobject.h"
#include "world/sceneryobjects.h"
#include "world/world.h"
#include "world/worldobject.h"

namespace {

struct WorldTest : ::testing::Test {
    void SetUp() override { world = std::make_unique<World>(); }
    void TearDown() override {
        world.reset();
        CurrentWorld = nullptr;
        std::memset(TrackCodes, 0, sizeof TrackCodes);
    }
    TrackCameraObject* AddCamera(int32_t x) {
        auto* o = new TrackCameraObject(x, 0);
        o->radius = x + 1;
        o->centreX = x;
        EXPECT_TRUE(world->AppendObject(o));
        return o;
    }
    std::unique_ptr<World> world;
};

TEST_F(WorldTest, ConstructorSetsTheDefaults) {
    EXPECT_EQ(world->startPhase, 4u);
    EXPECT_EQ(world->configuration, 1);
    EXPECT_FLOAT_EQ(world->gravity, -9.81f);
    EXPECT_FLOAT_EQ(world->crowdFill, 0.5f);
    EXPECT_EQ(world->startLightColours[0].r, 255);
    EXPECT_EQ(world->startLightColours[2].g, 30);
    EXPECT_EQ(world->startLightColours[3].g, 255);
    EXPECT_EQ(world->startLightColours[3].r, 30);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; i++) EXPECT_EQ(world->startOrientation[i], identity[i]) << i;
    EXPECT_EQ(world->bumpSeed, 30168);
    EXPECT_EQ(world->bumpCount, 32);
    EXPECT_EQ(world->bumpRadius, 48);
    EXPECT_EQ(world->materials, nullptr);
    EXPECT_EQ(world->objectCount, 0);
    EXPECT_EQ(world->loadState, LOAD_IDLE);
}

TEST_F(WorldTest, FreeingTheCurrentWorldClearsTheReference) {
    CurrentWorld = world.get();
    auto other = std::make_unique<World>();
    other.reset();  // not the current world: the reference stays
    EXPECT_EQ(CurrentWorld, world.get());
    world.reset();
    EXPECT_EQ(CurrentWorld, nullptr);
}

TEST_F(WorldTest, ConfigMaskFollowsConfigurationAndVariant) {
    struct Case {
        int configuration;
        uint32_t variant;
        uint32_t mask;
    } cases[] = {
        {3, 0, 1u << 3},
        {3, VARIANT_REVERSED, 1u << 19},
        {3, VARIANT_OPEN, 1u << 0},
        {7, VARIANT_OPEN | VARIANT_REVERSED, 1u << 16},
        {15, VARIANT_REVERSED, 1u << 31},
        {1, 0, 2u},
    };
    for (const Case& c : cases) {
        world->configuration = c.configuration;
        world->variant = c.variant;
        EXPECT_EQ(world->ConfigMask(), c.mask) << c.configuration << " " << c.variant;
    }
}

TEST_F(WorldTest, DeletingAnObjectMovesTheLastOneWithItsSphere) {
    world->sphereCapacity = 8;
    world->spheres = static_cast<WorldSphere*>(std::calloc(8, sizeof(WorldSphere)));
    AddCamera(10);
    AddCamera(20);
    TrackCameraObject* last = AddCamera(30);
    world->pick.state = 2;

    ASSERT_TRUE(world->DeleteObject(0, true));
    EXPECT_EQ(world->objectCount, 2);
    EXPECT_EQ(world->objects[0], last);
    EXPECT_EQ(world->spheres[0].radius, 31);
    EXPECT_EQ(world->spheres[0].x, 30);
    EXPECT_EQ(world->objects[2], nullptr);
    EXPECT_EQ(world->spheres[2].radius, 0);
    EXPECT_EQ(world->pick.state, 0);

    // The last object goes without a move.
    WorldObject* first = world->objects[0];
    ASSERT_TRUE(world->DeleteObject(1, false));
    EXPECT_EQ(world->objectCount, 1);
    EXPECT_EQ(world->objects[0], first);
    EXPECT_EQ(world->objects[1], nullptr);
    EXPECT_EQ(world->spheres[1].radius, 0);

    EXPECT_FALSE(world->DeleteObject(1, false));
    EXPECT_FALSE(world->DeleteObject(-1, false));
    EXPECT_EQ(world->objectCount, 1);
}

TEST_F(WorldTest, FreeObjectsEmptiesEveryListThatPointsAtObjects) {
    TrackCameraObject* o = AddCamera(5);
    world->highlighted[0] = o;
    world->highlightCount = 1;
    world->zoneMembers[0] = o;
    world->zoneMemberCount = 1;
    world->startCount = 3;
    world->pitCount = 2;
    world->FreeObjects();
    EXPECT_EQ(world->objectCount, 0);
    EXPECT_EQ(world->objects[0], nullptr);
    EXPECT_EQ(world->highlightCount, 0);
    EXPECT_EQ(world->zoneMemberCount, 0);
    EXPECT_EQ(world->startCount, 0);
    EXPECT_EQ(world->pitCount, 0);
}

TEST_F(WorldTest, ObjectListRefusesObjectsBeyondItsCapacity) {
    world->objectCount = WORLD_MAX_OBJECTS;
    TrackCameraObject extra(0, 0);
    EXPECT_FALSE(world->AppendObject(&extra));
    world->objectCount = 0;
}

TEST_F(WorldTest, RemovingAModelRenumbersTheObjectsOfTheLastOne) {
    // Empty entries: the table only moves them.
    world->models = static_cast<ObjectModelEntry**>(std::calloc(3, sizeof(ObjectModelEntry*)));
    for (int i = 0; i < 3; i++) world->models[i] = NewObjectModelEntry();
    world->modelCount = 3;
    ObjectModelEntry* last = world->models[2];
    auto* ofLast = new ModelObject(0, 0);
    ofLast->modelIndex = 2;
    auto* ofOther = new ModelObject(0, 0);
    ofOther->modelIndex = 1;
    world->AppendObject(ofLast);
    world->AppendObject(ofOther);

    ASSERT_TRUE(world->RemoveObjectModel(0));
    EXPECT_EQ(world->modelCount, 2);
    EXPECT_EQ(world->models[0], last);
    EXPECT_EQ(ofLast->modelIndex, 0);
    EXPECT_EQ(ofOther->modelIndex, 1);
    EXPECT_FALSE(world->RemoveObjectModel(2));

    ASSERT_TRUE(world->RemoveObjectModel(1));
    ASSERT_TRUE(world->RemoveObjectModel(0));  // the only model: the table goes
    EXPECT_EQ(world->modelCount, 0);
    EXPECT_EQ(world->models, nullptr);
}

TEST_F(WorldTest, RouteStatus) {
    // A stand-in path pointer: the route tests never look inside it.
    TrackPath* path = reinterpret_cast<TrackPath*>(world.get());
    world->lapPath = path;
    world->checkpointCount = 3;
    EXPECT_EQ(world->GetRouteStatus(), ROUTE_NORMAL);

    AddCamera(1);
    AddCamera(2);
    world->runTimeObjectCount = 2;
    EXPECT_EQ(world->GetRouteStatus(), ROUTE_CUSTOM);

    world->checkpointCount = 0;
    EXPECT_EQ(world->GetRouteStatus(), ROUTE_INVALID);

    world->checkpointCount = 3;
    world->runTimeObjectCount = 0;
    world->routePath = path;
    world->lapPath = nullptr;
    EXPECT_TRUE(world->IsPointToPoint());
    EXPECT_EQ(world->GetRouteStatus(), ROUTE_INVALID);
    world->routePath = nullptr;
}

TEST_F(WorldTest, TrackIndexIsThePositionOfTheShortName) {
    std::strcpy(TrackCodes[0], "AA");
    std::strcpy(TrackCodes[4], "KY");
    std::strcpy(world->shortName, "KY");
    EXPECT_EQ(world->GetTrackIndex(), 5);
    std::strcpy(world->shortName, "ZZ");
    EXPECT_EQ(world->GetTrackIndex(), 0);
    world->shortName[0] = 0;
    EXPECT_EQ(world->GetTrackIndex(), 0);
}

TEST_F(WorldTest, LoadingCoversTheLoadStatesOnly) {
    for (int state : {0, 16}) {
        world->loadState = state;
        EXPECT_FALSE(world->IsLoading()) << state;
    }
    for (int state : {1, 15}) {
        world->loadState = state;
        EXPECT_TRUE(world->IsLoading()) << state;
    }
}

TEST_F(WorldTest, OneBumpFallsOffAlongTheCubicAndTiles) {
    // Seed 11 gives one bump at column 1, row 5 with amplitude 24.
    world->bumpSeed = 11;
    world->bumpCount = 1;
    world->BuildBumpTable();
    EXPECT_EQ(world->bumpTable[5][1], 24);
    // 16 cells away: t = 7281, f = 63290, 24 x 63290 / 65536 = 23.18.
    EXPECT_EQ(world->bumpTable[5][17], 23);
    EXPECT_EQ(world->bumpTable[5][241], 23);  // across the edge of the table
    EXPECT_EQ(world->bumpTable[5][49], 0);    // at the radius
    EXPECT_EQ(world->bumpTable[200][100], 0);

    // The default seed: the first bump lies at column 130, row 138 with
    // amplitude -23; 24 cells away f = 55296 and the share is -19.4.
    world->bumpSeed = 30168;
    world->BuildBumpTable();
    EXPECT_EQ(world->bumpTable[138][130], -23);
    EXPECT_EQ(world->bumpTable[138][106], -19);
}

TEST_F(WorldTest, DefaultBumpTableStaysWithinItsRange) {
    world->BuildBumpTable();
    int nonZero = 0;
    for (auto& row : world->bumpTable) {
        for (int8_t v : row) {
            ASSERT_GE(v, -32);
            ASSERT_LE(v, 32);
            nonZero += v != 0;
        }
    }
    EXPECT_GT(nonZero, 10000);
}

TEST_F(WorldTest, RidgeProfileIsOnePeriodOfTheRaisedCosine) {
    world->BuildRidgeProfile();
    EXPECT_EQ(world->ridgeProfile[0], 0);
    EXPECT_EQ(world->ridgeProfile[16], 2);
    EXPECT_EQ(world->ridgeProfile[32], 9);
    EXPECT_EQ(world->ridgeProfile[64], 32);
    EXPECT_EQ(world->ridgeProfile[128], 64);
    for (int i = 1; i < 128; i++) {
        EXPECT_EQ(world->ridgeProfile[i], world->ridgeProfile[256 - i]) << i;
        EXPECT_LE(world->ridgeProfile[i - 1], world->ridgeProfile[i]) << i;
    }
}

}  // namespace
