#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/services.h"
#include "engine/texture.h"
#include "path_fixture.h"
#include "shell/messages.h"
#include "world/path.h"

using pathfix::GroundBand;
using pathfix::M;
using pathfix::TestWorld;

namespace {

// 30 nodes 2 m apart along +y on a timed route.
struct RouteFixture {
    RouteFixture() : tw(1) {
        ground = tw.AddGround();
        path = tw.Path(1);
        pathfix::LayStraight(path, 30, 2.0f, PATH_ROUTE);
        tw.Select(1, true);
    }
    TestWorld tw;
    pathfix::FlatGround* ground;
    TrackPath* path;
};

bool Shown(const std::string& text) {
    for (int i = 0; i < ShownMessageCount(); ++i)
        if (text == ShownMessage(i)) return true;
    return false;
}

}  // namespace

TEST(LapTiming, ARunOfMarkedNodesRecordsItsFirstNodeAndAGapLetsAMarkingCountAgain) {
    RouteFixture f;
    f.tw.world->checkpointCount = 3;  // the finish line and two intermediate points
    f.ground->bands = {
        {10.0f, 30.0f, 1, 0},  // nodes 5..14 over the finish marking
        {40.0f, 42.0f, 2, 0},  // node 20
        {44.0f, 46.0f, 2, 0},  // node 22, after node 21 without marking
        {50.0f, 60.0f, 0, 2},  // nodes 25..29 off the road
    };
    ClearShownMessages();
    f.path->SetupLapTiming();
    EXPECT_EQ(f.path->finishNode, 5);
    EXPECT_EQ(f.path->timingNodes[0], 22);
    EXPECT_EQ(f.path->timingNodes[1], -1);
    EXPECT_EQ(f.path->timingNodes[2], -1);
    EXPECT_NEAR(f.path->surfaceShare, 25.0f / 30.0f, 1e-5f);
    EXPECT_EQ(TimingQueryMask, 0u);
    // Slot 2 (the second intermediate point) is missing; slot 3 is beyond
    // the world's checkpoints.
    EXPECT_TRUE(Shown("Checkpoint 3 path node not found"));
    EXPECT_FALSE(Shown("Checkpoint 2 path node not found"));
    EXPECT_FALSE(Shown("Checkpoint 4 path node not found"));
    EXPECT_STREQ(LastShownMessage(), "Lap timing error");
}

TEST(LapTiming, AReversedVariantNumbersTheIntermediatePointsFromTheOtherEnd) {
    RouteFixture f;
    f.tw.world->checkpointCount = 4;
    f.tw.world->variant = VARIANT_REVERSED;
    f.ground->bands = {{0.0f, 2.0f, 1, 0}, {10.0f, 12.0f, 2, 0}, {20.0f, 22.0f, 3, 0}, {30.0f, 32.0f, 4, 0}};
    ClearShownMessages();
    f.path->SetupLapTiming();
    EXPECT_EQ(f.path->finishNode, 0);
    EXPECT_EQ(f.path->timingNodes[2], 5);  // code 2 is the third point driven this way
    EXPECT_EQ(f.path->timingNodes[1], 10);
    EXPECT_EQ(f.path->timingNodes[0], 15);
    EXPECT_EQ(ShownMessageCount(), 0);
}

TEST(LapTiming, APathWithoutRouteIsNotProbedAndOpenDistancesAddUp) {
    TestWorld tw(1);
    pathfix::FlatGround* ground = tw.AddGround();
    ground->bands = {{0.0f, 100.0f, 1, 0}};
    pathfix::LayStraight(tw.Path(1), 5, 3.0f, 0);
    tw.Select(1, false);
    TrackPath* path = tw.Path(1);
    path->SetupLapTiming();
    EXPECT_EQ(path->surfaceShare, 1.0f);
    EXPECT_EQ(path->finishNode, -1);
    EXPECT_EQ(path->mainNodes[0].distance, 0.0f);
    EXPECT_NEAR(path->mainNodes[4].distance, 12.0f, 1e-4f);
}

