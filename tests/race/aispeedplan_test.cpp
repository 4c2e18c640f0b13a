// The speed plan of a line: straights at the top speed, corners at the speed
// the grip allows, braking ahead of slow nodes (also round the end of a
// closed lap), the ends of an open line, the pit-lane limit of a side line;
// and the start fuel plan with its awkward inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "car/vehicleclass.h"
#include "race/aiknowledge.h"
#include "race/aispeedplan.h"

namespace {

constexpr int kNodes = 300;
constexpr float kStep = 2.0f;  // metres between nodes, as on a track path

// A line of kNodes records 2 m apart on asphalt, straight except where the
// caller bends it, planned for a plain road car.
struct PlanFixture {
    PlanFixture() {
        InitGripTable();
        MakeKnowledgeCar(&car, 1100.0f, 4, 48.0f, 0.85f, 2.5f, 0.0f, 2);
        std::memset(static_cast<void*>(&k), 0, sizeof k);
        k.nodeCount = kNodes;
        k.nodes = static_cast<LineNode*>(std::calloc(kNodes, sizeof(LineNode)));
        for (int i = 0; i < kNodes; ++i) {
            k.nodes[i].length = kStep;
            k.nodes[i].bankFactor = 1.0f;
            k.nodes[i].point = {0, int32_t(float(i) * kStep * 65536.0f), 0};
        }
        k.car = &car;
        k.UpdateFromCar();
    }
    ~PlanFixture() { k.Clear(); }
    void Bend(int first, int last, float curvature) {
        for (int i = first; i <= last; ++i) k.nodes[(i + kNodes) % kNodes].curvature = curvature;
    }
    float Speed(int i) const { return k.nodes[(i + kNodes) % kNodes].speed; }

