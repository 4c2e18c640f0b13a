// The per-step duties of a car driven here: the layout's own checkpoints
// and special areas, falling out of the world, reset requests and the
// delayed packets, on the 16-node circle of the race fixture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "race/carduties.h"
#include "net/session.h"
#include "track_fixture.h"
#include "world/layout.h"
#include "world/pathlocator.h"

using racefix::kRadius;
using racefix::TrackRaceTest;

namespace {

constexpr double kPi = 3.14159265358979;
constexpr int32_t M = 65536;

class CarDuties : public TrackRaceTest {
protected:
    CarDuties() {
        race->laps = 3;
        car = AddWithCar("me", 7)->car;
        race->PrepareForStart(false);
    }
    ~CarDuties() override {
        LayoutRoute = LayoutRouteData{};
        ClearSpecialLayout();
        Session.sessionFlags = 0;
    }
    // A layout line at angle a round the circle, facing the way of travel.
    static LayoutTimingLine LineAt(double a) {
        const double h = a;  // the direction of travel at angle a is heading a
        LayoutTimingLine l{};
        l.x = int32_t(std::lrint(kRadius * std::cos(a) * M));
        l.y = int32_t(std::lrint(kRadius * std::sin(a) * M));
        l.forward[0] = int32_t(std::lrint(-std::sin(h) * M));
        l.forward[1] = int32_t(std::lrint(std::cos(h) * M));
        l.line[0] = int32_t(std::lrint(std::cos(h) * M));
        l.line[1] = int32_t(std::lrint(std::sin(h) * M));
        l.halfWidth = 10 * M;
        return l;
    }
    // A special record of radius r metres at angle a round the circle.
    static void AddSpecial(uint8_t index, double a, int r, uint8_t ordinal) {
        const int32_t at = SpecialLayout.count++;
        LayoutRecord& rec = SpecialLayout.records[at];
        rec = LayoutRecord{0, 0, 0, uint8_t(r << 2), index, ordinal};
        FixMat m;
        FixMat::SetScale(&m, M);
        const FixVec p{int32_t(std::lrint(kRadius * std::cos(a) * M)),
                       int32_t(std::lrint(kRadius * std::sin(a) * M)), 0};
        FixTransform::Set(&SpecialLayout.placements[at], &m, &p);
    }
    // Drives the car from angle a0 to a1 at 20 m/s.
    void DriveFromTo(double a0, double a1) {
        for (double a = a0; a < a1; a += 20.0 * 0.01 / kRadius) {
            Place(car, a, 20.0f);
            car->UpdateReferencePoint();
            Step();
        }
    }
    bool SentOf(uint8_t type, std::vector<uint8_t>* out = nullptr) {
        for (const auto& m : Sent())
            if (!m.empty() && m[0] == type) {
                if (out) *out = m;
                return true;
            }
        return false;
    }
    Car* car = nullptr;
};

TEST_F(CarDuties, TheLayoutsOwnLineAndSplitTimeTheLap) {
    LayoutRoute.lines[0] = LineAt(0.0);
    LayoutRoute.lines[1] = LineAt(kPi);
    LayoutRoute.lineCount = 2;
    ASSERT_EQ(tw.world->GetCheckpointCount(), 2) << "the line and one split";
    DriveFromTo(-0.2, 2.0 * kPi + 0.2);
    EXPECT_EQ(race->players[0].race.laps, 1) << "the race counted the lap";
    EXPECT_EQ(car->lapsCompleted, 1) << "and so did the car";
    EXPECT_EQ(car->nextSplit, 2u);
    EXPECT_TRUE(SentOf('&')) << "the split went out";
}

TEST_F(CarDuties, RouteCheckersInOrderPassRestrictedAreasAndCheckersOutOfOrderAreViolations) {
    LayoutRoute.lines[0] = LineAt(0.0);
    LayoutRoute.lines[1] = LineAt(kPi);
    LayoutRoute.lineCount = 2;
    AddSpecial(LAYOUT_ROUTE_CHECKER, 0.5, 4, 0);
    AddSpecial(LAYOUT_ROUTE_CHECKER, 2.5, 4, 1);
    DriveFromTo(-0.2, 2.0 * kPi + 0.2);
    EXPECT_FALSE(Shown("Wrong route")) << "both checkers in order, then the line";
    EXPECT_EQ(race->players[0].race.laps, 1);

    // The second checker first: a wrong route.
    ClearSpecialLayout();
    ClearSent();
    AddSpecial(LAYOUT_ROUTE_CHECKER, 2.5 + 2.0 * kPi, 4, 0);
    AddSpecial(LAYOUT_ROUTE_CHECKER, 0.5 + 2.0 * kPi, 4, 1);
    race->players[0].race.routeCheckers = 0;
    DriveFromTo(2.0 * kPi + 0.2, 2.0 * kPi + 1.0);
    EXPECT_TRUE(Shown("Wrong route"));
    std::vector<uint8_t> m;
    ASSERT_TRUE(SentOf(50, &m));
    EXPECT_EQ(m, (std::vector<uint8_t>{50, 7, 45, 2}));
    EXPECT_FALSE(SentOf(17)) << "in single player the car stays in the race";

    // A restricted area.
    ClearSpecialLayout();
    ClearShownMessages();
    AddSpecial(LAYOUT_RESTRICTED, 1.5, 3, 0);
    DriveFromTo(1.0, 2.0);
    EXPECT_TRUE(Shown("Restricted area"));
}

TEST_F(CarDuties, ACircleReportsItsEntryAndLeavingAndAGateItsCrossing) {
    // Game packet 97 {97, id, event, 0, state summary, the object's record}.
    auto events = [this]() {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& m : Sent())
            if (!m.empty() && m[0] == 97) out.push_back(m);
        return out;
    };
    AddSpecial(LAYOUT_CIRCLE, 1.0, 5, 3);
    DriveFromTo(0.6, 1.4);
    auto e = events();
    ASSERT_EQ(e.size(), 2u) << "entered and left";
    EXPECT_EQ(e[0].size(), 24u);
    EXPECT_EQ(e[0][1], 7);
    EXPECT_EQ(e[0][2], 0) << "entered";
    EXPECT_EQ(e[1][2], 1) << "left";
    EXPECT_EQ(e[0][12 + 6], LAYOUT_CIRCLE) << "the circle's record";
    EXPECT_EQ(e[0][12 + 7], 3) << "its index";
    // A gate across the road at angle 2 rad: its y axis is the way of travel.
    ClearSpecialLayout();
    ClearSent();
    AddSpecial(LAYOUT_CHECKPOINT_LINE, 2.0, 5, 0);
    const int32_t c = int32_t(std::lrint(std::cos(2.0) * M)), sn = int32_t(std::lrint(std::sin(2.0) * M));
    FixMat::Set(&SpecialLayout.placements[0].m, c, -sn, 0, sn, c, 0, 0, 0, M);
    DriveFromTo(1.8, 2.2);
    e = events();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0][2], 2) << "crossed forwards";
}

