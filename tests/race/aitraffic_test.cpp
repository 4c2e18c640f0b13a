// The computer drivers among other cars: the lane test along the path's
// limits, the corridor, passes and holds of the traffic scan, the obstacle
// braking, the traction-limited throttle, and whole races through the game
// view in which the drivers pass and start together without touching.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/services.h"
#include "car/car.h"
#include "car/car_fixture.h"
#include "car/carcatalogue.h"
#include "car/impacts.h"
#include "net/flow.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "race/aidriver.h"
#include "race/aitraffic.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "shell/mainloop.h"
#include "support/session_helpers.h"
#include "traffic_cars.h"
#include "world/path.h"
#include "world/track_fixture.h"

namespace {

using trafficfix::CarAt;

// ---- A straight road of the test's own ----------------------------------------

constexpr int32_t kNodes = 200;
constexpr float kSpacing = trafficfix::kNodeSpacing;  // m between nodes, along +y
constexpr float kLineOffset = 0.5f;                   // the racing line runs right of the centre

// An open straight path along +y whose band is wider on the right (-5 .. +7),
// narrowed to -2.5 .. +2.5 over nodes 60..69, and the racing line on it.
struct StraightRoad {
    TrackPath path;
    CarKnowledge line{};

    StraightRoad() {
        path.mainCount = kNodes;
        path.mainNodes = new PathNode[kNodes];
        for (int32_t i = 0; i < kNodes; ++i) {
            PathNode& n = path.mainNodes[i];
            n.x = 0;
            n.y = int32_t(i * kSpacing * 65536.0f);
            n.direction = Vec3f{0.0f, 1.0f, 0.0f};
            const bool narrow = i >= 60 && i < 70;
            n.leftLimit = narrow ? -2.5f : -5.0f;
            n.rightLimit = narrow ? 2.5f : 7.0f;
            n.leftEdge = n.leftLimit + 1.0f;
            n.rightEdge = n.rightLimit - 1.0f;
        }
        line.nodeCount = kNodes;
        line.nodes = static_cast<LineNode*>(std::calloc(kNodes, sizeof(LineNode)));
        for (int32_t i = 0; i < kNodes; ++i) {
            line.nodes[i].offset = kLineOffset;
            line.nodes[i].direction = Vec3f{0.0f, 1.0f, 0.0f};
        }
    }
    ~StraightRoad() { line.Clear(); }
};

// A driver on the road: its line is the road's (borrowed, handed back
// before it goes), driving at an offset.
struct RoadDriver {
    StraightRoad& road;
    AIDriver ai{2};
    explicit RoadDriver(StraightRoad& r, int32_t node, float offset) : road(r) {
        ai.mainLine = r.line;
        ai.locator.node = node;
        ai.state = AI_DRIVING;
        ai.offset = ai.offsetTarget = offset;
        ai.traffic.speedCap = AI_FREE_SPEED_CAP;
    }
    ~RoadDriver() { std::memset(static_cast<void*>(&ai.mainLine), 0, sizeof ai.mainLine); }
    // One scan with the own car in slot 0 and the others after it.
    void Scan(const TrafficCar& own, std::vector<TrafficCar> others) {
        std::vector<TrafficCar> cars{own};
        cars[0].own = 1;
        cars.insert(cars.end(), others.begin(), others.end());
        ai.traffic.held = ai.traffic.laneBlocked = 0;
        ai.traffic.speedCap = AI_FREE_SPEED_CAP;
        TrafficScan(&ai, &road.path, cars[0], cars.data(), int32_t(cars.size()));
    }
};

TEST(AITraffic, LaneTestFollowsTheLimitsAlongTheHorizon) {
    StraightRoad road;
    // The car's centre must stay 0.9 m + its half width (0.9) inside the
    // limits: -3.2 < offset + 0.5 < 5.2 on the wide road.
    struct Case {
        int32_t start;
        float offset, speed, horizon;
        int expected;
        const char* what;
    } cases[] = {
        {10, 4.6f, 20.0f, 2.0f, LANE_CLEAR, "just inside the right limit"},
        {10, 4.75f, 20.0f, 2.0f, LANE_BLOCKED, "just beyond the right limit"},
        {10, -3.65f, 20.0f, 2.0f, LANE_CLEAR, "just inside the nearer left limit"},
        {10, -3.75f, 20.0f, 2.0f, LANE_BLOCKED, "just beyond the left limit"},
        {50, 2.5f, 20.0f, 2.0f, LANE_CLEAR, "the narrowing lies beyond 2 s at 20 m/s (40 m)"},
        {50, 2.5f, 20.0f, 3.0f, LANE_BLOCKED, "within 3 s (60 m) it is reached"},
        {50, 2.5f, 0.0f, 2.0f, LANE_CLEAR, "a standing car looks a few metres ahead"},
        {195, 2.5f, 40.0f, 12.0f, LANE_CLEAR, "the open path ends within the horizon"},
        {-1, 0.0f, 20.0f, 2.0f, LANE_BLOCKED, "no node to start from"},
        {kNodes, 0.0f, 20.0f, 2.0f, LANE_BLOCKED, "a node beyond the path"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LaneClearAhead(&road.path, road.line, c.start, c.offset, 0.9f, c.speed, c.horizon),
                  c.expected)
            << c.what;
    }
    // A speed-limit zone (a pit lane inside the limits) left of -2 m over
    // nodes 55..64 blocks a lane through it, not one beside it.
    auto pitZone = [](const FixVec& p) {
        const float x = p.x / 65536.0f, y = p.y / 65536.0f;
        return x < -2.0f && y >= 55 * kSpacing && y < 65 * kSpacing;
    };
    EXPECT_EQ(LaneClearAhead(&road.path, road.line, 50, -3.0f, 0.9f, 20.0f, 2.0f, pitZone), LANE_BLOCKED);
    EXPECT_EQ(LaneClearAhead(&road.path, road.line, 50, -2.0f, 0.9f, 20.0f, 2.0f, pitZone), LANE_CLEAR);
    EXPECT_EQ(LaneClearAhead(&road.path, road.line, 50, -3.0f, 0.9f, 20.0f, 2.0f), LANE_CLEAR);
    // A closed lap that is clear everywhere ends the walk after one lap.
    road.path.flags |= PATH_CLOSED_LAP;
    EXPECT_EQ(LaneClearAhead(&road.path, road.line, 100, 0.0f, 0.9f, 0.001f, 1e30f), LANE_CLEAR);
    // A line that does not belong to the path is no lane.
    road.line.nodeCount = kNodes - 1;
    EXPECT_EQ(LaneClearAhead(&road.path, road.line, 10, 0.0f, 0.9f, 20.0f, 2.0f), LANE_BLOCKED);
    road.line.nodeCount = kNodes;
}

TEST(AITraffic, CarAlongsideBoundsTheCorridorWhenTheLaneIsBlocked) {
    StraightRoad road;
    {
        // Held beyond the left limit (offset -3.9, the centre at -3.4): the
        // lane is blocked. A car alongside to the right at lateral 1.0
        // bounds the corridor at 1.0 - 0.5 - 1.4 x (0.9 + 0.9) = -2.02.
        RoadDriver d(road, 50, -3.9f);
        d.Scan(CarAt(50, 0.0f, -3.4f, 20.0f), {CarAt(50, 0.0f, 1.0f, 20.0f)});
        EXPECT_EQ(d.ai.traffic.laneBlocked, 1u);
        EXPECT_EQ(d.ai.traffic.held, 1u);
        EXPECT_NEAR(d.ai.offsetTarget, -2.02f, 1e-4f);
        EXPECT_EQ(d.ai.traffic.speedCap, 0.0f) << "squeezed: it backs off hard";
        EXPECT_NEAR(d.ai.offset, -3.9f + 0.08f, 1e-5f);
    }
    {
        // Without a car the blocked lane sends the driver back to the line
        // at 0.08 m per step.
        RoadDriver d(road, 50, -3.9f);
        d.Scan(CarAt(50, 0.0f, -3.4f, 20.0f), {});
        EXPECT_EQ(d.ai.traffic.laneBlocked, 1u);
        EXPECT_EQ(d.ai.traffic.held, 0u);
        EXPECT_EQ(d.ai.offsetTarget, 0.0f);
        EXPECT_EQ(d.ai.traffic.speedCap, AI_FREE_SPEED_CAP);
        // Three steps at the fast rate while the lane stays blocked; once the
        // centre is back inside the limit the slow rate takes over.
        const float expected[] = {-3.82f, -3.74f, -3.66f, -3.65f};
        for (int step = 0; step < 4; ++step) {
            if (step > 0) d.Scan(CarAt(50, 0.0f, d.ai.offset + kLineOffset, 20.0f), {});
            EXPECT_NEAR(d.ai.offset, expected[step], 1e-5f) << "step " << step;
        }
        EXPECT_EQ(d.ai.traffic.laneBlocked, 0u);
    }
    {
        // On a clear lane a car overlapping on the left pushes the target
        // right of it (L2 = -1.5 - 0.5 + 2.52 = 0.52) at the fast rate; one
        // wholly ahead changes nothing.
        RoadDriver d(road, 50, 0.0f);
        d.Scan(CarAt(50, 0.0f, 0.5f, 20.0f), {CarAt(50, -3.0f, -1.5f, 20.0f), CarAt(51, 4.9f, 1.0f, 20.0f)});
        EXPECT_EQ(d.ai.traffic.laneBlocked, 0u);
        EXPECT_NEAR(d.ai.offsetTarget, 0.52f, 1e-4f);
        EXPECT_NEAR(d.ai.offset, 0.08f, 1e-6f);
    }
}

TEST(AITraffic, PassesHoldsAndFollowing) {
    StraightRoad road;
    {
        // Faster, 8 m behind, a little right of the other car: the pass goes
        // right of it, (0 - 0.5) + 2.52 = 2.02 from the line.
        RoadDriver d(road, 40, 0.0f);
        d.Scan(CarAt(40, 0.0f, 0.3f, 30.0f), {CarAt(41, 3.0f, 0.0f, 20.0f)});
        const AICarRecord& rec = d.ai.traffic.cars[1];
        EXPECT_EQ(rec.passing, 1u);
        EXPECT_NEAR(rec.passingOffset, 2.02f, 1e-4f);
        EXPECT_EQ(rec.recheckSteps, 0);
        EXPECT_NEAR(d.ai.offsetTarget, 2.02f, 1e-4f);
        EXPECT_NEAR(d.ai.offset, 0.08f, 1e-6f);
        EXPECT_EQ(d.ai.traffic.held, 0u);
        EXPECT_FLOAT_EQ(d.ai.traffic.speedCap, 20.0f) << "no faster than the car until beside it";
    }
    {
        // Already beside it, in another lane: no cap.
        RoadDriver d(road, 40, 0.0f);
        d.Scan(CarAt(40, 0.0f, 3.0f, 30.0f), {CarAt(41, 3.0f, 0.0f, 20.0f)});
        EXPECT_EQ(d.ai.traffic.cars[1].recheckSteps, 10);
        EXPECT_EQ(d.ai.traffic.speedCap, AI_FREE_SPEED_CAP);
    }
    {
        // Where the road narrows neither side is clear: it follows at the
        // other car's speed less 3 m/s.
        RoadDriver d(road, 55, 0.0f);
        d.Scan(CarAt(55, 0.0f, 0.5f, 30.0f), {CarAt(56, 3.0f, 0.5f, 20.0f)});
        EXPECT_EQ(d.ai.traffic.cars[1].passing, 0u);
        EXPECT_EQ(d.ai.traffic.held, 1u);
        EXPECT_FLOAT_EQ(d.ai.traffic.speedCap, 17.0f);
    }
    {
        // Not faster and within 10 m: the cap does not outlast the scan
        // unless the driver is held.
        RoadDriver d(road, 40, 0.0f);
        d.Scan(CarAt(40, 0.0f, 0.5f, 20.0f), {CarAt(41, 3.0f, 0.5f, 20.0f)});
        EXPECT_EQ(d.ai.traffic.cars[1].passing, 0u);
        EXPECT_EQ(d.ai.traffic.cars[1].recheckSteps, 0);
        EXPECT_EQ(d.ai.traffic.speedCap, AI_FREE_SPEED_CAP);
    }
    {
        // 30 m behind a car that pulls away (2 m/s slower but accelerating
        // at 1 g): the gap does not close, so no pass is planned.
        RoadDriver d(road, 20, 0.0f);
        TrafficCar other = CarAt(26, 0.0f, 0.5f, 28.0f);
        other.longitudinalG = 1.0f;
        d.Scan(CarAt(20, 0.0f, 0.5f, 30.0f), {other});
        EXPECT_EQ(d.ai.traffic.cars[1].passing, 0u);
        EXPECT_EQ(d.ai.traffic.cars[1].recheckSteps, 10);
        EXPECT_EQ(d.ai.traffic.held, 0u);
    }
    {
        // Cars behind, 20 nodes ahead or 100 m away are let go for 100 steps.
        RoadDriver d(road, 100, 0.0f);
        d.Scan(CarAt(100, 0.0f, 0.5f, 30.0f),
               {CarAt(95, 0.0f, 0.5f, 20.0f), CarAt(120, 0.0f, 0.5f, 20.0f), CarAt(121, 0.0f, 0.5f, 20.0f)});
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(d.ai.traffic.cars[i].passing, 0u) << i;
            EXPECT_EQ(d.ai.traffic.cars[i].recheckSteps, 100) << i;
        }
    }
}

