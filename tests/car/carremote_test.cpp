// Cars driven from elsewhere and garage cars: movement records applied and
// re-simulated, time-outs, and the standalone catch-up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "car/car_fixture.h"
#include "car/impacts.h"
#include "car/vecops.h"
#include "car/worldstep.h"
#include "race/gameview.h"
#include "race/session.h"

namespace {

std::unique_ptr<Car> Load(const char* code) { return std::unique_ptr<Car>(carfx::LoadCar(code)); }

void Drive(Car* car) {
    car->ApplyPlayerAids(1u << 9);
    car->inputs[INPUT_IGNITION] = 1;
    car->UpdateStarter();
    car->inputs[INPUT_IGNITION] = 0;
    car->UpdateStarter();
    car->gear = car->selectedGear = 2;
    car->inputs[INPUT_THROTTLE] = 40000;
    car->inputs[INPUT_STEER] = 30000;  // a gentle right-hand curve
}

TEST(RemoteCar, ARecordHundredStepsOldArrivesWhereTheLocalCarWent) {
    CurrentRace = nullptr;
    ClearImpactTables();
    auto local = Load("CTU");
    auto remote = Load("CTU");
    ASSERT_TRUE(local && remote);
    PhysicsObjectList list{};
    list.Add(local.get());
    for (int i = 0; i < 100; ++i) WorldPhysicsStep(&list, 0);
    Drive(local.get());
    for (int i = 0; i < 150; ++i) WorldPhysicsStep(&list, 0);
    ASSERT_GT(local->speed, 3.0f);

    CarMovementRecord record;
    local->WriteMovementRecord(&record);
    const int32_t made = local->stepCounter;
    for (int i = 0; i < 100; ++i) WorldPhysicsStep(&list, 0);
    const FixVec there = local->referencePosition;

    remote->MakeRemote();
    remote->ApplyPlayerAids(1u << 9);
    remote->stepCounter = made + 100;
    remote->StepRemote(&record, made);
    EXPECT_EQ(remote->recordState, 0);
    EXPECT_FLOAT_EQ(remote->recordAge, 1.0f);
    EXPECT_TRUE(remote->collidable);
    EXPECT_EQ(remote->gear, 2);
    EXPECT_EQ(remote->inputs[INPUT_THROTTLE], (40000 >> 8) * 257);
    const Vec3f off = vecops::FixDeltaMetres(there, remote->referencePosition);
    EXPECT_LT(std::sqrt(off.x * off.x + off.y * off.y), 0.5f);
    EXPECT_LT(std::fabs(off.z), 0.05f);
    // (The re-run steps leave the speed field alone; the velocity moves.)
    const Vec3f v = remote->velocity;
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), local->speed, 0.3f);
    // The remote car's own step does not re-run anything.
    EXPECT_EQ(SteppingRemoteCar, 0);
}

TEST(RemoteCar, RecordsLateOrStale) {
    auto car = Load("QPI");
    ASSERT_TRUE(car);
    car->MakeRemote();
    CarMovementRecord record;
    car->WriteMovementRecord(&record);
    // Stale: before the earliest record step, only the receipt counts.
    car->stepCounter = 500;
    car->earliestRecordStep = 450;
    car->StepRemote(&record, 440);
    EXPECT_EQ(car->lastRecordStep, 500);
    EXPECT_EQ(car->recordState, -1);
    // 101 steps late: timed out and not simulated.
    car->earliestRecordStep = 0;
    car->StepRemote(&record, 399);
    EXPECT_EQ(car->recordState, 1);
    EXPECT_FALSE(car->collidable);
    // A car at rest within 1/16 m of its record keeps its pose.
    car->recordState = 0;
    const FixVec before = car->referencePosition;
    car->referencePosition.x += 1000;
    const FixVec kept = car->referencePosition;
    car->StepRemote(&record, 480);
    EXPECT_EQ(car->referencePosition.x, kept.x);
    EXPECT_NE(car->referencePosition.x, before.x);
    // More than 150 steps without a record: only dead reckoning.
    car->collidable = 1;
    car->velocity = Vec3f{1.0f, 0.0f, 0.0f};
    car->stepCounter = car->lastRecordStep + 151;
    car->Step(0.01f, -9.81f);
    EXPECT_EQ(car->recordState, 1);
    EXPECT_FALSE(car->collidable);
    EXPECT_NEAR(car->recordAge, 1.51f, 1e-5f);
}