TEST_F(CarDuties, ACarThatFellOutOfTheWorldIsResetOrSentToThePits) {
    Session.sessionFlags = 128;  // resets allowed
    Place(car, 1.0, 0.0f);
    Step();
    car->referencePosition.z = -25 * M;
    race->players[0].race.carClock = 1000;
    RaceCheckFallOut(0);
    std::vector<uint8_t> m;
    ASSERT_TRUE(SentOf('P', &m)) << "a reset onto the path";
    ASSERT_EQ(m.size(), 24u);
    EXPECT_EQ(m[1], 7);
    int32_t node;
    std::memcpy(&node, m.data() + 4, 4);
    EXPECT_EQ(node, CarLocator(car)->node);
    // Asked again within 2 s: nothing more.
    ClearSent();
    race->players[0].race.carClock += 150;
    RaceRequestReset(0, true);
    EXPECT_FALSE(SentOf('P'));
    // A host that forbids resets sends the car to the pits, once.
    Multiplayer();
    Session.sessionFlags = 0;
    race->players[0].race.fallState = 0;
    RaceCheckFallOut(0);
    RaceCheckFallOut(0);
    ASSERT_TRUE(SentOf(17, &m));
    EXPECT_EQ(m, (std::vector<uint8_t>{17, 9, 7, 2}));
    int leaves = 0;
    for (const auto& s : Sent()) leaves += !s.empty() && s[0] == 17;
    EXPECT_EQ(leaves, 1);
}

TEST_F(CarDuties, AResetThatTheSessionForbidsIsRefusedWithItsNotice) {
    Place(car, 1.0, 0.0f);
    Step();
    race->players[0].race.carClock = 1000;
    RaceRequestReset(0, true);
    EXPECT_TRUE(Shown("Car reset is not allowed"));
    EXPECT_FALSE(SentOf('P'));
}

TEST_F(CarDuties, DelayedPacketsGoOutOnceABurstOfChangesEnds) {
    car->liveBrakeBalance = 0.62f;
    car->liveAntiRoll[0] = 30000.0f;
    car->liveAntiRoll[1] = 45000.0f;
    ArmLiveSettingsPacket(0);
    for (int i = 0; i < 60; ++i) RaceSendDelayedPackets(0);
    ArmLiveSettingsPacket(0);  // another change restarts the wait
    for (int i = 0; i < 99; ++i) RaceSendDelayedPackets(0);
    EXPECT_FALSE(SentOf('E'));
    RaceSendDelayedPackets(0);
    std::vector<uint8_t> m;
    ASSERT_TRUE(SentOf('E', &m));
    ASSERT_EQ(m.size(), 16u);
    EXPECT_EQ(m[1], 7);
    EXPECT_EQ(m[4], 62) << "front brake balance in percent";
    float rear, front;
    std::memcpy(&rear, m.data() + 8, 4);
    std::memcpy(&front, m.data() + 12, 4);
    EXPECT_EQ(rear, 30000.0f);
    EXPECT_EQ(front, 45000.0f);
    // The race plan; the view mode of the own car waits 250 steps.
    const uint8_t plan[4] = {40, 60, 70, 1};
    ArmRacePlanPacket(0, plan);
    NoteOwnCarViewMode(0, 3);
    for (int i = 0; i < 100; ++i) RaceSendDelayedPackets(0);
    ASSERT_TRUE(SentOf('8', &m));
    EXPECT_EQ(m, (std::vector<uint8_t>{'8', 7, 0, 0, 40, 60, 70, 1}));
    EXPECT_EQ(std::memcmp(race->players[0].race.planSent, plan, 4), 0);
    EXPECT_FALSE(SentOf('Q'));
    for (int i = 0; i < 150; ++i) RaceSendDelayedPackets(0);
    ASSERT_TRUE(SentOf('Q', &m));
    EXPECT_EQ(m, (std::vector<uint8_t>{'Q', 7, 3, 0}));
    ClearSent();
    NoteOwnCarViewMode(0, 3);  // no change: nothing to tell
    for (int i = 0; i < 300; ++i) RaceSendDelayedPackets(0);
    EXPECT_FALSE(SentOf('Q'));
}

}  // namespace