TEST(AITraffic, PlannedPassesOnOppositeSidesHoldTheDriver) {
    StraightRoad road;
    struct Case {
        float first, second;
        bool held;
        float target, cap;
    } cases[] = {
        // Opposite sides: held behind the slower of the two (18 m/s) less
        // 3 m/s, and back toward the line.
        {2.5f, -2.5f, true, 0.0f, 15.0f},
        {2.5f, 3.0f, false, 3.0f, AI_FREE_SPEED_CAP},  // the same side: the one farther out
        {-3.0f, -2.5f, false, -3.0f, AI_FREE_SPEED_CAP},
    };
    for (const Case& c : cases) {
        RoadDriver d(road, 40, 0.0f);
        for (int i : {1, 2}) {
            d.ai.traffic.cars[i].passing = 1;
            d.ai.traffic.cars[i].recheckSteps = 50;  // not looked at again in this step
        }
        d.ai.traffic.cars[1].passingOffset = c.first;
        d.ai.traffic.cars[2].passingOffset = c.second;
        d.Scan(CarAt(40, 0.0f, 0.5f, 30.0f), {CarAt(45, 0.0f, 0.5f, 20.0f), CarAt(46, 0.0f, 0.5f, 18.0f)});
        EXPECT_EQ(d.ai.traffic.held != 0, c.held) << c.first << " " << c.second;
        EXPECT_FLOAT_EQ(d.ai.offsetTarget, c.target) << c.first << " " << c.second;
        EXPECT_FLOAT_EQ(d.ai.traffic.speedCap, c.cap) << c.first << " " << c.second;
    }
}