TEST(LapTiming, ClosedLapDistancesStartAtTheFinishNode) {
    for (int finishAt : {0, 3}) {
        TestWorld tw(1);
        pathfix::FlatGround* ground = tw.AddGround();
        TrackPath* path = tw.Path(1);
        pathfix::LayCircle(path, 8, 50.0f, PATH_ROUTE);
        tw.Select(1, true);
        tw.world->checkpointCount = 1;
        const float fx = float(path->mainNodes[finishAt].x) / 65536.0f;
        const float fy = float(path->mainNodes[finishAt].y) / 65536.0f;
        ground->bands = {{fy - 0.1f, fy + 0.1f, 1, 0, fx - 0.1f, fx + 0.1f}};
        path->SetupLapTiming();
        ASSERT_EQ(path->finishNode, finishAt);
        const PathNode* n = path->mainNodes;
        float lap = 0.0f;
        for (int i = 0; i < 8; ++i) {
            const FixVec a = {n[i].x, n[i].y, n[i].z}, b = {n[(i + 1) % 8].x, n[(i + 1) % 8].y, 0};
            lap += FixVec::DistanceMetres(&a, &b);
        }
        const FixVec f0 = {n[finishAt].x, n[finishAt].y, 0}, f1 = {n[finishAt + 1].x, n[finishAt + 1].y, 0};
        EXPECT_NEAR(n[finishAt].distance, lap, 1e-3f);
        EXPECT_NEAR(n[finishAt + 1].distance, FixVec::DistanceMetres(&f0, &f1), 1e-4f);
    }
}

TEST(LapTiming, MapCircleFramesThePathWithAMinimumRadius) {
    struct Case {
        float radius;    // of the laid circle, metres
        float expected;  // of the map circle
    } cases[] = {{50.0f, 384.0f}, {1000.0f, 1000.0f * std::sqrt(2.0f) + 20.0f}};
    for (const Case& c : cases) {
        TestWorld tw(1);
        pathfix::LayCircle(tw.Path(1), 4, c.radius, 0);
        tw.Select(1, false);
        tw.Path(1)->SetupLapTiming();
        EXPECT_EQ(TrackMapCircle.x, 0);
        EXPECT_EQ(TrackMapCircle.y, 0);
        EXPECT_NEAR(float(TrackMapCircle.radius) / 65536.0f, c.expected, 0.01f);
    }
    TrackPath empty;
    empty.SetupLapTiming();
    EXPECT_EQ(TrackMapCircle.radius, 0);
}

TEST(LapTiming, RubberPointsLieOnTheGroundAndFadeOffTheRoad) {
    RouteFixture f;
    f.ground->height = M / 2;
    f.ground->bands = {{20.0f, 30.0f, 0, 3}};  // nodes 10..14 on a loose surface
    for (int i = 0; i < f.path->mainCount; ++i) f.path->mainNodes[i].rubber[1].weight = 1.0f;
    f.path->mainNodes[0].rubber[0].weight = 0.25f;
    GraphicsEnabled = 1;
    f.path->SetupLapTiming();
    const PathNode& n0 = f.path->mainNodes[0];
    EXPECT_EQ(n0.rubber[0].x, -M);  // the right of travel along +y is +x
    EXPECT_EQ(n0.rubber[2].x, M);
    EXPECT_EQ(n0.rubber[1].z, M / 2 + 2048);
    const uint32_t full = uint32_t(std::lrint(0.8f * 255.0f)) << 24;
    EXPECT_EQ(n0.rubber[1].colour, full);
    EXPECT_EQ(n0.rubber[0].colour, uint32_t(std::lrint(0.25f * 0.8f * 255.0f)) << 24);
    EXPECT_EQ(f.path->mainNodes[12].rubber[1].colour, 0u);

    GraphicsEnabled = 0;
    f.path->mainNodes[20].rubber[1].colour = 123;
    f.path->SetupLapTiming();
    EXPECT_EQ(f.path->mainNodes[20].rubber[1].colour, 123u);  // not placed without graphics
    GraphicsEnabled = 1;
}

TEST(PathLightMap, BuiltOnDemandFromThePictureOfTheCurrentPreset) {
    TestWorld tw(1);
    TrackPath* path = tw.Path(1);
    pathfix::LayStraight(path, 2, 10.0f, 0);
    path->lightMapCount = 2;
    path->lightMaps = new PathLightMap[2]();
    path->lightMaps[0] = {300, 10, new uint32_t[3000](), new Colour[3000]()};
    tw.world->environment = 1;  // the second record is empty
    GraphicsEnabled = 1;
    EXPECT_EQ(path->GetLightMap(), nullptr);
    tw.world->environment = 2;  // no record at all
    EXPECT_EQ(path->GetLightMap(), nullptr);
    GraphicsEnabled = 0;
    tw.world->environment = 0;
    EXPECT_EQ(path->GetLightMap(), nullptr);
    GraphicsEnabled = 1;
    LightMapSet* set = path->GetLightMap();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->tileCount, 2);  // 300 x 10 in tiles of 256
    EXPECT_EQ(path->GetLightMap(), set);
    path->ReleaseLightMap();
    EXPECT_EQ(path->lightMapSet, nullptr);
    EXPECT_NE(path->GetLightMap(), nullptr);  // made again; the path frees it
}
