// Side lines through a pit lane: leaving the racing line, following the
// lane from its flagged node, returning to the line; and the pit box index.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "car/car.h"
#include "car/car_fixture.h"
#include "car/carcatalogue.h"
#include "car/vehicleclass.h"
#include "net/flow.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "race/aidriver.h"
#include "race/aipit.h"
#include "race/aispeedplan.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/racecontrol.h"
#include "race/services.h"
#include "race/session.h"
#include "shell/mainloop.h"
#include "shell/messages.h"
#include "support/session_helpers.h"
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

TEST(PitBoxGuidance, TheCrawlToTheBoxStartsAtItsStoppingDistance) {
    // At 5 m/s the crawl begins (v + 1)(v - 1) / g / 4 = 2.45 m plus the
    // arrival margin of 1.5 m before the box; a centimetre either side.
    const float v = 5.0f;
    const float reach = (v + 1.0f) * (v - 1.0f) * 0.20387359f * 0.5f + 1.5f;
    struct Case {
        float distance;
        bool crawls;
    } cases[] = {{reach + 0.01f, false}, {reach - 0.01f, true}};
    for (const Case& c : cases) {
        BoxFixture f;
        f.s.pitBoxStage = 3;
        f.box = {0, 40 * F, 0};
        f.in.point = {0, int32_t(std::lrint((40.0f - c.distance) * F)), 0};
        f.in.speed = v;
        PitBoxGuidance(&f.s, f.in);
        EXPECT_EQ(f.s.brakeDeceleration > 0.0f, c.crawls) << c.distance;
        if (c.crawls) {
            EXPECT_FLOAT_EQ(f.s.brakeDeceleration, 4.905f);
            EXPECT_EQ(f.s.throttleTarget, 0.0f);
        }
    }
    // The own pit position: the crawl begins (v + 1)(v - 1) / g / 8 plus the
    // turning margin from the position's line.
    const float r = 0.5f * 6.0f;
    const float side = (v + 1.0f) * (v - 1.0f) * 0.40774718f * 0.5f + r;
    struct Own {
        float lateral;
        bool crawls;
    } own[] = {{side + 0.01f, false}, {side - 0.01f, true}};
    for (const Own& o : own) {
        BoxFixture f;
        f.s.pitRequest = PIT_TO_BOX;
        f.s.pitBoxStage = 0;
        f.s.pitPosition[0] = int32_t(std::lrint(o.lateral * F));
        f.s.pitPosition[1] = 50 * F;
        f.s.pitDirection = {0.0f, 1.0f, 0.0f};
        f.in.speed = v;
        f.in.point = {0, 30 * F, 0};
        PitBoxGuidance(&f.s, f.in);
        EXPECT_EQ(f.s.brakeDeceleration > 0.0f, o.crawls) << o.lateral;
        if (o.crawls) EXPECT_FLOAT_EQ(f.s.brakeDeceleration, 2.4525f);
    }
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

namespace {

// Two pit box cases the guidance must not trip over: a box on the lane's own
// line is driven straight into, and a lane limit that leaves no speed to
// swerve with only drives through (no swerve angle from a zero arc).
TEST(PitBoxGuidance, BoxOnTheLineAndALaneWithoutSpeed) {
    BoxFixture on;
    on.box = {0, 40 * F, 0};
    on.in.point = {F / 8, 35 * F, 0};
    const float e = PitBoxGuidance(&on.s, on.in);
    EXPECT_EQ(on.s.pitBoxStage, 3);
    EXPECT_EQ(on.s.pitRequest, PIT_STOP_GO);
    EXPECT_FLOAT_EQ(e, 0.125f);
    for (int kmh : {0, 1}) {
        BoxFixture slow;
        slow.in.pitSpeedLimit = kmh;
        slow.box = {0, 40 * F, 0};
        slow.in.point = {0, 39 * F, 0};
        const float es = PitBoxGuidance(&slow.s, slow.in);
        EXPECT_EQ(slow.s.pitRequest, PIT_DRIVE_THROUGH) << kmh;
        EXPECT_TRUE(std::isfinite(es)) << kmh;
        EXPECT_TRUE(std::isfinite(slow.s.pitDirection.x)) << kmh;
    }
}

// One computer driver in a race on the default track, driven through the
// game view with the test clock.
class DefaultTrackRace : public ::testing::Test {
protected:
    DefaultTrackRace() : track("velkorring", "VE", 1), race(new RaceSession) {
        carfx::Prepare();
        CurrentWorld = track.world;
        race->Reset();
        CurrentRace = race.get();
        ResetLocalSession();
        SetSessionTrack("velkorring", 1, 0, 0);
    }
    ~DefaultTrackRace() override {
        if (CurrentGameView) {
            GameView::RequestLeave();
            CurrentGameView->Frame();
        }
        race->FreePlayerObjects();
        CurrentRace = nullptr;
        CurrentWorld = nullptr;
        GameMode = 0;
    }
    // The driver's race plan in percent of the tank: at the start and for a
    // pit stop.
    void Start(int laps, uint8_t startFuel, uint8_t pitFuel) {
        ASSERT_TRUE(track.opened);
        race->laps = uint8_t(laps);
        PlayerDesc d{};
        std::strcpy(d.name, "robot");
        d.playerId = 1;
        d.kind = PLAYER_LOCAL_AI;
        d.racePlan[RACE_PLAN_START_FUEL] = startFuel;
        d.racePlan[RACE_PLAN_PIT_FUEL] = pitFuel;
        PlayerSlot* s = race->AddPlayer(d);
        ASSERT_NE(s, nullptr);
        std::strncpy(s->carInfo.carName, CarName(0), sizeof s->carInfo.carName - 1);
        GameMode = GAME_LIVE;
        view = GameView::Create(nullptr, GAME_VIEW_NORMAL, 0);
        ASSERT_NE(view, nullptr);
        car = race->players[0].car;
        ASSERT_NE(car, nullptr);
    }
    // Frames of 20 ms until done() or the frame limit; true when done.
    template <typename Done>
    bool Run(int frames, Done done) {
        for (int frame = 0; frame < frames && CurrentGameView; ++frame) {
            FrameTimeMs = ScaledFrameTimeMs = 20;
            ProgramTimeMs += 20;
            view->Frame();
            if (done()) return true;
        }
        return false;
    }
    // Runs until the driver drives (its knowledge loaded).
    AIDriver* Driving() {
        Run(2000, [&]() { return ai() && ai()->state == AI_DRIVING; });
        return ai();
    }
    AIDriver* ai() { return race->players[0].ai; }
    CarRaceState& st() { return race->players[0].race; }
    float DistanceToPit(int index) const {
        const StartPosition& p = CurrentWorld->pitPositions[index];
        return std::hypot((car->referencePosition.x - p.x) / 65536.0,
                          (car->referencePosition.y - p.y) / 65536.0);
    }

    trackfix::LoadedTrack track;
    carfx::InDataRoot root;  // the knowledge files are read from the data folder
    std::unique_ptr<RaceSession> race;
    GameView* view = nullptr;
    Car* car = nullptr;
};

// Too little fuel for three laps: the driver pits at the last split, drives
// the pit lane on its limiter under the limit, stops in the leader's box,
// takes its planned fuel, rejoins the racing line and finishes; then its
// in-lap ends at its own pit position.
TEST_F(DefaultTrackRace, ShortOfFuelItStopsRefuelsRejoinsAndFinishes) {
    Start(3, 3, 30);  // 1.35 of 45 litres: about two and a half laps
    ASSERT_NE(Driving(), nullptr);
    ASSERT_EQ(ai()->sideLineCount, 1);
    const float tankShare = car->tankCapacity * 0.3f;
    float fastestInLane = 0.0f, fuelAfterWork = 0.0f, boxDistance = 1e9f;
    bool limiter = false, rejoined = false;
    int decidedOnLap = -1;
    uint32_t workFlags = 0;
    // The tyres are worn when the car comes in; the crew's work fits new
    // ones, their tread and heat as new.
    ASSERT_GT(car->wheelCount, 0);
    const float newTread = car->wheels[0].segments[0].strips[0].depth;
    const float newHeat = car->wheels[0].segments[0].strips[0].treadHeat;
    bool worn = false, checked = false;
    const bool finished = Run(40000, [&]() {
        if (decidedOnLap < 0 && ai()->pitRequest == PIT_STOP) decidedOnLap = st().laps;
        if (!worn && st().pitLaneState != PIT_LANE_OUT) {
            worn = true;
            for (int i = 0; i < car->wheelCount; ++i) {
                std::memset(car->wheels[i].wearBytes, 3, sizeof car->wheels[i].wearBytes);
                for (TyreStrip& strip : car->wheels[i].segments[0].strips) strip.depth *= 0.5f;
            }
        }
        if (!checked && st().pitLaneState == PIT_LANE_DONE) {
            checked = true;
            for (int i = 0; i < car->wheelCount; ++i) {
                EXPECT_EQ(car->wheels[i].wearBytes[1], 7) << "wheel " << i;
                EXPECT_FLOAT_EQ(car->wheels[i].segments[0].strips[1].depth, newTread) << "wheel " << i;
                EXPECT_NEAR(car->wheels[i].segments[0].strips[1].treadHeat, newHeat, newHeat * 0.01f);
            }
        }
        if (st().pitLaneState != PIT_LANE_OUT &&
            CurrentWorld->FindSpeedLimitZone(car->referencePosition.x, car->referencePosition.y)) {
            fastestInLane = std::fmax(fastestInLane, car->speed);
            limiter = limiter || car->pitLimiter == 60;
        }
        if (st().pitLaneState == PIT_LANE_WORK) {
            boxDistance = std::fmin(boxDistance, DistanceToPit(0));
            workFlags = st().pitWorkFlags;
        }
        if (st().pitStops == 1 && fuelAfterWork == 0.0f) fuelAfterWork = car->fuel;
        if (st().pitStops == 1 && ai()->currentLine == 0 && st().pitLaneState == PIT_LANE_OUT)
            rejoined = true;
        return st().finished != 0;
    });
    ASSERT_TRUE(finished) << "laps " << st().laps << " fuel " << car->fuel << " state " << ai()->state;
    EXPECT_EQ(decidedOnLap, 1) << "the fuel lasts the first lap, not the second";
    EXPECT_TRUE(checked) << "the crew worked on the car";
    EXPECT_EQ(st().pitStops, 1);
    EXPECT_NEAR(fuelAfterWork, tankShare, 0.05f);
    // The plan's tyre change level of 0 changes all four tyres: the basic
    // stop, four tyre changes of 0.75 s, then the fuel at 2 litres a second.
    EXPECT_EQ(workFlags, 2u | (1u << 5) | (1u << 7) | (1u << 11) | (1u << 13) | PIT_WORK_REFUEL);
    const float refuelled = tankShare - car->tankCapacity * 0.03f;
    EXPECT_GT(float(st().lastPitStopTime), 25.0f + 300.0f + refuelled * 50.0f);
    EXPECT_LT(boxDistance, 2.5f);
    EXPECT_TRUE(limiter);
    EXPECT_LE(fastestInLane, 61.0f / 3.6f) << "never over the lane's limit";
    EXPECT_EQ(st().penalty, PENALTY_NONE);
    EXPECT_TRUE(rejoined);
    EXPECT_EQ(car->inputs[INPUT_PIT_LIMITER], 0) << "released out of the lane";
    EXPECT_EQ(car->pitLimiter, 0) << "switched off out of the lane";
    // After the flag: an in-lap into the pit lane and a stop at its own pit.
    ASSERT_TRUE(Run(30000, [&]() { return ai()->state == AI_STOPPED; }));
    EXPECT_EQ(ai()->pitRequest, PIT_TO_BOX);
    EXPECT_LT(DistanceToPit(race->players[0].desc.gridPosition), 1.5f);
}

// A stop-go penalty given during the first lap becomes servable at the line;
// the driver serves it from the next last split: ten seconds in its box,
// the penalty cleared, no fuel taken, and back onto the racing line.
TEST_F(DefaultTrackRace, AStopGoPenaltyIsServedInTheBox) {
    Start(3, 40, 30);
    ASSERT_NE(Driving(), nullptr);
    ASSERT_TRUE(Run(1000, [&]() { return car->speed > 20.0f; }));
    const uint8_t penalty[4] = {66, 1, PENALTY_STOP_GO, PENALTY_REASON_ADMIN};
    SendGameMessage(penalty, 4);
    ASSERT_TRUE(Run(100, [&]() { return st().penalty == PENALTY_STOP_GO; }));
    // Unservable during the lap: the driver does not go in for it.
    int requestBeforeLine = PIT_NONE;
    ASSERT_TRUE(Run(20000, [&]() {
        if (st().laps == 0 && ai()->pitRequest != PIT_NONE) requestBeforeLine = ai()->pitRequest;
        return st().laps >= 1;
    }));
    EXPECT_EQ(requestBeforeLine, PIT_NONE);
    EXPECT_TRUE(Run(5, [&]() { return st().penalty == PENALTY_STOP_GO_NOW; }));
    const float fuelBefore = car->fuel;
    ASSERT_TRUE(Run(20000, [&]() { return st().pitStops == 1; }));
    EXPECT_EQ(st().penalty, PENALTY_NONE);
    EXPECT_GE(st().lastPitStopTime, 1000u);
    EXPECT_LT(st().lastPitStopTime, 1300u);
    EXPECT_LT(car->fuel, fuelBefore);
    // Back on the racing line, the race goes on.
    EXPECT_TRUE(Run(3000, [&]() { return ai()->currentLine == 0; }));
    EXPECT_EQ(ai()->state, AI_DRIVING);
    EXPECT_EQ(ai()->pitRequest, PIT_NONE);
}

// A drive-through to serve: the driver takes the pit lane at the next last
// split and drives it through under the limit without stopping; leaving the
// lane clears the penalty.
TEST_F(DefaultTrackRace, ADriveThroughIsDrivenThroughThePitLane) {
    Start(3, 40, 30);
    ASSERT_NE(Driving(), nullptr);
    const uint8_t penalty[4] = {66, 1, PENALTY_DRIVE_THROUGH_NOW, PENALTY_REASON_ADMIN};
    SendGameMessage(penalty, 4);
    bool inLane = false, stoodInLane = false;
    const bool cleared = Run(20000, [&]() {
        if (st().pitLaneState != PIT_LANE_OUT) {
            inLane = true;
            stoodInLane = stoodInLane || car->speed < 1.0f;
        }
        return inLane && st().penalty == PENALTY_NONE;
    });
    ASSERT_TRUE(cleared) << "penalty " << int(st().penalty) << " request " << int(ai()->pitRequest);
    EXPECT_FALSE(stoodInLane);
    EXPECT_EQ(st().pitStops, 0);
    EXPECT_EQ(ai()->pitBoxStage, 0);
    EXPECT_TRUE(Run(3000, [&]() { return ai()->currentLine == 0; }));
    EXPECT_EQ(ai()->pitRequest, PIT_NONE);
}

// The decision at the last split, case by case, for a driver on the road.
TEST_F(DefaultTrackRace, PitDecisionAtTheLastSplit) {
    Start(5, 40, 30);
    ASSERT_NE(Driving(), nullptr);
    const int last = CurrentWorld->GetCheckpointCount();
    ASSERT_GE(last, 2);
    const TrackPath* path = PathWorldRoutePath();
    CarLocator(car)->node = path->timingNodes[last - 2];
    const float perLap = ai()->mainLine.fuelPerLap;
    ASSERT_GT(perLap, 0.0f);
    struct Case {
        const char* what;
        uint8_t penalty;
        uint16_t laps, pitStops;
        float fuelLaps;  // fuel in laps of the line's use
        int32_t countedLaps;
        float usedPerLap;  // the car's own use, in laps of the line's
        uint32_t sessionFlags;
        int checkpoint;
        uint8_t request;
    } cases[] = {
        {"plenty of fuel", 0, 1, 0, 10.0f, 0, 0.0f, 0, last, PIT_NONE},
        {"fuel short", 0, 1, 0, 1.2f, 0, 0.0f, 0, last, PIT_STOP},
        {"fuel short at another split", 0, 1, 0, 1.2f, 0, 0.0f, 0, last - 1, PIT_NONE},
        {"the car uses more than its line", 0, 1, 0, 3.0f, 2, 2.5f, 0, last, PIT_STOP},
        {"no counted laps, some fuel used", 0, 1, 0, 3.0f, 0, 5.0f, 0, last, PIT_NONE},
        {"fuel short on the last lap", 0, 4, 0, 0.5f, 0, 0.0f, 0, last, PIT_NONE},
        {"drive-through now, last lap", PENALTY_DRIVE_THROUGH_NOW, 4, 0, 10.0f, 0, 0.0f, 0, last,
         PIT_DRIVE_THROUGH},
        {"drive-through not yet servable", PENALTY_DRIVE_THROUGH, 1, 0, 10.0f, 0, 0.0f, 0, last, PIT_NONE},
        {"stop-go now", PENALTY_STOP_GO_NOW, 1, 0, 10.0f, 0, 0.0f, 0, last, PIT_STOP_GO},
        {"stop-go now, last lap", PENALTY_STOP_GO_NOW, 4, 0, 10.0f, 0, 0.0f, 0, last, PIT_NONE},
        {"stop-go over fuel", PENALTY_STOP_GO_NOW, 1, 0, 1.2f, 0, 0.0f, 0, last, PIT_STOP_GO},
        {"required stop, three laps left", 0, 2, 0, 10.0f, 0, 0.0f, SESSION_PIT_STOP_REQUIRED, last,
         PIT_STOP},
        {"required stop, four laps left", 0, 1, 0, 10.0f, 0, 0.0f, SESSION_PIT_STOP_REQUIRED, last, PIT_NONE},
        {"required stop already made", 0, 2, 1, 10.0f, 0, 0.0f, SESSION_PIT_STOP_REQUIRED, last, PIT_NONE},
    };
    for (const Case& c : cases) {
        ai()->pitRequest = PIT_NONE;
        ai()->runStartLap = 0;
        st().penalty = c.penalty;
        st().laps = c.laps;
        st().pitStops = c.pitStops;
        car->fuel = c.fuelLaps * perLap;
        car->countedLaps = c.countedLaps;
        car->fuelUsedTotal = c.usedPerLap * perLap * float(c.countedLaps > 0 ? c.countedLaps : 1);
        Session.sessionFlags = c.sessionFlags;
        ai()->DecidePitStop(c.checkpoint);
        EXPECT_EQ(ai()->pitRequest, c.request) << c.what;
        if (c.request == PIT_STOP) { EXPECT_EQ(ai()->runStartLap, c.laps + 1) << c.what; }
    }
    Session.sessionFlags = 0;
    st().penalty = PENALTY_NONE;
    st().laps = 1;
    car->fuel = 10.0f * perLap;
    car->countedLaps = 0;
    // A pending request stays; a worn-through tyre asks for a stop.
    ai()->pitRequest = PIT_DRIVE_THROUGH;
    car->wheels[0].destroyed = 1;
    ai()->DecidePitStop(last);
    EXPECT_EQ(ai()->pitRequest, PIT_DRIVE_THROUGH);
    ai()->pitRequest = PIT_NONE;
    ai()->DecidePitStop(last);
    EXPECT_EQ(ai()->pitRequest, PIT_STOP);
    car->wheels[0].destroyed = 0;
    // Without side lines there is no pit lane to take.
    ai()->pitRequest = PIT_NONE;
    car->fuel = 0.5f * perLap;
    const uint8_t lines = ai()->sideLineCount;
    ai()->sideLineCount = 0;
    ai()->DecidePitStop(last);
    EXPECT_EQ(ai()->pitRequest, PIT_NONE);
    ai()->sideLineCount = lines;
    // On the in-lap: the own pit position, facing the way a car placed
    // there faces; none when the player's pit position is not there.
    ai()->SetState(AI_IN_LAP);
    race->players[0].desc.gridPosition = 2;
    ai()->DecidePitStop(last);
    EXPECT_EQ(ai()->pitRequest, PIT_TO_BOX);
    const StartPosition& own = CurrentWorld->pitPositions[2];
    EXPECT_EQ(ai()->pitPosition[0], own.x);
    EXPECT_EQ(ai()->pitPosition[1], own.y);
    EXPECT_NEAR(ai()->pitDirection.x, -std::sin(own.heading), 1e-6f);
    EXPECT_NEAR(ai()->pitDirection.y, std::cos(own.heading), 1e-6f);
    ai()->pitRequest = PIT_NONE;
    race->players[0].desc.gridPosition = 47;
    ASSERT_FALSE(CurrentWorld->pitPositions[47].valid);
    ai()->DecidePitStop(last);
    EXPECT_EQ(ai()->pitRequest, PIT_NONE);
}

// The race plan of a computer driver: the start fuel for the race from its
// line's fuel use, sent once (a plan that did not change is not sent
// again), with the fuel line shown.
TEST_F(DefaultTrackRace, TheRacePlanIsSentWhenItChanges) {
    Start(5, 40, 30);
    ASSERT_NE(Driving(), nullptr);
    ClearShownMessages();
    ClearOutgoingBundle();
    ai()->SendRacePlan(0, false);
    ASSERT_EQ(BundleMessageCount(), 1);
    int length = 0;
    const uint8_t* m = BundleMessage(0, &length);
    ASSERT_EQ(length, 8);
    EXPECT_EQ(m[0], 56);
    EXPECT_EQ(m[1], 1);
    // Five laps of about 0.53 litres (1.2 % of a 45 litre tank): one stint
    // of six laps' worth with 5 % to spare.
    EXPECT_EQ(std::vector<uint8_t>(m + 4, m + 8), (std::vector<uint8_t>{8, 8, 30, 1}));
    EXPECT_NE(std::strstr(LastShownMessage(), "total 8% (1 stint)"), nullptr) << LastShownMessage();
    std::memcpy(race->players[0].desc.racePlan, m + 4, 4);
    ClearOutgoingBundle();
    ai()->SendRacePlan(0, false);
    EXPECT_EQ(BundleMessageCount(), 0);
}

// The fuel a lap takes in the knowledge file is the fuel the car burns when
// it drives the lap: the driver's fuel plans start with what it needs.
TEST_F(DefaultTrackRace, TheKnowledgeFuelPerLapIsWhatADrivenLapBurns) {
    Start(4, 60, 0);
    ASSERT_NE(Driving(), nullptr);
    const float planned = ai()->mainLine.fuelPerLap;
    ASSERT_GT(planned, 0.0f);
    // A whole lap after the first line: the start's few metres do not count.
    ASSERT_TRUE(Run(20000, [&]() { return car->countedLaps >= 1; }));
    const float driven = car->fuelUsedTotal / float(car->countedLaps);
    EXPECT_NEAR(planned, driven, 0.15f * driven) << "planned " << planned << " l, driven " << driven << " l";
}

// Outside a race the car starts at its pit position: the driver waits out
// its start delay, drives off down the pit lane's side line from the record
// beside it, and takes the racing line at the lane's end.
TEST_F(DefaultTrackRace, OutsideARaceItDrivesOutOfThePit) {
    Start(0, 40, 30);
    ASSERT_TRUE(Run(100, [&]() { return ai() != nullptr; }));
    EXPECT_EQ(ai()->state, AI_PIT_START);
    EXPECT_LT(DistanceToPit(race->players[0].desc.gridPosition), 1.0f);
    ASSERT_TRUE(Run(3000, [&]() { return ai()->state == AI_DRIVING; }));
    ASSERT_EQ(ai()->currentLine, 1);
    EXPECT_GT(ai()->sideLineRecord, 10) << "not from the start of the side line";
    bool limiter = false;
    ASSERT_TRUE(Run(5000, [&]() {
        limiter = limiter || car->pitLimiter != 0;
        return ai()->currentLine == 0;
    }));
    EXPECT_TRUE(limiter);
    EXPECT_EQ(st().pitLaneState, PIT_LANE_OUT);
    EXPECT_EQ(st().penalty, PENALTY_NONE);
    // On the racing line, at speed.
    EXPECT_TRUE(Run(1000, [&]() { return car->speed > 25.0f; }));
    EXPECT_EQ(ai()->state, AI_DRIVING);
}

// A car that runs dry pulls over: it leaves the racing line for the road
// side away from it and stops there, its engine off.
TEST_F(DefaultTrackRace, OutOfFuelItPullsOverBesideTheRoad) {
    Start(1, 1, 0);  // under half a litre: most of a lap
    ASSERT_NE(Driving(), nullptr);
    ASSERT_TRUE(Run(20000, [&]() { return ai()->state == AI_PULL_OVER; }));
    EXPECT_LT(car->fuel, 0.01f);
    ASSERT_TRUE(Run(3000, [&]() { return ai()->state == AI_STOPPED; }));
    Run(300, []() { return false; });
    const int32_t node = ai()->locator.node;
    ASSERT_GE(node, 0);
    const LineNode& line = ai()->mainLine.nodes[node];
    const float across = float(int64_t(car->referencePosition.x - line.point.x) * line.direction.y -
                               int64_t(car->referencePosition.y - line.point.y) * line.direction.x) /
                         65536.0f;
    const PathNode& p = PathWorldRoutePath()->mainNodes[node];
    EXPECT_GT(std::fabs(across), 3.0f) << "off the racing line";
    // Inside the path's limits, the car's half width to spare.
    const float fromCentre = line.offset + across;
    EXPECT_LT(fromCentre, p.rightLimit - car->halfWidth);
    EXPECT_GT(fromCentre, p.leftLimit + car->halfWidth);
    EXPECT_LT(car->speed, 0.1f);
    EXPECT_FALSE(car->engine.running);
}

// A slot that stops being a local computer driver's (its player now drives
// from elsewhere) frees its driver at the next step.
TEST_F(DefaultTrackRace, ASlotThatLeavesTheComputerFreesItsDriver) {
    Start(3, 40, 30);
    ASSERT_NE(Driving(), nullptr);
    race->players[0].desc.kind = PLAYER_REMOTE_AI;
    Run(1, []() { return false; });
    EXPECT_EQ(race->players[0].ai, nullptr);
}

}  // namespace