TEST(AITraffic, PassesOfCarsThatLeftAreForgotten) {
    // Passes planned for slot 2 (now empty) and slot 9 (beyond the race's
    // cars) on opposite sides would hold the driver; they are dropped.
    StraightRoad road;
    RoadDriver d(road, 40, 0.0f);
    for (int i : {2, 9}) {
        d.ai.traffic.cars[i].passing = 1;
        d.ai.traffic.cars[i].recheckSteps = 50;
    }
    d.ai.traffic.cars[2].passingOffset = 2.5f;
    d.ai.traffic.cars[9].passingOffset = -2.5f;
    TrafficCar gone{};
    d.Scan(CarAt(40, 0.0f, 0.5f, 30.0f), {CarAt(45, 0.0f, 0.5f, 30.0f), gone});
    EXPECT_EQ(d.ai.traffic.held, 0u);
    EXPECT_EQ(d.ai.traffic.cars[2].passing, 0u);
    EXPECT_EQ(d.ai.traffic.cars[9].passing, 0u);
    EXPECT_EQ(d.ai.traffic.speedCap, AI_FREE_SPEED_CAP);
}

TEST(AITraffic, PassIntoABlockedLaneIsGivenUp) {
    // Out at -3.9 the lane ahead leaves the path: the pass is dropped and
    // the driver follows the car it meant to pass.
    StraightRoad road;
    RoadDriver d(road, 40, -3.9f);
    d.ai.traffic.cars[1].passing = 1;
    d.ai.traffic.cars[1].passingOffset = -3.9f;
    d.ai.traffic.cars[1].recheckSteps = 50;
    d.Scan(CarAt(40, 0.0f, -3.4f, 30.0f), {CarAt(45, 0.0f, 0.5f, 20.0f)});
    EXPECT_EQ(d.ai.traffic.laneBlocked, 1u);
    EXPECT_EQ(d.ai.traffic.held, 1u);
    EXPECT_EQ(d.ai.traffic.cars[1].passing, 0u);
    EXPECT_FLOAT_EQ(d.ai.traffic.speedCap, 17.0f);
    EXPECT_EQ(d.ai.offsetTarget, 0.0f);
}

