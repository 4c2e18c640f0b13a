#include <gtest/gtest.h>

#include <cstring>

#include "car/car.h"
#include "car/car_fixture.h"
#include "car/carsetup.h"
#include "race/car_access.h"
#include "race/services.h"
#include "track_fixture.h"

using racefix::TrackRaceTest;

namespace {

// A pit lane beside the circle, far from it: x from 180 to 220 m at y 0,
// with a pit position at (205, 0).
class PitLaneTest : public TrackRaceTest {
protected:
    PitLaneTest() {
        AddZone(200.0f, 0.0f);
        tw.world->pitCount = 1;
        tw.world->pitPositions[0] = StartPosition{1, 0, 0, 0, 205 * 65536, 0, 0, 0.0f};
        race->laps = 10;
        slot = AddWithCar("me", 7);
        car = slot->car;
        race->PrepareForStart(false);
        slot->race.carClock = 3000;
    }
    void At(float x, float speedKmh, bool rest = false) {
        car->referencePosition = FixVec{int32_t(x * 65536.0f), 0, 0};
        car->velocity = Vec3f{speedKmh / 3.6f, 0.0f, 0.0f};
        car->stopped = rest ? 1 : 0;
        Step();
    }
    // The slot's car becomes one built from car data, on its own setup,
    // which the pit instructions start from.
    bool UseRealCar() {
        Car* real = carfx::LoadCar("SAC");
        if (!real) return false;
        CarSetSlotLinks(real, &slot->carInfo.setup, &slot->carInfo.colours);
        slot->carInfo.setup = real->ownSetup;
        real->liveSetup = slot->carInfo.setup;
        CarDestroy(car);
        car = slot->car = real;
        return true;
    }
    void Penalty(uint8_t penalty) {
        const uint8_t msg[4] = {66, 7, penalty, PENALTY_REASON_ADMIN};
        RaceOnGameMessage(msg, 4);
    }
    PlayerSlot* slot;
    Car* car;
};

}  // namespace

TEST_F(PitLaneTest, SpeedingInThePitLaneGivesPenaltiesBySpeedAndLap) {
    struct Case {
        float kmh;
        uint16_t laps;
        uint8_t penalty;
    } cases[] = {
        {80.0f, 0, PENALTY_NONE},        {91.0f, 0, PENALTY_DRIVE_THROUGH},  // 10 km/h over
        {106.0f, 0, PENALTY_STOP_GO},                                        // 25 km/h over
        {91.0f, 8, PENALTY_30_SECONDS},                                      // in the last three laps
        {106.0f, 8, PENALTY_45_SECONDS},
    };
    for (const Case& c : cases) {
        slot->race = CarRaceState{};
        slot->race.lapState = 2;
        slot->race.laps = c.laps;
        ClearSent();
        At(190.0f, c.kmh);
        EXPECT_EQ(slot->race.penalty, c.penalty) << c.kmh << " " << c.laps;
        EXPECT_EQ(slot->race.pitLaneState, PIT_LANE_IN);
        if (c.penalty) {
            EXPECT_EQ(LastMessage(), (std::vector<uint8_t>{66, 7, c.penalty, PENALTY_REASON_SPEEDING}));
            EXPECT_EQ(slot->race.penaltyReason, PENALTY_REASON_SPEEDING);
        }
        At(195.0f, c.kmh);
        EXPECT_EQ(slot->race.penalty, c.penalty) << "asked once";
    }
}

TEST_F(PitLaneTest, SpeedingWhileServingADriveThroughMakesItUnservableAgain) {
    Penalty(PENALTY_DRIVE_THROUGH_NOW);
    At(185.0f, 91.0f);
    EXPECT_EQ(slot->race.pitLaneState, PIT_LANE_PENALTY);
    EXPECT_TRUE(Shown("ENTERED the pit lane for drive-through penalty"));
    EXPECT_EQ(slot->race.penalty, PENALTY_DRIVE_THROUGH);
}

