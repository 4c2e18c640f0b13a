// Side lines through a pit lane: leaving the racing line, following the
// lane from its flagged node, returning to the line; and the pit box index.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "car/vehicleclass.h"
#include "race/aipit.h"
#include "race/aispeedplan.h"
#include "world/path.h"
#include "world/path_fixture.h"
#include "world/pathprobe.h"
#include "world/sceneryobjects.h"
#include "world/track_fixture.h"
#include "world/world.h"

namespace {

constexpr int kMain = 100;  // main nodes, 2 m apart along +y
constexpr int kLane = 41;   // lane nodes, 2 m apart, 10 m left of the road
constexpr int kLaneFirst = 3;

class PitLane : public ::testing::Test {
protected:
    PitLane() : tw(1) {
        InitGripTable();
        TrackPath* path = tw.Path(1);
        pathfix::LayStraight(path, kMain, 2.0f, 0);
        // The path's band takes in the lane beside the middle of the road.
        for (int i = 10; i < 90; ++i) path->mainNodes[i].leftLimit = -14.0f;
        path->side1Count = kLane;
        path->side1Nodes = new PathNode[kLane];
        for (int i = 0; i < kLane; ++i) {
            PathNode& n = path->side1Nodes[i];
            n.x = -10 * 65536;
            n.y = (40 + 2 * i) * 65536;
            n.direction = {0.0f, 1.0f, 0.0f};
            n.leftLimit = n.leftEdge = -4.0f;
            n.rightLimit = n.rightEdge = 4.0f;
        }
        path->side1Nodes[kLaneFirst].flags = PATH_NODE_SIDE_LINE_START;
        tw.Select(1, true);
        tw.AddGround();
        std::memset(static_cast<void*>(&main), 0, sizeof main);
        std::memset(static_cast<void*>(&side), 0, sizeof side);
        main.nodeCount = kMain;
        EXPECT_TRUE(main.FitToPath(path, 0.9f));
    }
    ~PitLane() override {
        main.Clear();
        side.Clear();
    }
    pathfix::TestWorld tw;
    CarKnowledge main, side;
};

TEST_F(PitLane, SideLineLeavesFollowsTheLaneAndReturns) {
    int32_t join = -1, rejoin = -1;
    ASSERT_TRUE(BuildSideLine(&side, main, tw.Path(1), 0, 0.9f, &join, &rejoin));
    const int lane = kLane - kLaneFirst;
    const int laneStartNode = (40 + 2 * kLaneFirst) / 2, laneEndNode = (40 + 2 * (kLane - 1)) / 2;
    EXPECT_GE(join, 0);
    EXPECT_LT(join, laneStartNode - 5);
    EXPECT_GT(rejoin, laneEndNode + 5);
    EXPECT_LT(rejoin, kMain);
    // The join curve's nodes, the lane's and the rejoin curve's (each curve
    // counted to the main node beside the lane's end, give or take one).
    EXPECT_NEAR(side.nodeCount, (laneStartNode - join) + (rejoin - laneEndNode - 1) + lane, 2);
    // The ends are the main line's own points.
    EXPECT_EQ(side.nodes[0].point.y, main.nodes[join].point.y);
    EXPECT_EQ(side.nodes[side.nodeCount - 1].point.y, main.nodes[rejoin].point.y);
    EXPECT_EQ(side.nodes[side.nodeCount - 1].point.x, 0);
    // Forward all the way, without gaps, and down the lane's middle from
    // its flagged node on (its ends moved level with the main nodes).
    int laneFirstRecord = -1, laneRecords = 0;
    for (int i = 0; i < side.nodeCount; ++i) {
        if (side.nodes[i].point.x != -10 * 65536) continue;
        if (laneFirstRecord < 0) laneFirstRecord = i;
        ++laneRecords;
    }
    EXPECT_EQ(laneRecords, lane);
    ASSERT_GT(laneFirstRecord, 1);
    EXPECT_NEAR(side.nodes[laneFirstRecord].point.y / 65536.0, 40 + 2 * kLaneFirst, 2.0);
    for (int i = 1; i < side.nodeCount; ++i) {
        const LineNode& p = side.nodes[i - 1];
        const LineNode& n = side.nodes[i];
        EXPECT_GT(n.point.y, p.point.y) << i;
        EXPECT_LE(std::hypot((n.point.x - p.point.x) / 65536.0, (n.point.y - p.point.y) / 65536.0), 4.01)
            << i;
        EXPECT_NEAR(n.normal.z, 1.0f, 1e-3f) << i;
    }
    // Leaving to the left bends left first, then right into the lane.
    EXPECT_GT(side.nodes[1].curvature, 0.0f);
    EXPECT_LT(side.nodes[laneFirstRecord - 1].curvature, 0.0f);
    // Planned as an open side line, it ends at the main line's speed there.
    KnowledgeCar car;
    MakeKnowledgeCar(&car, 1100.0f, 4, 48.0f, 0.85f, 2.5f, 0.0f, 2);
    main.car = side.car = &car;
    main.UpdateFromCar();
    side.UpdateFromCar();
    main.PlanSpeeds(false, 1.0f, -1, false, nullptr);
    side.PlanSpeeds(false, 0.8f, rejoin, false, main.nodes);
    EXPECT_FLOAT_EQ(side.nodes[side.nodeCount - 1].speed, main.nodes[rejoin].speed);
}

TEST_F(PitLane, WorldSpeedZoneCapsTheLaneAtThePitLimit) {
    // A 60 km/h zone over the lane from y = 60 to 100 m.
    SpeedZoneObject* zone = new SpeedZoneObject(-10 * 65536, 80 * 65536);
    zone->halfLength = 20.0f;
    zone->halfWidth = 20.0f;
    zone->speedLimit = 60;
    zone->ComputeBounds();
    tw.world->zones[0] = zone;
    tw.world->zoneCount = 1;
    tw.world->zoneCentre[0] = zone->x;
    tw.world->zoneCentre[1] = zone->y;
    tw.world->zoneRadiusSquared = 1e6f;
    int32_t join = -1, rejoin = -1;
    ASSERT_TRUE(BuildSideLine(&side, main, tw.Path(1), 0, 0.9f, &join, &rejoin));
    KnowledgeCar car;
    MakeKnowledgeCar(&car, 1100.0f, 4, 48.0f, 0.85f, 2.5f, 0.0f, 2);
    main.car = side.car = &car;
    main.UpdateFromCar();
    side.UpdateFromCar();
    main.PlanSpeeds(false, 1.0f, -1, false, nullptr);
    EXPECT_EQ(WorldPitSpeedLimit(), 60);
    side.PlanSpeeds(false, 0.8f, rejoin, false, main.nodes, WorldPitSpeedLimit(), InWorldSpeedLimitZone);
    int inside = 0;
    for (int i = 0; i < side.nodeCount; ++i) {
        const LineNode& n = side.nodes[i];
        const float y = float(n.point.y) / 65536.0f;
        if (y > 61.0f && y < 99.0f) {
            EXPECT_LE(n.speed, 59.0f / 3.6f + 1e-4f) << i;
            ++inside;
        }
        if (y < 52.0f && y > 40.0f) { EXPECT_GT(n.speed, 59.0f / 3.6f) << i; }
    }
    EXPECT_GT(inside, 15);
    tw.world->zoneCount = 0;
    tw.world->zones[0] = nullptr;
    delete zone;
}

TEST_F(PitLane, ChainWithoutAStartingNodeGivesNoSideLine) {
    tw.Path(1)->side1Nodes[kLaneFirst].flags = 0;
    int32_t join = -1, rejoin = -1;
    EXPECT_FALSE(BuildSideLine(&side, main, tw.Path(1), 0, 0.9f, &join, &rejoin));
    EXPECT_FALSE(BuildSideLine(&side, main, tw.Path(1), 1, 0.9f, &join, &rejoin));
    EXPECT_EQ(side.nodes, nullptr);
    EXPECT_EQ(join, -1);
}

TEST(PitBox, IndexFollowsTheRaceOrder) {
    struct Case {
        int32_t position, slot, boxes, index;
    } cases[] = {{0, 7, 4, 0}, {1, 3, 4, 1}, {5, 0, 4, 1}, {-1, 6, 4, 2}, {2, 2, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(PitBoxIndex(c.position, c.slot, c.boxes), c.index) << c.position << " " << c.slot;
}

}  // namespace

namespace {

constexpr int32_t F = 65536;

// A car in the pit lane driving along +y on a side line record at x = 0.
struct BoxFixture {
    BoxFixture() {
        std::memset(static_cast<void*>(&target), 0, sizeof target);
        target.direction = {0.0f, 1.0f, 0.0f};
        std::memset(static_cast<void*>(&s), 0, sizeof s);
        s.pitRequest = PIT_STOP_GO;
        s.pitBoxStage = 1;
        s.minTurningRadius = 6.0f;
        s.throttleTarget = 1.0f;
        std::memset(static_cast<void*>(&in), 0, sizeof in);
        in.target = &target;
        in.speed = 10.0f;
        in.forward = {0.0f, 1.0f, 0.0f};
        in.inPitLane = true;
        in.pitBoxCount = 1;
        in.pitBoxes = &box;
        in.pitSpeedLimit = 60;
    }
    LineNode target;
    FixVec box{0, 0, 0};
    PitGuidanceState s;
    PitGuidanceInputs in;
};

TEST(PitBoxGuidance, SwerveTowardTheBoxWhateverTheLateralError) {
    struct Case {
        float boxX, carX;
        float sign;
    } cases[] = {{-3.0f, 0.0f, -1.0f}, {3.0f, 0.0f, 1.0f}, {-3.0f, 1.0f, -1.0f}, {3.0f, -1.0f, 1.0f}};
    for (const Case& c : cases) {
        BoxFixture f;
        f.box = {int32_t(c.boxX * F), 40 * F, 0};
        f.in.point = {int32_t(c.carX * F), 35 * F, 0};
        PitBoxGuidance(&f.s, f.in);
        EXPECT_EQ(f.s.pitBoxStage, 2) << c.boxX << " " << c.carX;
        EXPECT_EQ(f.s.pitDirection.x > 0.0f ? 1.0f : -1.0f, c.sign) << c.boxX << " " << c.carX;
        EXPECT_FLOAT_EQ(f.s.lineDirection.x, f.s.pitDirection.x);
        // The manoeuvre point lies halfway between the car and the box.
        EXPECT_EQ(f.s.pitPosition[1], int32_t(37.5f * F));
    }
    // Far from the box (outside twice the stopping distance) the lane is
    // simply followed.
    BoxFixture far;
    far.box = {-3 * F, 200 * F, 0};
    far.in.point = {0, 35 * F, 0};
    PitBoxGuidance(&far.s, far.in);
    EXPECT_EQ(far.s.pitBoxStage, 1);
    // Outside the pit lane, with no grid heading along the lane, nothing
    // of the stop applies.
    BoxFixture outside;
    outside.box = {-3 * F, 40 * F, 0};
    outside.in.point = {0, 35 * F, 0};
    outside.in.inPitLane = false;
    PitBoxGuidance(&outside.s, outside.in);
    EXPECT_EQ(outside.s.pitBoxStage, 1);
    EXPECT_EQ(outside.s.pitRequest, PIT_STOP_GO);
}

TEST(PitBoxGuidance, StopWaitAndLeave) {
    BoxFixture f;
    f.box = {0, 40 * F, 0};
    f.in.point = {0, 40 * F, 0};
    f.in.speed = 0.5f;
    f.s.pitBoxStage = 4;
    PitBoxGuidance(&f.s, f.in);
    EXPECT_EQ(f.s.throttleTarget, 0.0f);
    EXPECT_FLOAT_EQ(f.s.brakeDeceleration, 4.905f);
    EXPECT_EQ(f.s.pitBoxStage, 4);
    f.in.stoppedInBox = true;
    f.in.pitWorkInProgress = true;
    PitBoxGuidance(&f.s, f.in);
    EXPECT_EQ(f.s.pitBoxStage, 5);
    // A stop-go stop lasts more than 10 s of the car's clock.
    f.in.stopTime = 500;
    f.in.carClock = 1500;
    PitBoxGuidance(&f.s, f.in);
    EXPECT_EQ(f.s.pitBoxStage, 5);
    f.in.carClock = 1501;
    PitBoxGuidance(&f.s, f.in);
    EXPECT_EQ(f.s.pitBoxStage, 6);
    // Leaving: a swerve back to the line, planned again.
    f.in.point = {2 * F, 40 * F, 0};
    PitBoxGuidance(&f.s, f.in);
    EXPECT_EQ(f.s.pitBoxStage, 7);
    EXPECT_TRUE(f.s.replan);
    // A pit stop waits for its work, or for the release.
    for (int release = 0; release < 2; ++release) {
        BoxFixture p;
        p.s.pitRequest = PIT_STOP;
        p.s.pitBoxStage = 5;
        p.in.carClock = 99999;
        PitBoxGuidance(&p.s, p.in);
        EXPECT_EQ(p.s.pitBoxStage, 5);
        if (release)
            p.in.pitLaneState = 4;
        else
            p.in.pitWorkDone = true;
        PitBoxGuidance(&p.s, p.in);
        EXPECT_EQ(p.s.pitBoxStage, 6);
    }
}

TEST(PitBoxGuidance, ExitOutOfReachDrivesThroughAndNoBoxesOnlyDriveThrough) {
    BoxFixture f;
    f.in.pitSpeedLimit = 11;  // stopping distance about 1 m
    f.s.pitBoxStage = 6;
    f.in.point = {5 * F, 0, 0};
    PitBoxGuidance(&f.s, f.in);
    EXPECT_EQ(f.s.pitRequest, PIT_DRIVE_THROUGH);
    BoxFixture none;
    none.in.pitBoxCount = 0;
    none.in.point = {0, 35 * F, 0};
    PitBoxGuidance(&none.s, none.in);
    EXPECT_EQ(none.s.pitBoxStage, 1);
}

TEST(PitBoxGuidance, OwnPitPositionStopsTheCar) {
    BoxFixture f;
    f.s.pitRequest = PIT_TO_BOX;
    f.s.pitBoxStage = 0;
    f.s.pitPosition[0] = 0;
    f.s.pitPosition[1] = 50 * F;
    f.s.pitDirection = {0.0f, 1.0f, 0.0f};
    f.in.speed = 2.0f;
    f.in.point = {0, 30 * F, 0};
    PitBoxGuidance(&f.s, f.in);
    EXPECT_FALSE(f.s.stopped);
    f.in.point = {0, 50 * F + F / 2, 0};
    PitBoxGuidance(&f.s, f.in);
    EXPECT_TRUE(f.s.stopped);
}

}  // namespace

namespace {

// The default track's pit lane, in both directions: the side line leaves
// the racing line before the lane, runs down it inside the pit speed zone at
// the pit speed limit, and returns to the line after it.
TEST(DefaultTrackPitLane, SideLineThroughTheLaneKeepsTheLimit) {
    InitGripTable();
    for (int config = 1; config <= 2; ++config) {
        SCOPED_TRACE(config);
        trackfix::LoadedTrack track("velkorring", "VE", config);
        ASSERT_TRUE(track.opened);
        TrackPath* path = PathWorldRoutePath();
        ASSERT_NE(path, nullptr);
        CarKnowledge main, side;
        std::memset(static_cast<void*>(&main), 0, sizeof main);
        std::memset(static_cast<void*>(&side), 0, sizeof side);
        const std::string name = "data/knw/POR_VE" + std::to_string(config) + ".knw";
        ASSERT_TRUE(main.LoadForPath(name.c_str(), path, 0.85f));
        int32_t join = -1, rejoin = -1;
        ASSERT_TRUE(BuildSideLine(&side, main, path, 0, 0.85f, &join, &rejoin));
        EXPECT_GT(side.nodeCount, path->side1Count);
        KnowledgeCar car;
        MakeKnowledgeCar(&car, 1100.0f, 4, 50.0f, 0.85f, 2.5f, 0.0f, 2);
        main.car = side.car = &car;
        main.UpdateFromCar();
        side.UpdateFromCar();
        main.PlanSpeeds(false, 1.0f, -1, true, nullptr);
        const int32_t limit = WorldPitSpeedLimit();
        ASSERT_LT(limit, 255);
        side.PlanSpeeds(false, 0.8f, rejoin, false, main.nodes, limit, InWorldSpeedLimitZone);
        int inZone = 0;
        for (int i = 1; i < side.nodeCount; ++i) {
            const LineNode& n = side.nodes[i];
            const LineNode& p = side.nodes[i - 1];
            EXPECT_LT(std::hypot((n.point.x - p.point.x) / 65536.0, (n.point.y - p.point.y) / 65536.0), 6.0)
                << i;
            if (InWorldSpeedLimitZone(n.point)) {
                ++inZone;
                EXPECT_LE(n.speed, float(limit - 1) / 3.6f + 1e-3f) << i;
            }
        }
        EXPECT_GT(inZone, 20);
        EXPECT_FLOAT_EQ(side.nodes[side.nodeCount - 1].speed, main.nodes[rejoin].speed);
        main.Clear();
        side.Clear();
    }
}

}  // namespace
