// Cloths in the wind and the speed zones' limit decision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/device.h"
#include "race/session.h"
#include "shape_fixture.h"
#include "world/drawing.h"
#include "world/sceneryobjects.h"

using namespace shapefix;

namespace {

class ClothTest : public ::testing::Test {
protected:
    void SetUp() override {
        race = new RaceSession();
        CurrentRace = race;
        cloth.width = 2.0f;
        cloth.height = 1.5f;
        cloth.topHeight = 4.0f;
        cloth.ComputeBounds();
    }
    void TearDown() override {
        CurrentRace = nullptr;
        delete race;
    }
    // The cloth drawn at race step n (its first draw is at step 0).
    void DrawAt(uint32_t step) {
        race->stepCounter = step;
        tw.world->frameDrawCount = 0;
        cloth.Draw(0, 0, 0);
    }
    TestWorld tw;
    RaceSession* race = nullptr;
    ChainObject cloth{Fix(10), Fix(20)};
};

TEST_F(ClothTest, WindAcrossTheClothBlowsItDownwindAndTheFirstColumnStays) {
    tw.world->windVector = Vec3f{0.0f, 6.0f, 0.0f};  // across the cloth, which hangs in x-z
    int32_t fixed[4][3];
    for (int j = 0; j < 4; j++) std::memcpy(fixed[j], cloth.nodes[j * 5].position, sizeof fixed[j]);
    for (uint32_t step = 4; step <= 400; step += 4) DrawAt(step);
    for (int j = 0; j < 4; j++)
        EXPECT_EQ(std::memcmp(fixed[j], cloth.nodes[j * 5].position, sizeof fixed[j]), 0) << "row " << j;
    // The free corner moved downwind and fell back towards the pole.
    const ClothNode& corner = cloth.nodes[3 * 5 + 4];
    EXPECT_GT(corner.position[1] - Fix(20), Fix(0.3f));
    EXPECT_LT(corner.position[0] - Fix(10), Fix(2.0f));
    EXPECT_EQ(tw.world->frameDrawCount, 1);

    // The same cloth in still air only hangs: nothing moves across.
    ChainObject still(Fix(10), Fix(20));
    still.width = 2.0f;
    still.height = 1.5f;
    still.topHeight = 4.0f;
    still.ComputeBounds();
    tw.world->windVector = Vec3f{0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 100; i++) still.Simulate(4);
    for (const ClothNode& n : still.nodes) EXPECT_EQ(n.position[1], Fix(20));
}

TEST_F(ClothTest, StepsFollowTheRaceClockAtMostFourAtATime) {
    tw.world->windVector = Vec3f{3.0f, 2.0f, 0.0f};
    ChainObject twin = cloth;
    DrawAt(2);
    DrawAt(2);  // a second view of the same frame: no further step
    twin.Simulate(2);
    EXPECT_EQ(std::memcmp(twin.nodes, cloth.nodes, sizeof twin.nodes), 0);
    DrawAt(32);  // 300 ms later: caught up by four steps only
    twin.Simulate(4);
    EXPECT_EQ(std::memcmp(twin.nodes, cloth.nodes, sizeof twin.nodes), 0);
    EXPECT_EQ(cloth.simulationCounter, 32);
    DrawAt(256 + 33);  // the counter wraps at a byte
    twin.Simulate(1);
    EXPECT_EQ(std::memcmp(twin.nodes, cloth.nodes, sizeof twin.nodes), 0);

    // Cloths off for the pass: neither stepped nor listed.
    WorldDraw.clothsOff = true;
    DrawAt(300);
    WorldDraw.clothsOff = false;
    EXPECT_EQ(std::memcmp(twin.nodes, cloth.nodes, sizeof twin.nodes), 0);
    EXPECT_EQ(tw.world->frameDrawCount, 0);
}

TEST_F(ClothTest, DrawnAsTwoSidedCellsThroughTheWorldBatch) {
    ASSERT_EQ(VKRE::PreInit(2, 0), VKRE_OK);
    ASSERT_EQ(VKRE::Init(nullptr, -1), VKRE_OK);
    const FrameStats before = CurrentFrameStats();
    cloth.DrawPass2();
    EXPECT_EQ(CurrentFrameStats().triangles - before.triangles, 48);
    EXPECT_EQ(CurrentFrameStats().drawCalls - before.drawCalls, 1);
    ReleaseGraphics();
}

TEST(SpeedZoneFlags, InsideAndAboveTheLimit) {
    TestWorld tw;
    auto* zone = new SpeedZoneObject(Fix(100), Fix(0));
    zone->speedLimit = 60;
    zone->heading = 0.5f;
    zone->halfLength = 40.0f;
    zone->halfWidth = 4.0f;
    tw.world->AppendObject(zone);
    tw.world->configuration = 1;
    tw.world->configurationCount = 0;
    zone->ComputeBounds();
    tw.world->zones[0] = zone;
    tw.world->zoneCount = 1;
    tw.world->zoneCentre[0] = Fix(100);
    tw.world->zoneRadiusSquared = zone->radiusSquared;
    struct Case {
        float along, across, speedKmh;
        uint32_t flags;
    } cases[] = {
        {0, 0, 59.9f, SPEED_ZONE_INSIDE},
        {30, 3, 61.0f, SPEED_ZONE_INSIDE | SPEED_ZONE_OVER_LIMIT},
        {-30, -3, 80.0f, SPEED_ZONE_INSIDE | SPEED_ZONE_OVER_LIMIT},
        {30, 5, 80.0f, 0},  // beside the lane
        {45, 0, 80.0f, 0},  // beyond its end
    };
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    for (const Case& k : cases) {
        const float x = 100 + k.along * c - k.across * s, y = k.along * s + k.across * c;
        int limit = 0;
        EXPECT_EQ(SpeedZoneFlags(tw.world, Fix(x), Fix(y), k.speedKmh / 3.6f, &limit), k.flags)
            << k.along << ", " << k.across;
        EXPECT_EQ(limit, k.flags ? 60 : 255);
    }
    zone->speedLimit = 0;
    EXPECT_FALSE(zone->OverLimit(100.0f));
}

}  // namespace