TEST_F(PitLaneTest, ADriveThroughIsServedByDrivingThroughWithoutPitWork) {
    Penalty(PENALTY_DRIVE_THROUGH_NOW);
    At(185.0f, 60.0f);
    At(205.0f, 0.0f, true);  // stops at the pit position on the way
    EXPECT_EQ(slot->race.pitWorkItem, 0) << "no pit work while serving";
    EXPECT_EQ(slot->race.pitLaneState, PIT_LANE_DONE);
    At(210.0f, 50.0f);
    At(230.0f, 60.0f);  // out of the lane
    EXPECT_EQ(slot->race.pitLaneState, PIT_LANE_OUT);
    EXPECT_EQ(slot->race.penalty, PENALTY_NONE);
}

TEST_F(PitLaneTest, AStopGoMustLastTenSeconds) {
    for (uint32_t stop : {999u, 1000u}) {
        SCOPED_TRACE(stop);
        Penalty(PENALTY_STOP_GO_NOW);
        At(185.0f, 60.0f);
        EXPECT_EQ(slot->race.pitLaneState, PIT_LANE_PENALTY);
        for (uint32_t s = 0; s < stop; ++s) At(205.0f, 0.0f, true);
        ASSERT_EQ(slot->race.pitLaneState, PIT_LANE_DONE);
        At(206.0f, 20.0f);
        EXPECT_EQ(slot->race.lastPitStopTime, stop);
        if (stop < 1000) {
            EXPECT_EQ(slot->race.penalty, PENALTY_STOP_GO);
            EXPECT_EQ(slot->race.penaltyReason, PENALTY_REASON_STOP_TOO_SHORT);
        } else {
            EXPECT_EQ(slot->race.penalty, PENALTY_NONE);
        }
        At(240.0f, 60.0f);
        EXPECT_EQ(slot->race.pitLaneState, PIT_LANE_OUT);
    }
}

TEST_F(PitLaneTest, APitStopRefuelsToThePlannedFuel) {
    slot->desc.racePlan[RACE_PLAN_PIT_FUEL] = 30;  // of a 50 litre tank
    car->fuel = 5.0f;
    At(185.0f, 60.0f);
    EXPECT_EQ(slot->race.reportedPitState, 1);
    At(205.0f, 0.0f, true);
    EXPECT_EQ(slot->race.pitLaneState, PIT_LANE_WORK);
    EXPECT_EQ(slot->race.pitWorkFlags, 2u | PIT_WORK_REFUEL);
    // The stop's start, then its work flags ('K', little-endian, value 0).
    const std::vector<std::vector<uint8_t>> sent = Sent();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2], (std::vector<uint8_t>{60, 7, 1, 0}));
    const uint32_t flags = 2u | PIT_WORK_REFUEL;
    EXPECT_EQ(sent.back(), (std::vector<uint8_t>{75, 7, 0, 0, uint8_t(flags), uint8_t(flags >> 8),
                                                 uint8_t(flags >> 16), uint8_t(flags >> 24), 0, 0, 0, 0}));
    for (int s = 0; s < 700 && slot->race.pitLaneState == PIT_LANE_WORK; ++s) At(205.0f, 0.0f, true);
    EXPECT_EQ(slot->race.pitLaneState, PIT_LANE_DONE);
    EXPECT_FLOAT_EQ(car->fuel, 15.0f);
    EXPECT_TRUE(Shown("Finished refuelling : 15.0 litres"));
    At(207.0f, 20.0f);
    EXPECT_EQ(slot->race.pitStops, 1);
    EXPECT_NEAR(float(slot->race.lastPitStopTime), 25.0f + 500.0f, 3.0f)
        << "the basic stop, then 10 litres at 2 l/s";
}

