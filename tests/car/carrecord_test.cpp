// The car record's own operations: dents, the compact records it writes,
// the condition record, its packets, the wake and the reset checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "car/car_fixture.h"
#include "net/flow.h"
#include "net/session.h"

namespace {

std::unique_ptr<Car> Load(const char* code) { return std::unique_ptr<Car>(carfx::LoadCar(code)); }

TEST(CarDents, AFullListKeepsTheDeeperDents) {
    Car car;
    for (int i = 0; i < CAR_MAX_DENTS; ++i)
        ASSERT_EQ(car.AddDent(
                      CarDent{static_cast<uint8_t>(i), static_cast<uint8_t>(i == 3 || i == 9 ? 10 : 50), 0}),
                  1);
    // Equal to the shallowest: refused.
    EXPECT_EQ(car.AddDent(CarDent{99, 10, 0}), 0);
    EXPECT_EQ(car.dents[3].point, 3);
    // Deeper: the first shallowest (entry 3) goes, the rest move down.
    EXPECT_EQ(car.AddDent(CarDent{99, 11, 0}), 1);
    EXPECT_EQ(car.dentCount, CAR_MAX_DENTS);
    EXPECT_EQ(car.dents[3].point, 4);
    EXPECT_EQ(car.dents[8].point, 9);
    EXPECT_EQ(car.dents[CAR_MAX_DENTS - 1].point, 99);
    // Directions: three signed 5-bit parts of fifteenths.
    const Vec3f d = UnpackDentDirection(static_cast<uint16_t>((15u << 11) | (0x11u << 6) | (3u << 1)));
    EXPECT_FLOAT_EQ(d.x, 1.0f);
    EXPECT_FLOAT_EQ(d.y, -15.0f / 15.0f);
    EXPECT_FLOAT_EQ(d.z, 3.0f / 15.0f);
}

TEST(CarRecords, StateSummaryAndContactRecord) {
    auto car = Load("SAC");
    ASSERT_TRUE(car);
    Car& c = *car;
    const float a = 0.25f;  // heading, turned left of +y
    c.PlaceOnTrack(a, 0, 0);
    c.referencePoint = FixVec{(200 << 16) + (3 << 12), -(10 << 16), 70 << 16};
    c.velocity = Vec3f{-std::sin(a) * 30.0f, std::cos(a) * 30.0f, 0.0f};
    c.speed = 30.4f;
    c.gear = 4;
    c.inputs[INPUT_THROTTLE] = 0xF000;
    c.inputs[INPUT_BRAKE] = 0x2000;
    c.gForce = Vec3f{-0.5f, 0.3f, 1.0f};
    uint8_t s[8];
    c.WriteStateSummary(s);
    const uint8_t turn = static_cast<uint8_t>(static_cast<int>(a * 128.0f / 3.14159265f));
    EXPECT_EQ(s[0], turn);
    EXPECT_EQ(s[1], turn);
    EXPECT_EQ(s[2], 30);
    EXPECT_EQ(s[3], 240);  // 70 m is above the 60 m the byte holds
    EXPECT_EQ(s[4] | (s[5] << 8), (200 * 16 + 3) & 0xFFFF);
    EXPECT_EQ(static_cast<int16_t>(s[6] | (s[7] << 8)), -160);

    uint8_t r[16];
    c.WriteContactRecord(r, 7);
    EXPECT_EQ(r[0], 7);
    EXPECT_EQ(r[4], 0xF2);
    EXPECT_EQ(r[6], 3 << 4);
    EXPECT_EQ(r[7], 30);
    EXPECT_EQ(static_cast<int8_t>(r[10]), 3);
    EXPECT_EQ(static_cast<int8_t>(r[11]), -5);
    c.remote = 1;
    c.WriteContactRecord(r, 7);
    EXPECT_EQ(r[4], 0);
    EXPECT_EQ(r[10], 0);
    EXPECT_EQ(r[7], 30);
}

TEST(CarRecords, ConditionRecordBreaksAndRestoresASuspension) {
    auto sender = Load("MEC");
    auto receiver = Load("MEC");
    ASSERT_TRUE(sender && receiver);
    sender->engine.health = 0.5f;
    sender->fuel = sender->tankCapacity * 0.25f;
    CarWheel::BreakSuspension(&sender->wheels[2]);
    sender->wheels[1].wearBytes[1] = 3;
    CarConditionRecord rec;
    sender->PackCondition(&rec, 9);
    EXPECT_EQ(rec.type, 2);
    EXPECT_EQ(rec.playerId, 9);
    EXPECT_EQ(rec.engineHealth, 128);
    EXPECT_EQ(rec.fuel, 64);
    EXPECT_EQ(rec.wheels[2].travelOffset, 255);

    receiver->UnpackCondition(rec);
    EXPECT_NEAR(receiver->engine.health, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(receiver->wheels[2].springRate, 0.0f);
    EXPECT_EQ(receiver->wheels[2].suspensionDamage, DAMAGE_AT_LIMIT);
    EXPECT_EQ(receiver->wheels[1].wearBytes[1], 3);
    EXPECT_GT(receiver->wheels[0].springRate, 0.0f);

    rec.wheels[2].travelOffset = 0;
    receiver->UnpackCondition(rec);
    EXPECT_EQ(receiver->wheels[2].springRate, receiver->setup->front.springStiffness);
    EXPECT_EQ(receiver->wheels[2].reboundDamping, receiver->setup->front.reboundDamping);
}

TEST(CarRecords, TravelCountersKeepTheRemainder) {
    auto car = Load("POR");
    ASSERT_TRUE(car);
    Car& c = *car;
    c.beforeStart = 0;
    c.travelCounter = (2047 << 16) + 5;
    c.originOffset = Vec3f{3.0f, 0.0f, 0.0f};
    c.PostStep();
    EXPECT_EQ(c.stepDistance, 3 << 16);
    EXPECT_EQ(c.travelCounter, (2 << 16) + 5);  // 2048 m reported
    EXPECT_FLOAT_EQ(c.lapDistance, 3.0f);
    // A counter beyond twice the distance is cleared before the report.
    c.travelCounter = 5000 << 16;
    c.originOffset = Vec3f{0.0f, 0.0f, 0.0f};
    c.PostStep();
    EXPECT_EQ(c.travelCounter, 0);
}

TEST(CarRecords, NoWakeBelowACentimetrePerSecond) {
    auto car = Load("TGT");
    ASSERT_TRUE(car);
    Car& c = *car;
    c.velocity = Vec3f{0.005f, 0.0f, 0.0f};
    c.PreStep(0.01f);
    EXPECT_EQ(c.wakeLength, 0.0f);
    EXPECT_EQ(c.wakeRadius, 0.0f);
    EXPECT_EQ(c.wakeDirection.x, 0.0f);
    c.velocity = Vec3f{0.0f, 25.0f, 0.0f};
    c.PreStep(0.01f);
    EXPECT_FLOAT_EQ(c.wakeDirection.y, -1.0f);
    EXPECT_FLOAT_EQ(c.wakeLength, 25.0f * 0.24f + c.radius);
    EXPECT_FLOAT_EQ(c.wakeFront, -c.radius);
    // Each wheel's ground probe reaches down past its tyre.
    for (int w = 0; w < c.wheelCount; ++w) EXPECT_LT(c.wheels[w].groundProbe.ray.z, 0);
}

TEST(CarRecords, EventsNeedAPlayerSlotAndGoOnce) {
    auto car = Load("QPS");
    ASSERT_TRUE(car);
    ClearOutgoingBundle();
    car->SendEventOnce(2);
    EXPECT_EQ(BundleMessageCount(), 0);
    EXPECT_EQ(car->hotLapEvents, 0);

    carfx::RaceSlots race;
    race->stepCounter = 1234;
    race.Put(5, car.get(), 17);
    car->SendEventOnce(2);
    car->SendEventOnce(2);
    ASSERT_EQ(BundleMessageCount(), 1);
    int length = 0;
    const uint8_t* p = BundleMessage(0, &length);
    ASSERT_EQ(length, 16);
    EXPECT_EQ(p[0], 0x5C);
    EXPECT_EQ(p[1], 17);
    EXPECT_EQ(p[2], 2);
    EXPECT_EQ(p[4] | (p[5] << 8), 1234);
    EXPECT_EQ(car->hotLapEvents, 4);
}

TEST(CarReset, ACarTooNearAnotherIsRefused) {
    auto a = Load("POR");
    auto b = Load("POR");
    ASSERT_TRUE(a && b);
    carfx::RaceSlots race;
    race.Put(0, a.get(), 0);
    race.Put(1, b.get(), 0);
    a->radius = b->radius = 2.0f;
    b->referencePosition = FixVec{3 << 16, 0, 0};
    CarResetRecord rec{};
    a->BuildResetRecord(&rec, 1);
    rec.position = FixVec{0, 0, 0};
    EXPECT_EQ(a->ResolvePathPosition(&rec, 0), 1);
    b->referencePosition = FixVec{20 << 16, 0, 0};
    EXPECT_EQ(a->ResolvePathPosition(&rec, 0), 0);
    // Coming this way at 5 m/s it needs 4 s of room more.
    b->velocity = Vec3f{-5.0f, 0.0f, 0.0f};
    EXPECT_EQ(a->ResolvePathPosition(&rec, 0), 1);
}

TEST(CarControls, SteeringInputToAngle) {
    auto car = Load("HLN");
    ASSERT_TRUE(car);
    const float lock = car->setup->maxSteeringLock * 3.14159265f / 180.0f;
    EXPECT_FLOAT_EQ(car->SteerInputToAngle(STEER_CENTRE), 0.0f);
    EXPECT_FLOAT_EQ(car->SteerInputToAngle(0), lock);  // full left is positive
    EXPECT_NEAR(car->SteerInputToAngle(49152), -0.5f * lock, 1e-6f);
}

}  // namespace

namespace {

// The control packets the car sends to the host (handed to the handler on
// this side, which decides).
std::vector<std::vector<uint8_t>> g_toHost;
void RecordControl(const uint8_t* p, int, int n) { g_toHost.emplace_back(p, p + n); }

TEST(CarRecords, WrongWayWarnsOnceAtFifteen) {
    auto car = Load("BNB");
    ASSERT_TRUE(car);
    ResetLocalSession();
    g_toHost.clear();
    SessionHooks.onControlPacket = RecordControl;
    car->gear = 1;
    car->inputs[INPUT_THROTTLE] = 65535;  // in neutral the throttle does not count
    for (int i = 0; i < 14; ++i) car->CheckWrongWay(1, false);
    EXPECT_EQ(g_toHost.size(), 0u);
    car->CheckWrongWay(1, false);
    ASSERT_EQ(g_toHost.size(), 1u);
    EXPECT_EQ(g_toHost[0].size(), 4u);
    EXPECT_EQ(g_toHost[0][0], 'D');
    EXPECT_EQ(g_toHost[0][2], 0);
    for (int i = 0; i < 10; ++i) car->CheckWrongWay(1, false);
    EXPECT_EQ(g_toHost.size(), 1u);
    // In gear with the throttle open it counts six a call: 25 + 6 x 4 = 49.
    car->gear = 3;
    for (int i = 0; i < 4; ++i) car->CheckWrongWay(2, true);
    ASSERT_EQ(g_toHost.size(), 2u);
    EXPECT_EQ(g_toHost[1][2], 3);  // a computer driver's action
    EXPECT_EQ(BundleMessageCount(), 0) << "control packets are no game messages";
    SessionHooks = PacketHooks{};
}

TEST(CarRecords, ATemperatureOneStepOffIsNotTaken) {
    auto sender = Load("VST");
    auto receiver = Load("VST");
    ASSERT_TRUE(sender && receiver);
    CarConditionRecord rec;
    sender->PackCondition(&rec, 1);
    const uint32_t base = (rec.wheels[0].temperatures >> 18) & 63;
    receiver->wheels[0].tempBytes[0] = static_cast<uint8_t>(base);
    const float heat = receiver->wheels[0].segments[5].strips[0].treadHeat;
    rec.wheels[0].temperatures = (rec.wheels[0].temperatures & ~(63u << 18)) | ((base + 1) << 18);
    receiver->UnpackCondition(rec);
    EXPECT_EQ(receiver->wheels[0].segments[5].strips[0].treadHeat, heat);
    rec.wheels[0].temperatures = (rec.wheels[0].temperatures & ~(63u << 18)) | ((base + 2) << 18);
    receiver->UnpackCondition(rec);
    EXPECT_GT(receiver->wheels[0].segments[5].strips[0].treadHeat, heat);
    EXPECT_EQ(receiver->wheels[0].tempBytes[0], base + 2);
}

}  // namespace