// A peer's record that no car of the world could send: its position far
// outside the world or more than 2^31 from the car's own, its speed or
// angular momentum beyond any car's or not a number.
TEST(RemoteCar, ARecordOutOfTheWorldsLimitsChangesNothing) {
    auto car = Load("QPI");
    ASSERT_TRUE(car);
    car->MakeRemote();
    car->referencePosition = FixVec{int32_t(1200) << 16, int32_t(-300) << 16, 1 << 16};
    car->velocity = Vec3f{5.0f, 1.0f, 0.0f};
    car->stepCounter = 500;
    car->lastRecordStep = 480;
    CarMovementRecord good;
    car->WriteMovementRecord(&good);
    auto put32 = [](CarMovementRecord& r, int at, uint32_t v) { std::memcpy(r.bytes + at, &v, 4); };
    auto putFloat = [](CarMovementRecord& r, int at, float v) { std::memcpy(r.bytes + at, &v, 4); };
    // Positions at bytes 12, 16, 20; speed at 36; angular momentum at 44.
    struct Case {
        const char* what;
        int at;
        bool isFloat;
        uint32_t word;
        float value;
    } const cases[] = {
        {"x 2^31 from the car's", 12, false, 0x80000000u, 0.0f},
        {"y beyond 30 km", 16, false, uint32_t(30001) << 16, 0.0f},
        {"z below -30 km", 20, false, uint32_t(-(int64_t(30001) << 16)), 0.0f},
        {"32 km in a step", 36, true, 0, 3.3e6f},
        {"faster than any car", 36, true, 0, 201.0f},
        {"a negative speed", 36, true, 0, -1.0f},
        {"a speed that is no number", 36, true, 0, std::nanf("")},
        {"spinning beyond any car", 44, true, 0, 1e9f},
    };
    for (const Case& c : cases) {
        CarMovementRecord bad = good;
        if (c.isFloat)
            putFloat(bad, c.at, c.value);
        else
            put32(bad, c.at, c.word);
        EXPECT_FALSE(MovementRecordInLimits(&bad)) << c.what;
        car->StepRemote(&bad, 490);
        EXPECT_EQ(car->lastRecordStep, 480) << c.what;
        EXPECT_EQ(car->referencePosition.x, int32_t(1200) << 16) << c.what;
        EXPECT_EQ(car->referencePosition.z, 1 << 16) << c.what;
        EXPECT_EQ(car->velocity.x, 5.0f) << c.what;
    }
    // At the limits a record is a car's.
    CarMovementRecord edge = good;
    putFloat(edge, 36, 200.0f);
    put32(edge, 16, uint32_t(30000) << 16);
    EXPECT_TRUE(MovementRecordInLimits(&edge));
    car->StepRemote(&edge, 500);
    EXPECT_EQ(car->lastRecordStep, 500);
    EXPECT_EQ(car->referencePosition.y, int32_t(30000) << 16);
}

// The odometer counts on past the 32.8 km a 32-bit 16.16 count holds.
TEST(RemoteCar, TheOdometerCountsPastThirtyThreeKilometres) {
    CurrentRace = nullptr;
    ClearImpactTables();
    auto car = Load("CTU");
    ASSERT_TRUE(car);
    PhysicsObjectList list{};
    list.Add(car.get());
    for (int i = 0; i < 100; ++i) WorldPhysicsStep(&list, 0);
    Drive(car.get());
    car->odometer = (int64_t(32767) << 16) - 1;
    for (int i = 0; i < 200; ++i) WorldPhysicsStep(&list, 0);
    ASSERT_GT(car->speed, 3.0f);
    EXPECT_GT(car->odometer, int64_t(32768) << 16);
    EXPECT_LT(car->odometer, int64_t(32800) << 16);
}