TEST_F(PitLaneTest, RefuellingEndsWithoutARateAndNeverFillsPastTheTank) {
    // A class without a refuelling rate would keep the car waiting for
    // ever: its refuelling ends with the fuel it has.
    slot->desc.racePlan[RACE_PLAN_PIT_FUEL] = 30;
    car->fuel = 5.0f;
    car->vehicleClass = 99;  // no such class: no rate
    At(185.0f, 60.0f);
    for (int s = 0; s < 100 && slot->race.pitLaneState != PIT_LANE_DONE; ++s) At(205.0f, 0.0f, true);
    EXPECT_EQ(slot->race.pitLaneState, PIT_LANE_DONE);
    EXPECT_FLOAT_EQ(car->fuel, 5.0f);
    // A plan above 100 % fills the tank and no more.
    At(240.0f, 60.0f);
    slot->race = CarRaceState{};
    slot->race.carClock = 3000;
    car->vehicleClass = 0;
    slot->desc.racePlan[RACE_PLAN_PIT_FUEL] = 150;
    At(185.0f, 60.0f);
    for (int s = 0; s < 3000 && slot->race.pitLaneState != PIT_LANE_DONE; ++s) At(205.0f, 0.0f, true);
    EXPECT_EQ(slot->race.pitLaneState, PIT_LANE_DONE);
    EXPECT_FLOAT_EQ(car->fuel, car->tankCapacity);
}

TEST_F(PitLaneTest, AServiceRepairsByTheDamageTheCarTook) {
    struct Case {
        uint8_t strategy;
        int32_t dents;
        uint32_t flags;
    } cases[] = {{STRATEGY_REPAIR, 2, 2u},
                 {STRATEGY_REPAIR, 3, 2u | PIT_WORK_MINOR_REPAIR},
                 {STRATEGY_REPAIR, 8, 2u | PIT_WORK_MINOR_REPAIR},
                 {STRATEGY_REPAIR, 9, 2u | PIT_WORK_MAJOR_REPAIR},
                 {0, 9, 2u}};
    for (const Case& c : cases) {
        slot->desc.racePlan[RACE_PLAN_STRATEGY] = c.strategy;
        car->dentCount = c.dents;
        RaceStartPitWork(0);
        EXPECT_EQ(slot->race.pitWorkFlags, c.flags) << int(c.strategy) << " " << c.dents;
    }
    car->dentCount = 0;
}