    KnowledgeCar car;
    CarKnowledge k;
};

TEST(SpeedPlan, CornerSpeedFromGripAndBrakingAheadOfIt) {
    PlanFixture f;
    f.Bend(30, 34, 1.0f / 30.0f);
    f.k.PlanSpeeds(false, 1.0f, -1, true, nullptr);
    // A corner node runs at the speed its grip holds: v² k = lateral grip.
    const LineNode& apex = f.k.nodes[32];
    const float v2 = apex.speed * apex.speed;
    EXPECT_NEAR(v2 * apex.curvature, f.k.CorneringGrip(apex, 1.0f, v2, f.k.aeroRear, f.k.aeroFront), 0.01f);
    EXPECT_LT(apex.speed, 30.0f);
    EXPECT_GT(apex.gripRear, 1.0f);
    // Straight nodes well before it and just after it (no forward pass in a
    // plan that is not live) keep the top speed.
    EXPECT_FLOAT_EQ(f.Speed(200), 48.0f);
    EXPECT_FLOAT_EQ(f.Speed(36), 48.0f);
    // Before the corner the speeds fall toward it with the brakes on.
    for (int i = 20; i < 30; ++i) EXPECT_GE(f.Speed(i), f.Speed(i + 1)) << i;
    EXPECT_LT(f.Speed(29), 48.0f);
    EXPECT_GT(f.Speed(29), apex.speed);
    // The corner node's own grip goes into the turn, so braking is planned
    // on the straight before it.
    EXPECT_GT(f.k.nodes[27].brakeLevel, 0);
    EXPECT_EQ(f.k.nodes[200].brakeLevel, 0);
    // A harder grip factor plans faster.
    const float before = apex.speed;
    f.k.PlanSpeeds(false, 1.2f, -1, true, nullptr);
    EXPECT_GT(f.k.nodes[32].speed, before);
}

TEST(SpeedPlan, SlowestNodeZeroBrakesTheLapsLastNodes) {
    PlanFixture f;
    f.Bend(0, 0, 1.0f / 15.0f);
    f.k.PlanSpeeds(false, 1.0f, -1, true, nullptr);
    EXPECT_LT(f.Speed(0), 20.0f);
    // The braking pass starts behind node 0 round the end of the lap.
    EXPECT_LT(f.Speed(kNodes - 1), 48.0f);
    EXPECT_GT(f.Speed(kNodes - 1), f.Speed(0));
    EXPECT_GT(f.k.nodes[kNodes - 2].brakeLevel, 0);
}

TEST(SpeedPlan, OpenLineStopsAtBothEnds) {
    PlanFixture f;
    f.k.PlanSpeeds(false, 1.0f, -1, false, nullptr);
    EXPECT_FLOAT_EQ(f.Speed(0), 1.0f);
    EXPECT_FLOAT_EQ(f.Speed(kNodes - 1), 1.0f);
    EXPECT_LT(f.Speed(kNodes - 2), 30.0f);
    EXPECT_LT(f.Speed(kNodes - 2), f.Speed(kNodes - 4));
    EXPECT_GT(f.k.nodes[kNodes - 3].brakeLevel, 0);
    EXPECT_FLOAT_EQ(f.Speed(kNodes / 2), 48.0f);
}

TEST(SpeedPlan, DownforceThatOutgrowsTheCornerPlansTopSpeed) {
    PlanFixture f;
    f.Bend(30, 30, 0.01f);
    f.k.PlanSpeeds(false, 1.0f, -1, true, nullptr);
    EXPECT_LT(f.Speed(30), 48.0f);  // without downforce the bend is slower
    f.car.downforceRear = f.car.downforceFront = 0.05f * 550.0f;
    f.k.UpdateFromCar();
    f.k.PlanSpeeds(false, 1.0f, -1, true, nullptr);
    EXPECT_FLOAT_EQ(f.Speed(30), 48.0f);
}

TEST(SpeedPlan, BrakingLimitIsZeroWhenTheCurveTakesAllGrip) {
    PlanFixture f;
    f.Bend(10, 10, 1.0f);
    f.k.PlanSpeeds(false, 1.0f, -1, true, nullptr);
    const LineNode& n = f.k.nodes[10];
    EXPECT_EQ(f.k.BrakingLimit(n, 1.0f, 100.0f), 0.0f);
    // On a straight the limit is the brakes' (scaled by the grip factor).
    EXPECT_NEAR(f.k.BrakingLimit(f.k.nodes[40], 0.5f, 100.0f), 0.5f * f.k.brakingDeceleration, 1e-4f);
    EXPECT_GT(f.k.TractionLimit(f.k.nodes[40], 1.0f, 100.0f, 0.5f, 0.5f, 3.0f), 0.0f);
    EXPECT_EQ(f.k.TractionLimit(n, 1.0f, 100.0f, 0.5f, 0.5f, 3.0f), 0.0f);
}

bool InPitZone(const FixVec& p) {
    return p.y >= int32_t(20.0f * 65536.0f) && p.y < int32_t(40.0f * 65536.0f);
}

TEST(SpeedPlan, SideLineKeepsThePitLimitAndEndsAtTheMainLinesSpeed) {
    PlanFixture main;
    main.k.PlanSpeeds(false, 1.0f, -1, true, nullptr);
    main.k.nodes[7].speed = 31.0f;
    PlanFixture side;
    side.k.PlanSpeeds(false, 0.8f, 7, false, main.k.nodes, 60, InPitZone);
    const float limit = 59.0f / 3.6f;
    // Nodes 10..19 lie in the zone (y 20..38 m); node 9 is the one before.
    for (int i = 9; i <= 19; ++i) EXPECT_LE(side.Speed(i), limit + 1e-4f) << i;
    EXPECT_GT(side.Speed(8), limit);
    EXPECT_GT(side.Speed(30), limit);
    EXPECT_FLOAT_EQ(side.Speed(kNodes - 1), 31.0f);
}

// ---- fuel --------------------------------------------------------------------------

struct FuelCase {
    const char* what;
    FuelPlanContext ctx;
    bool practice;
    float fuelPerLap, lapTime, tank;
    int32_t percent, stints;
};

TEST(FuelPlan, Cases) {
    const FuelCase cases[] = {
        {"10 laps, boxes, no required stop", {true, true, 10, true, true, false}, false, 2.5f, 90, 20, 79, 2},
        {"10 laps, one stint fits", {true, true, 10, true, true, false}, false, 1.0f, 90, 20, 58, 1},
        {"practice byte keeps the stints", {true, true, 0, false, true, false}, false, 2.5f, 90, 20, 50, -7},
        {"no path", {false, true, 10, true, true, false}, false, 2.5f, 90, 20, 0, -7},
        {"no boxes: full tank", {true, true, 10, true, false, false}, false, 2.5f, 90, 20, 100, 1},
        {"required stop gives two stints", {true, true, 10, true, true, true}, false, 1.0f, 90, 20, 32, 2},
        {"practice flag on a lap: 3 laps", {true, true, 10, true, true, false}, true, 2.5f, 90, 20, 53, 1},
        {"hour race, 90 s laps", {true, true, 191, true, true, false}, false, 2.5f, 90, 100, 56, 2},
        {"hour race without a lap time", {true, true, 191, true, true, false}, false, 2.5f, 0, 100, 100, 1},
        {"no tank capacity", {true, true, 10, true, true, false}, false, 2.5f, 90, 0, 100, 1},
        {"no fuel use", {true, true, 10, true, true, false}, false, 0.0f, 90, 20, 0, 1},
    };
    for (const FuelCase& c : cases) {
        CarKnowledge k;
        std::memset(static_cast<void*>(&k), 0, sizeof k);
        k.fuelPerLap = c.fuelPerLap;
        k.lapTime = c.lapTime;
        k.tankCapacity = c.tank;
        int32_t stints = -7;
        EXPECT_EQ(k.PlanFuel(c.ctx, c.practice, &stints), c.percent) << c.what;
        EXPECT_EQ(stints, c.stints) << c.what;
    }
}

TEST(FuelPlan, PitForFuelAtTheLastSplit) {
    // 100 of 400 nodes to the line: the fuel must last 1.275 laps.
    EXPECT_FALSE(NeedsFuelStop(1.275f * 2.0f, 2.0f, 100, 400));
    EXPECT_TRUE(NeedsFuelStop(1.27f * 2.0f, 2.0f, 100, 400));
    // Without a fuel use per lap the car runs its one stint.
    EXPECT_FALSE(NeedsFuelStop(0.0f, 0.0f, 100, 400));
    EXPECT_FALSE(NeedsFuelStop(5.0f, 2.0f, 100, 0));
}

}  // namespace