TEST(AITraffic, ObstacleLevels) {
    // Own car at node 50 driving at 10 m/s along +y.
    const TrafficCar own = CarAt(50, 0.0f, 0.0f, 10.0f);
    ContactPoint narrow[2]{}, wide[3]{};
    narrow[0].local = Vec3f{-0.9f, 2.0f, 0.0f};
    narrow[1].local = Vec3f{0.9f, -2.0f, 0.0f};
    wide[0] = narrow[0];
    wide[1] = narrow[1];
    wide[2].local = Vec3f{-1.8f, 0.0f, 0.0f};  // something sticking out toward the own path
    auto standing = [](int32_t node, float along, float lateral, const ContactPoint* points, int count) {
        TrafficCar c = CarAt(node, along, lateral, 0.0f);
        c.radius = 2.5f;
        c.points = points;
        c.pointCount = count;
        return c;
    };
    TrafficCar reversing = CarAt(50, 0.0f, 0.0f, 2.0f);
    reversing.gear = 0;
    reversing.velocity = Vec3f{0.0f, -2.0f, 0.0f};
    struct Case {
        const char* what;
        TrafficCar own, other;
        int steps, level;
    } cases[] = {
        {"0.9 m ahead in the cone", own, CarAt(50, 0.9f, 0.0f, 10.0f), 100, 50},
        {"behind", own, CarAt(49, 0.0f, 0.0f, 0.0f), 20, 0},
        {"outside the 45 degree cone", own, CarAt(51, 0.0f, 6.0f, 0.0f), 20, 0},
        {"20 nodes away", own, CarAt(70, 0.0f, 0.0f, 0.0f), 50, 0},
        {"standing beside the own path", own, standing(52, 2.0f, 2.5f, narrow, 2), 20, 0},
        // 12 m ahead and 2.5 m across: the gap is 12.26 - 2.3 - 2.5 = 7.46 m;
        // 9.79 m/s toward it need 12.85 m/s², 131 hundredths of g.
        {"standing, reaching into the own path", own, standing(52, 2.0f, 2.5f, wide, 3), 10, 131},
        // 10 m ahead at the same speed: outside the time gap and not closing.
        {"ahead at the same speed", own, CarAt(52, 0.0f, 0.0f, 10.0f), 50, 0},
        // Gap 6 - 4.6 = 1.4 m against half of 10 m/s: (1 - 0.28) x 200 = 144,
        // whatever the other car's speed.
        {"within half a second of the own speed", own, CarAt(51, 1.0f, 0.0f, 10.0f), 10, 144},
        // 20 m to a standing car, gap 15.4 m: 100 / 15.4 m/s² is 66 hundredths.
        {"closing fast on a standing car", own, CarAt(54, 0.0f, 0.0f, 0.0f), 10, 66},
        {"closing gently", own, CarAt(54, 0.0f, 0.0f, 8.0f), 20, 0},
        // Backwards at 2 m/s, 0.4 m gap: (1 - 0.4) x 200.
        {"reversing toward a car behind", reversing, CarAt(49, 0.0f, 0.0f, 0.0f), 10, 120},
    };
    for (const Case& c : cases) {
        uint8_t level = 0;
        EXPECT_EQ(ObstacleBrakeLevel(c.own, c.other, kNodes, &level), c.steps) << c.what;
        EXPECT_EQ(level, c.level) << c.what;
    }
    // Both standing, closer than their half widths: hold still.
    uint8_t level = 0;
    TrafficCar still = CarAt(50, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(ObstacleBrakeLevel(still, CarAt(50, 5.5f, 0.3f, 0.0f), kNodes, &level), 50);
    EXPECT_EQ(level, 50);
}

TEST(AITraffic, TheBoundariesOfThePassingViewAndOfTheObstacleApproach) {
    // A slower car 10 nodes (50 m) ahead and far out to the side: looked at
    // (side by side in another lane, again in 10 steps) up to 100 m away,
    // let go for 100 steps from there.
    StraightRoad road;
    struct View {
        float distance;
        int recheck;
    } views[] = {{99.9f, 10}, {100.1f, 100}};
    for (const View& v : views) {
        RoadDriver d(road, 40, 0.0f);
        const float lateral = std::sqrt(v.distance * v.distance - 50.0f * 50.0f);
        d.Scan(CarAt(40, 0.0f, 0.0f, 30.0f), {CarAt(50, 0.0f, lateral, 20.0f)});
        EXPECT_EQ(d.ai.traffic.cars[1].recheckSteps, v.recheck) << v.distance;
    }
    // A car 6 m ahead (gap 1.4 m): moving towards it at 0.01 m/s or more
    // counts as approaching, and the own speed (10 m/s, mostly sideways)
    // sets the time gap.
    struct Approach {
        float toward;
        int steps, level;
    } approaches[] = {{0.0101f, 10, 144}, {0.0099f, 20, 0}};
    for (const Approach& a : approaches) {
        TrafficCar own = CarAt(50, 0.0f, 0.0f, 10.0f);
        own.velocity = Vec3f{10.0f, a.toward, 0.0f};
        uint8_t level = 0;
        EXPECT_EQ(ObstacleBrakeLevel(own, CarAt(51, 1.0f, 0.0f, 10.0f), kNodes, &level), a.steps) << a.toward;
        EXPECT_EQ(level, a.level) << a.toward;
    }
}

TEST(AITraffic, ObstacleBrakingTakesTheStrongestAndRechecks) {
    StraightRoad road;
    RoadDriver d(road, 50, 0.0f);
    d.ai.state = AI_IN_LAP;
    // The brakes give 20 m/s² at full travel.
    d.ai.mainLine.brakingDeceleration = 20.0f;
    KnowledgeCar kc{};
    d.ai.mainLine.car = &kc;
    std::vector<TrafficCar> cars{CarAt(50, 0.0f, 0.0f, 10.0f), CarAt(51, 1.0f, 0.0f, 12.0f),
                                 CarAt(53, 0.0f, 0.0f, 10.0f)};
    cars[0].own = 1;
    d.ai.throttleTarget = 0.6f;
    d.ai.brakeTarget = 0.0f;
    BrakeForObstaclesAmong(&d.ai, kNodes, cars[0], cars.data(), 3);
    // The near car wants 144, the one behind it nothing: the near one counts.
    EXPECT_EQ(d.ai.traffic.obstacleBrakeLevel, 144);
    EXPECT_EQ(d.ai.traffic.obstacleRecheckSteps, 10);
    EXPECT_EQ(d.ai.throttleTarget, 0.0f);
    EXPECT_NEAR(d.ai.brakeTarget, 144 * 0.0981f / 20.0f, 1e-5f);
    // Until the recheck the level holds and a stronger brake is kept.
    d.ai.brakeTarget = 0.9f;
    BrakeForObstaclesAmong(&d.ai, kNodes, cars[0], cars.data(), 3);
    EXPECT_EQ(d.ai.traffic.obstacleRecheckSteps, 9);
    EXPECT_FLOAT_EQ(d.ai.brakeTarget, 0.9f);
    // Braking fully at the recheck: nothing is looked at in that step.
    d.ai.traffic.obstacleRecheckSteps = 0;
    d.ai.throttleTarget = 0.0f;
    d.ai.brakeTarget = 1.0f;
    cars[1] = CarAt(70, 0.0f, 0.0f, 12.0f);
    BrakeForObstaclesAmong(&d.ai, kNodes, cars[0], cars.data(), 3);
    EXPECT_EQ(d.ai.traffic.obstacleBrakeLevel, 144);
    EXPECT_EQ(d.ai.traffic.obstacleRecheckSteps, 0);
    // Then the road is clear: the level goes and the next scan is far off.
    d.ai.brakeTarget = 0.2f;
    BrakeForObstaclesAmong(&d.ai, kNodes, cars[0], cars.data(), 3);
    EXPECT_EQ(d.ai.traffic.obstacleBrakeLevel, 0);
    EXPECT_EQ(d.ai.traffic.obstacleRecheckSteps, 50);
    EXPECT_FLOAT_EQ(d.ai.brakeTarget, 0.2f);
    d.ai.mainLine.car = nullptr;
}

// ---- The throttle ------------------------------------------------------------

struct ThrottleFixture {
    KnowledgeCar car{};
    CarKnowledge line{};
    LineNode T{};
    ThrottleInputs in{};
    ThrottleFixture() {
        MakeKnowledgeCar(&car, 1200.0f, 4, 50.0f, 0.9f, 2.5f, 0.0f, 1);
        line.car = &car;
        line.UpdateFromCar();
        T.gripRear = T.gripFront = 1.0f;
        T.bankFactor = 1.0f;
        T.direction = Vec3f{0.0f, 1.0f, 0.0f};
        in.speed = 20.0f;
        in.engineSpeed = 500.0f;
        in.shiftUpSpeed = 600.0f;
        in.shiftLightStartSpeed = 160.0f;
        in.torque = 200.0f;
        in.frictionTorque = -20.0f;
        in.drivetrainFactor = 0.9f;
        in.effectiveMass = 1250.0f;
        in.rearShare = car.rearShare;
        in.grip = 0.79f;
        in.lookAhead = 0.1f;
        in.travel = Vec2f{0.0f, 1.0f};
        in.lineDirection = Vec2f{0.0f, 1.0f};
        in.drivenAxles = 1;
        in.wheelCount = 4;
        for (int k = 0; k < 4; ++k) in.wheels[k] = ThrottleInputs::Wheel{k < 2 ? 0 : 1, 1, 0.02f, 0.1f, 0.0f};
    }
    void Spin(int axle, float slip, float torque) {
        for (auto& w : in.wheels)
            if (w.axle == axle) w.slip = slip, w.driveTorque = torque;
    }
};

TEST(AITraffic, ThrottleTakesWhatTheDrivenWheelsCanPutDown) {
    ThrottleFixture f;
    // F = (-20 + 200) x 0.9 x 500 / 20 = 4050 N, A = 3.24 m/s².
    const float A = 4050.0f / 1250.0f;
    const float f0 = 20.0f / 200.0f;
    const float g = f.line.TractionLimit(f.T, 0.79f, 400.0f, f.car.rearShare, 1.0f - f.car.rearShare, A);
    ASSERT_GT(g, 0.0f);
    // A small speed error: the throttle that gives it, above the friction share.
    EXPECT_NEAR(TractionThrottle(f.line, f.T, 0.1f, f.in), f0 + (1.0f - f0) * (0.1f / 0.1f) / A, 1e-5f);
    // A large one: as much as traction allows.
    EXPECT_NEAR(TractionThrottle(f.line, f.T, 5.0f, f.in), std::fmin(1.0f, f0 + (1.0f - f0) * g / A), 1e-5f);
    // No drive force at full throttle (an engine below its torque rise):
    // full throttle, so that it does not stall.
    ThrottleInputs none = f.in;
    none.torque = 10.0f;
    none.frictionTorque = -20.0f;
    EXPECT_EQ(TractionThrottle(f.line, f.T, 5.0f, none), 1.0f);
    // The curve alone takes all the grip: nothing left to drive with, the
    // engine only holds its friction.
    LineNode bend = f.T;
    bend.curvature = 0.1f;  // 40 m/s² at 20 m/s
    EXPECT_FLOAT_EQ(TractionThrottle(f.line, bend, 5.0f, f.in), f0);

    struct Case {
        const char* what;
        int axle;
        float slip, torque, speed;
        bool closed;
    } cases[] = {
        {"driven rear wheels spinning under drive", 0, 0.3f, 100.0f, 20.0f, true},
        {"rear wheels sliding without drive", 0, 0.3f, -10.0f, 20.0f, false},
        {"undriven front wheels sliding", 1, 0.3f, 100.0f, 20.0f, false},
        {"below twice the peak slip", 0, 0.19f, 100.0f, 20.0f, false},
        {"slow, driven wheels past their peak while straight", 0, 0.3f, 100.0f, 3.0f, false},
    };
    for (const Case& c : cases) {
        ThrottleFixture k;
        k.in.speed = c.speed;
        k.Spin(c.axle, c.slip, c.torque);
        const float t = TractionThrottle(k.line, k.T, 5.0f, k.in);
        EXPECT_EQ(t == 0.0f, c.closed) << c.what << ": " << t;
    }
    // Slow and revving past the shift point: spinning wheels close it.
    ThrottleFixture revving;
    revving.in.speed = 3.0f;
    revving.in.engineSpeed = 650.0f;
    revving.Spin(0, 0.15f, 100.0f);
    EXPECT_EQ(TractionThrottle(revving.line, revving.T, 5.0f, revving.in), 0.0f);
    // Slow and turned across the line: a small slip past the peak is spin.
    ThrottleFixture turned;
    turned.in.speed = 3.0f;
    turned.in.travel = Vec2f{0.6f, 0.8f};
    turned.Spin(0, 0.11f, 100.0f);
    EXPECT_EQ(TractionThrottle(turned.line, turned.T, 5.0f, turned.in), 0.0f);
    // A wheel without a slip peak never makes the throttle NaN.
    ThrottleFixture flat;
    for (auto& w : flat.in.wheels) w.peakSlip = 0.0f;
    flat.Spin(0, 0.3f, 100.0f);
    const float t = TractionThrottle(flat.line, flat.T, 5.0f, flat.in);
    EXPECT_TRUE(std::isfinite(t));
    EXPECT_GT(t, 0.0f);
}

// ---- Races through the game view -------------------------------------------------

struct Entry {
    int car;  // catalogue index
    uint8_t skill;
    int grid = -1;  // grid place, -1 the slot's own
};

// A race of computer drivers on the generated default track, started from
// the grid in slot order (slot 0 at the front), stepped one 10 ms step per
// frame.
class TrafficRace {
public:
    TrafficRace(const std::vector<Entry>& entries, int laps, uint32_t seed)
        : track("velkorring", "VE", 1) {
        carfx::Prepare();
        if (!track.opened) return;
        CurrentWorld = track.world;
        race.reset(new RaceSession);
        race->Reset();
        CurrentRace = race.get();
        ResetLocalSession();
        ClearImpactTables();
        // The start delays and the drivers' reaction delays draw from the
        // seed: the same draws in every run, whatever ran before.
        SetRaceRandomSeed(seed);
        race->laps = uint8_t(laps);
        SetSessionTrack("velkorring", 1, 0, 0);
        for (size_t i = 0; i < entries.size(); ++i) {
            PlayerDesc d{};
            std::snprintf(d.name, sizeof d.name, "robot%zu", i);
            d.playerId = uint8_t(i + 1);
            d.kind = PLAYER_LOCAL_AI;
            d.racePlan[RACE_PLAN_START_FUEL] = 40;
            PlayerSlot* s = race->AddPlayer(d);
            if (!s) return;
            s->aiSkill = entries[i].skill;
            std::strncpy(s->carInfo.carName, CarName(entries[i].car), sizeof s->carInfo.carName - 1);
        }
        carfx::InDataRoot root;
        GameMode = GAME_LIVE;
        view = GameView::Create(nullptr, GAME_VIEW_NORMAL, 0);
        ready = view != nullptr;
        for (size_t i = 0; i < entries.size(); ++i) {
            ready = ready && race->players[i].car;
            if (ready && entries[i].grid >= 0) ready = PlaceCarOnGrid(int(i), entries[i].grid, false);
        }
    }
    ~TrafficRace() {
        if (CurrentGameView) {
            GameView::RequestLeave();
            view->Frame();
        }
        if (race) race->FreePlayerObjects();
        CurrentRace = nullptr;
        CurrentWorld = nullptr;
        GameMode = 0;
    }
    Car* CarOf(int slot) { return race->players[slot].car; }
    // Steps until done(step) or the step count; every step the contacts
    // between cars are counted.
    template <class Done>
    int Run(int steps, Done done) {
        carfx::InDataRoot root;  // the knowledge files are read from the data folder
        for (int step = 0; step < steps && CurrentGameView; ++step) {
            FrameTimeMs = ScaledFrameTimeMs = 10;
            ProgramTimeMs += 10;
            view->Frame();
            CountContacts(step);
            if (done(step)) return step;
        }
        return steps;
    }
    // Car-to-car impacts of the step, and steps in which a car's contact
    // point touches another car (a touch too light to report).
    void CountContacts(int step) {
        for (int k = 0; k < CurrentImpacts.count; ++k) {
            const Impact& im = CurrentImpacts.entries[k];
            if (im.first->GetKind() == 1 && im.second->GetKind() == 1) {
                ++impacts;
                if (firstContactStep < 0) firstContactStep = step;
            }
        }
        for (int a = 0; a < race->playerCount; ++a) travelled[a] += CarOf(a)->speed * 0.01f;
        for (int a = 0; a < race->playerCount; ++a) {
            for (int b = 0; b < race->playerCount; ++b) {
                if (a != b && Reaches(CarOf(a), CarOf(b))) {
                    ++touches;
                    if (firstContactStep < 0) firstContactStep = step;
                }
            }
        }
    }
    // A contact point of a that touches b's hull in this step, however
    // lightly (the impacts only keep the ones closing at 0.3 m/s or more).
    static bool Reaches(Car* a, Car* b) {
        for (int k = 0; k < a->pointCount; ++k) {
            const ContactPoint& p = a->points[k];
            if (p.contactKind && p.probe.body == CarBody(b)) return true;
        }
        return false;
    }
    // The slot leading the race order, -1 before there is an order.
    int Leader() const { return race->orderCount > 0 ? race->order[0] : -1; }

    trackfix::LoadedTrack track;
    std::unique_ptr<RaceSession> race;
    GameView* view = nullptr;
    bool ready = false;
    int impacts = 0, touches = 0, firstContactStep = -1;
    float travelled[RACE_PLAYER_SLOTS] = {};  // metres driven
};

// The quick driver starts right behind the slow one in the same car, two
// grid places back in the same column; each seed gives other reaction
// times at the lights. One race a test, so that each ends on its own time.
class FasterDriver : public ::testing::TestWithParam<uint32_t> {};

TEST_P(FasterDriver, OvertakesWithoutContact) {
    const uint32_t seed = GetParam();
    TrafficRace r({{0, 0, 0}, {0, 4, 2}}, 3, seed);
    ASSERT_TRUE(r.ready);
    // Done once the quick car has led for 10 s, or after its second lap.
    constexpr int kLeadSteps = 1000;
    int behindAt = -1, passedAt = -1;
    r.Run(40000, [&](int step) {
        if (r.Leader() != 1) passedAt = -1;
        if (r.Leader() == 0 && r.CarOf(1)->speed > 20.0f && behindAt < 0) behindAt = step;
        if (r.Leader() == 1 && passedAt < 0) passedAt = step;
        return (passedAt >= 0 && step - passedAt >= kLeadSteps) || r.race->players[1].race.laps >= 2;
    });
    EXPECT_GE(behindAt, 0) << "behind once up to speed";
    EXPECT_GT(passedAt, behindAt) << "ahead from then on";
    EXPECT_EQ(r.Leader(), 1);
    EXPECT_LT(r.race->players[1].race.laps, 2) << "within two laps";
    EXPECT_EQ(r.impacts, 0) << "first contact at step " << r.firstContactStep;
}

INSTANTIATE_TEST_SUITE_P(AITraffic, FasterDriver, ::testing::Values(0x3B680001u, 0xDB560002u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return "Seed" + std::to_string(info.index + 1);
                         });

struct Grid {
    const char* what;
    std::vector<Entry> cars;
    uint32_t seed;
};
void PrintTo(const Grid& g, std::ostream* os) { *os << g.what; }

class FirstCorners : public ::testing::TestWithParam<Grid> {};

// 60 s: the lights, then off the grid, through turns 1 to 3 and onto the
// back straight, four cars without a touch.
TEST_P(FirstCorners, FourCarsFromTheGridWithoutContact) {
    const Grid& g = GetParam();
    TrafficRace r(g.cars, 3, g.seed);
    ASSERT_TRUE(r.ready);
    r.Run(6000, [](int) { return false; });
    EXPECT_EQ(r.impacts, 0) << "first contact at step " << r.firstContactStep;
    EXPECT_EQ(r.touches, 0) << "first contact at step " << r.firstContactStep;
    for (int i = 0; i < 4; ++i) {
        const AIDriver* ai = r.race->players[i].ai;
        ASSERT_NE(ai, nullptr);
        EXPECT_EQ(ai->state, uint32_t(AI_DRIVING)) << "car " << i;
        EXPECT_GT(r.CarOf(i)->speed, 10.0f) << "car " << i;
        EXPECT_GT(r.travelled[i], 1200.0f) << "car " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    AITraffic, FirstCorners,
    ::testing::Values(Grid{"InTheOrderOfPace", {{0, 4}, {0, 3}, {0, 2}, {0, 1}}, 0x3B680001u},
                      Grid{"QuickerCarsBehindSlowerOnes", {{0, 2}, {0, 3}, {0, 1}, {0, 4}}, 0x6B6C0001u}),
    [](const ::testing::TestParamInfo<Grid>& info) { return std::string(info.param.what); });

}  // namespace