// The crew's work at a stop, on a real car: worn tyres (at the plan's tyre
// change level) are new again, tread and heat as fitted; damage goes only
// when the plan asks for repairs.
TEST_F(PitLaneTest, ThePitCrewChangesWornTyresAndRepairsByThePlan) {
    struct Case {
        const char* what;
        uint8_t strategy, tyreLimit;
        bool wornChanged, lightlyWornChanged, repaired;
    };
    const Case cases[] = {
        {"repairs, change past 30 %", STRATEGY_REPAIR, 30, true, false, true},
        {"no repairs, change past 30 %", 0, 30, true, false, false},
        {"repairs, always change", STRATEGY_REPAIR, 0, true, true, true},
        {"no repairs, never change", 0, 100, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Car* real = carfx::LoadCar("SAC");
        ASSERT_TRUE(real);
        ASSERT_GE(real->wheelCount, 2);
        CarSetSlotLinks(real, &slot->carInfo.setup, &slot->carInfo.colours);
        CarDestroy(car);
        car = slot->car = real;
        slot->race = CarRaceState{};
        slot->race.carClock = 3000;
        slot->desc.racePlan[RACE_PLAN_PIT_FUEL] = 0;
        slot->desc.racePlan[RACE_PLAN_STRATEGY] = c.strategy;
        slot->desc.racePlan[RACE_PLAN_TYRE_LIMIT] = c.tyreLimit;
        CarWheel& worn = car->wheels[0];
        CarWheel& light = car->wheels[1];
        const float newTread = worn.segments[0].strips[0].depth;
        const float newHeat = worn.segments[0].strips[0].treadHeat;
        std::memset(worn.wearBytes, 2, sizeof worn.wearBytes);  // 70 % worn
        std::memset(light.wearBytes, 6, sizeof light.wearBytes);
        for (TyreStrip& strip : worn.segments[0].strips)
            strip = TyreStrip{newTread * 0.4f, newHeat * 2.0f, 0.0f};
        light.segments[0].strips[0].depth = newTread * 0.9f;
        car->wheels[1].suspensionDamage = DAMAGE_DAMAGED;
        car->engine.health = 0.5f;
        At(185.0f, 60.0f);
        At(205.0f, 0.0f, true);
        ASSERT_EQ(slot->race.pitLaneState, PIT_LANE_WORK);
        EXPECT_EQ(worn.wearBytes[0] == 7, c.wornChanged);
        EXPECT_EQ(worn.segments[0].strips[2].depth == newTread, c.wornChanged);
        if (c.wornChanged) EXPECT_FLOAT_EQ(worn.segments[0].strips[2].treadHeat, newHeat);
        EXPECT_EQ(light.wearBytes[0] == 7, c.lightlyWornChanged);
        EXPECT_EQ(light.segments[0].strips[0].depth == newTread, c.lightlyWornChanged);
        EXPECT_EQ(car->engine.health == 1.0f, c.repaired);
        EXPECT_EQ(car->wheels[1].suspensionDamage == 0, c.repaired);
        At(240.0f, 60.0f);
    }
}

// The pit instructions ask for another front tyre and more rear pressure: the
// stop is a service with the setup change, new front tyres only, and every
// side is told of it; the setup message installs the setup in the car. A
// stop that asks for nothing sends no setup.
TEST_F(PitLaneTest, AStopInstallsTheSetupThePitInstructionsAskFor) {
    ASSERT_TRUE(UseRealCar());
    slot->desc.racePlan[RACE_PLAN_PIT_FUEL] = 0;
    slot->desc.racePlan[RACE_PLAN_STRATEGY] = 0;
    slot->desc.racePlan[RACE_PLAN_TYRE_LIMIT] = 100;
    int first = 0, last = 7;
    car->GetTyreTypeRange(&first, &last);
    const CarSetup before = slot->carInfo.setup;
    CarSetup asked = before;
    asked.front.tyreType = uint8_t(before.front.tyreType < last ? before.front.tyreType + 1 : first);
    asked.rear.pressureLeft = asked.rear.pressureRight = uint16_t(before.rear.pressureLeft + 10);
    car->liveSetup = asked;
    // Old front tyres, worn but not off: the change of type fits new ones.
    for (int i = 0; i < car->wheelCount; ++i) std::memset(car->wheels[i].wearBytes, 3, sizeof car->wheels[i].wearBytes);
    At(185.0f, 60.0f);
    ClearSent();
    At(205.0f, 0.0f, true);
    ASSERT_EQ(slot->race.pitLaneState, PIT_LANE_WORK);
    const uint32_t frontTyres = (1u << 5) | (1u << 7);
    const uint32_t flags = 2u | PIT_WORK_SETUP_CHANGE | frontTyres;
    EXPECT_EQ(slot->race.pitWorkFlags, flags);
    const std::vector<std::vector<uint8_t>> sent = Sent();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0], (std::vector<uint8_t>{60, 7, 0, 0})) << "the setup changes";
    const uint8_t tyre = uint8_t(asked.front.tyreType + 1);
    EXPECT_EQ(sent[1], (std::vector<uint8_t>{75, 7, 0, 0, uint8_t(flags), uint8_t(flags >> 8), uint8_t(flags >> 16),
                                             uint8_t(flags >> 24), 0, tyre, 0, 0}))
        << "the work, and the front's new tyre type";
    ASSERT_EQ(sent[2].size(), 124u);
    EXPECT_EQ(sent[2][0], 67);
    EXPECT_EQ(std::memcmp(sent[2].data() + 4, &asked, sizeof asked), 0);
    // Played by the next step: the car runs on it, with new front tyres.
    At(205.0f, 0.0f, true);
    EXPECT_FALSE(SetupsDiffer(slot->carInfo.setup, asked));
    EXPECT_EQ(car->axles[1].tyreType, asked.front.tyreType);
    for (int i = 0; i < car->wheelCount; ++i) {
        const CarWheel& w = car->wheels[i];
        EXPECT_EQ(w.wearBytes[0], w.axleIndex == 1 ? 7 : 3) << "wheel " << i;
        if (w.axleIndex == 0) EXPECT_FLOAT_EQ(w.coldPressure, 1000.0f * asked.rear.pressureLeft);
    }
    EXPECT_FALSE(SetupsDiffer(car->liveSetup, asked)) << "the instructions start from it again";
    EXPECT_EQ(slot->race.pitWorkFlags, flags) << "the work stays as worked out";
    for (int s = 0; s < 600 && slot->race.pitLaneState == PIT_LANE_WORK; ++s) At(205.0f, 0.0f, true);
    At(207.0f, 20.0f);
    EXPECT_EQ(slot->race.pitStops, 1);
    // The next stop asks for nothing: the setup stays and none is sent.
    At(240.0f, 60.0f);
    slot->race.carClock += 3000;
    At(185.0f, 60.0f);
    ClearSent();
    At(205.0f, 0.0f, true);
    ASSERT_EQ(slot->race.pitLaneState, PIT_LANE_WORK);
    EXPECT_EQ(slot->race.pitWorkFlags & PIT_WORK_SETUP_CHANGE, 0u);
    for (const auto& m : Sent()) EXPECT_NE(m[0], 67);
    EXPECT_EQ(Sent()[0], (std::vector<uint8_t>{60, 7, 1, 0}));
}

