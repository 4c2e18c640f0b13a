// Cars driven from elsewhere and garage cars: movement records applied and
// re-simulated, time-outs, and the standalone catch-up.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "car/car_fixture.h"
#include "car/impacts.h"
#include "car/vecops.h"
#include "car/worldstep.h"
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