TEST(RemoteCar, TheRecordsDirectionsRoundTripInAllThreeComponents) {
    CurrentRace = nullptr;
    auto local = Load("CTU");
    auto remote = Load("CTU");
    ASSERT_TRUE(local && remote);
    struct Case {
        Vec3f velocity, momentum;
    } cases[] = {
        {{3.0f, -4.5f, 1.25f}, {200.0f, -350.0f, 90.0f}},
        {{-0.4f, 0.3f, -2.0f}, {-15.0f, 7.5f, -60.0f}},
        {{12.0f, 9.0f, 0.0f}, {0.0f, 0.0f, 400.0f}},
    };
    for (const Case& c : cases) {
        local->velocity = c.velocity;
        local->angularMomentum = c.momentum;
        CarMovementRecord record;
        local->WriteMovementRecord(&record);
        remote->MakeRemote();
        remote->StepRemote(&record, remote->stepCounter);  // made this step: nothing re-run
        // 10-bit components of the unit direction: within 1/511 of the length each.
        const float vl = std::sqrt(vecops::LengthSquared(c.velocity));
        const float ml = std::sqrt(vecops::LengthSquared(c.momentum));
        EXPECT_NEAR(remote->velocity.x, c.velocity.x, vl * 2.0f / 511.0f);
        EXPECT_NEAR(remote->velocity.y, c.velocity.y, vl * 2.0f / 511.0f);
        EXPECT_NEAR(remote->velocity.z, c.velocity.z, vl * 2.0f / 511.0f);
        EXPECT_NEAR(remote->angularMomentum.x, c.momentum.x, ml * 2.0f / 511.0f);
        EXPECT_NEAR(remote->angularMomentum.y, c.momentum.y, ml * 2.0f / 511.0f);
        EXPECT_NEAR(remote->angularMomentum.z, c.momentum.z, ml * 2.0f / 511.0f);
        EXPECT_FLOAT_EQ(remote->speed, vl);
    }
}

TEST(RemoteCar, ADistantRemoteCarReRunsItsStepsCoarseAndStillStandsOnItsWheels) {
    CurrentRace = nullptr;
    ClearImpactTables();
    auto local = Load("CTU");
    auto remote = Load("CTU");
    auto viewed = Load("CTU");
    ASSERT_TRUE(local && remote && viewed);
    PhysicsObjectList list{};
    list.Add(local.get());
    for (int i = 0; i < 100; ++i) WorldPhysicsStep(&list, 0);
    Drive(local.get());
    for (int i = 0; i < 150; ++i) WorldPhysicsStep(&list, 0);
    CarMovementRecord record;
    local->WriteMovementRecord(&record);
    const int32_t made = local->stepCounter;
    for (int i = 0; i < 30; ++i) WorldPhysicsStep(&list, 0);
    // The viewed car is 500 m away: the remote car is stepped coarse.
    viewed->referencePosition = viewed->predictedPosition = FixVec{500 * 65536, 0, 0};
    const GameViewFlagsState saved = GameViewFlags;
    GameViewFlags.exists = true;
    GameViewFlags.viewedCar = viewed.get();
    remote->MakeRemote();
    remote->ApplyPlayerAids(1u << 9);
    remote->stepCounter = made + 30;
    remote->StepRemote(&record, made);
    GameViewFlags = saved;
    EXPECT_EQ(remote->simplified, 1);
    for (int i = 0; i < remote->wheelCount; ++i) {
        const CarWheel& w = remote->wheels[i];
        EXPECT_TRUE(w.inContact) << "wheel " << i;
        EXPECT_TRUE(w.groundValid) << "wheel " << i;
        EXPECT_GT(w.normalForce, 0.0f) << "wheel " << i;
        EXPECT_GT(w.frictionCoefficient, 0.0f) << "wheel " << i;
        EXPECT_GT(w.gripFactor, 0.0f) << "wheel " << i;
        EXPECT_GT(w.compression, 0.0f) << "wheel " << i;
        EXPECT_EQ(w.tyreDeflection, 0.0f) << "the coarse step has no tyre deflection, wheel " << i;
    }
    const Vec3f off = vecops::FixDeltaMetres(local->referencePosition, remote->referencePosition);
    EXPECT_LT(std::sqrt(off.x * off.x + off.y * off.y), 1.0f) << "it still goes where the local car went";
    EXPECT_LT(std::fabs(off.z), 0.1f);
}

TEST(StandaloneCar, AStalledFrameCatchesUpAtMostATenthOfASecond) {
    auto car = Load("TGT");
    ASSERT_TRUE(car);
    car->displayOnly = 1;
    car->StepStandalone(16);
    EXPECT_EQ(car->stepCounter, 2);
    const int32_t before = car->stepCounter;
    car->StepStandalone(5000);
    EXPECT_EQ(car->stepCounter - before, 10);
    car->StepStandalone(4);  // in step with the clock again: one step
    EXPECT_EQ(car->stepCounter - before, 11);
}

}  // namespace