// A setup message from elsewhere is brought into the ranges every setup
// keeps before the car takes it.
TEST_F(PitLaneTest, AReceivedSetupIsClampedBeforeTheCarTakesIt) {
    ASSERT_TRUE(UseRealCar());
    CarSetup wild = slot->carInfo.setup;
    wild.front.tyreType = 200;
    wild.brakeBalance = 0;
    wild.maxBrakeTorque = -5.0f;
    uint8_t packet[124] = {67, 7, 0, 0};
    std::memcpy(packet + 4, &wild, sizeof wild);
    SendGameMessage(packet, sizeof packet);
    Play();
    EXPECT_TRUE(Shown("Updated settings"));
    EXPECT_EQ(slot->carInfo.setup.front.tyreType, 7);
    EXPECT_EQ(slot->carInfo.setup.brakeBalance, 5);
    EXPECT_GE(slot->carInfo.setup.maxBrakeTorque, 0.0f);
    EXPECT_LT(car->axles[1].tyreType, 8);
}

TEST_F(PitLaneTest, TheReportedPitStateGoesOutAfterItsDelay) {
    At(185.0f, 60.0f);  // the entering step counts as the first of 250
    ClearSent();
    for (int s = 0; s < 248; ++s) At(186.0f, 0.0f);
    EXPECT_TRUE(Sent().empty());
    At(186.0f, 0.0f);
    EXPECT_EQ(LastMessage(), (std::vector<uint8_t>{77, 7, 1, 0}));
}

TEST_F(TrackRaceTest, MovingOffBeforeTheGreenLightIsAJumpStart) {
    race->laps = 3;
    PlayerSlot* a = AddWithCar("a", 1);
    PlayerSlot* b = AddWithCar("b", 2);
    Place(a->car, -0.1, 0.0f);
    Place(b->car, -0.2, 0.0f);
    race->PrepareForStart(false);
    tw.world->startPhase = 2;
    FalseStartNotice = 0;
    Place(a->car, -0.1 + 1.0 / racefix::kRadius, 0.0f);  // 1 m
    Place(b->car, -0.2 + 7.0 / racefix::kRadius, 0.0f);  // 7 m
    Step();
    EXPECT_EQ(a->race.jumpStartState, 1);
    EXPECT_EQ(a->race.penalty, PENALTY_DRIVE_THROUGH);
    EXPECT_EQ(a->race.penaltyReason, PENALTY_REASON_FALSE_START);
    EXPECT_EQ(b->race.jumpStartState, 2);
    EXPECT_EQ(b->race.retired, 1) << "sent to the pits";
    EXPECT_EQ(FalseStartNotice, 1);
    tw.world->startPhase = 4;
    FalseStartNotice = 0;
}
