// Impacts between bodies, the recent-contact memory and the contact messages.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "car/bodies.h"
#include "physics_fixture.h"
#include "world/layoutobject.h"

using fixture::BoxShape;
using fixture::BuildBox;
using fixture::Metres;
using fixture::TestCar;

namespace {

class ImpactTest : public ::testing::Test {
protected:
    void SetUp() override { fixture::ResetGlobals(); }
    void TearDown() override { fixture::ResetGlobals(); }
};

const Vec3f kUp{0.0f, 0.0f, 1.0f};

TEST_F(ImpactTest, StrengthFromTheClosingSpeed) {
    struct Case {
        float closing;  // m/s along the normal
        int strength;   // 0 = not recorded
    } cases[] = {{0.25f, 0}, {0.3f, 3}, {-2.0f, 0}, {12.34f, 123}, {500.0f, 4095}};
    for (const Case& c : cases) {
        ClearImpactTables();
        PhysicsObject a, b;
        b.velocity = Vec3f{0.0f, 0.0f, c.closing};
        AddImpact(&a, &b, &kUp);
        if (c.strength == 0) {
            EXPECT_EQ(CurrentImpacts.count, 0) << c.closing;
        } else {
            ASSERT_EQ(CurrentImpacts.count, 1) << c.closing;
            EXPECT_EQ(CurrentImpacts.entries[0].strength, c.strength) << c.closing;
        }
    }
}

TEST_F(ImpactTest, OnePairOneEntryWithTheLargerStrength) {
    PhysicsObject a, b;
    b.velocity = Vec3f{0.0f, 0.0f, 1.0f};
    AddImpact(&a, &b, &kUp);  // strength 10
    a.velocity = Vec3f{0.0f, 0.0f, 3.0f};
    AddImpact(&b, &a, &kUp);  // the same pair the other way round: 20
    b.velocity = Vec3f{0.0f, 0.0f, 1.5f};
    AddImpact(&a, &b, &kUp);  // closing the other way: ignored
    ASSERT_EQ(CurrentImpacts.count, 1);
    EXPECT_EQ(CurrentImpacts.entries[0].strength, 20);
    // The pair is stored by creation order, whichever body reported it.
    EXPECT_EQ(CurrentImpacts.entries[0].first, &a);
    EXPECT_EQ(CurrentImpacts.entries[0].second, &b);
}

TEST_F(ImpactTest, TablesNeverPassTheirCapacity) {
    std::vector<PhysicsObject> bodies(IMPACT_CAPACITY + 2);
    for (PhysicsObject& b : bodies) b.velocity = Vec3f{0.0f, 0.0f, 1.0f};
    bodies[0].velocity = Vec3f{0.0f, 0.0f, 0.0f};
    for (size_t i = 1; i < bodies.size(); ++i) AddImpact(&bodies[0], &bodies[i], &kUp);
    EXPECT_EQ(CurrentImpacts.count, IMPACT_CAPACITY);
    EXPECT_EQ(CurrentImpacts.entries[IMPACT_CAPACITY - 1].second, &bodies[IMPACT_CAPACITY]);

    for (size_t i = 1; i < bodies.size(); ++i) AddRecentContact(&bodies[0], &bodies[i]);
    EXPECT_EQ(RecentContacts.count, RECENT_CONTACT_CAPACITY);
    EXPECT_EQ(RecentContacts.entries[0].second, &bodies[2]) << "the oldest two were pushed out";
    EXPECT_EQ(RecentContacts.entries[RECENT_CONTACT_CAPACITY - 1].second, &bodies.back());
}

TEST_F(ImpactTest, ContinuingAndRepeatedContactsAreReportedOnce) {
    fixture::StartRace();
    PhysicsObject a, b;
    b.velocity = Vec3f{0.0f, 0.0f, 1.0f};
    struct Step {
        int32_t step;
        bool touch;
        int reported;
    } steps[] = {
        {0, true, 1},                     // new
        {1, true, 0},                     // continuing from the previous step
        {2, false, 0},   {3, true, 0},    // within 150 steps: not again, and the memory is renewed
        {152, true, 0},                   // 149 steps after the renewal
        {153, false, 0}, {302, true, 1},  // 150 steps after the last renewal
    };
    for (const Step& s : steps) {
        CurrentRace->stepCounter = s.step;
        if (s.touch) AddImpact(&a, &b, &kUp);
        EXPECT_EQ(ProcessImpacts(), s.reported) << "step " << s.step;
        EXPECT_EQ(CurrentImpacts.count, 0);
    }
}

void FakeContactRecord(PhysicsObject* car, uint8_t* out, uint8_t first) {
    out[0] = first;
    for (int i = 1; i < 16; ++i) out[i] = static_cast<uint8_t>(0x10 * first + i);
}

void FakeStateSummary(PhysicsObject* car, uint8_t* out) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(0xC0 + i);
}

TEST_F(ImpactTest, CarWithCarMessage) {
    fixture::StartRace();
    CurrentRace->stepCounter = 0x01020304;
    TestCar low, high;
    CarWriters = CarRecordWriters{FakeContactRecord, FakeStateSummary};  // after the cars set their own
    low.remote = true;
    fixture::PutCar(0, &high, 7, PLAYER_LOCAL);
    fixture::PutCar(5, &low, 3, 1);
    high.velocity = Vec3f{0.0f, 0.0f, 4.2f};
    AddImpact(&low, &high, &kUp);
    EXPECT_EQ(ProcessImpacts(), 1);
    ASSERT_EQ(BundleMessageCount(), 1);
    int length = 0;
    const uint8_t* m = BundleMessage(0, &length);
    ASSERT_EQ(length, CAR_CONTACT_MESSAGE_BYTES);
    // The lower player id first; it is driven from elsewhere (bit 1).
    std::vector<uint8_t> expected = {90, 0x02, 42, 0, 0x04, 0x03, 0x02, 0x01};
    for (uint8_t id : {3, 7}) {
        expected.push_back(id);
        for (int i = 1; i < 16; ++i) expected.push_back(static_cast<uint8_t>(0x10 * id + i));
    }
    EXPECT_EQ(std::vector<uint8_t>(m, m + length), expected);
}

TEST_F(ImpactTest, ObjectMessageAndBodiesThatSendNothing) {
    uint8_t out[OBJECT_CONTACT_MESSAGE_BYTES];
    TestCar car;
    CarWriters = CarRecordWriters{FakeContactRecord, FakeStateSummary};  // after the car set its own
    PhysicsObject object;
    object.Init(1, 0, nullptr);
    WriteObjectContactMessage(out, &car, 9, &object, 300, -2);
    const uint8_t expected[OBJECT_CONTACT_MESSAGE_BYTES] = {91,   9,    0x2C, 0x01, 0xFE, 0xFF, 0xFF, 0xFF,
                                                            0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7,
                                                            0,    0,    0,    0,    0,    0,    0,    0x02};
    EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0);

    // A car against an object body without an owner, a figure box, another
    // plain body: recorded and new, but no message.
    fixture::StartRace();
    fixture::PutCar(0, &car, 1, PLAYER_LOCAL);
    MovableBody figure;
    PhysicsObject a, b;
    car.velocity = Vec3f{0.0f, 0.0f, -1.0f};
    AddImpact(&object, &car, &kUp);
    AddImpact(&figure, &car, &kUp);
    ASSERT_EQ(CurrentImpacts.count, 0) << "the car moves away from both";
    car.velocity = Vec3f{0.0f, 0.0f, 1.0f};
    AddImpact(&object, &car, &kUp);
    AddImpact(&figure, &car, &kUp);
    b.velocity = Vec3f{0.0f, 0.0f, 1.0f};
    AddImpact(&a, &b, &kUp);
    EXPECT_EQ(ProcessImpacts(), 3);
    EXPECT_EQ(BundleMessageCount(), 0);
}

TEST_F(ImpactTest, ObjectHitBlamesTheNearestLocalCar) {
    fixture::StartRace();
    TestCar near, nearer, far;
    near.radius = nearer.radius = far.radius = 1.0f;
    near.referencePosition = Metres(2.0f, 0, 0);
    nearer.referencePosition = Metres(0, 1.5f, 0);
    far.referencePosition = Metres(10.0f, 0, 0);
    fixture::PutCar(0, &far, 1, PLAYER_LOCAL);
    fixture::PutCar(3, &near, 2, PLAYER_LOCAL);
    fixture::PutCar(7, &nearer, 3, PLAYER_LOCAL);
    const FixVec spot = Metres(0, 0, 0);

    ReportObjectHit(&spot, 1.5f);
    EXPECT_EQ(BundleMessageCount(), 0) << "only while a game view exists";

    GameViewFlags.exists = true;
    ReportObjectHit(&spot, 1.5f);
    ASSERT_EQ(BundleMessageCount(), 1);
    int length = 0;
    const uint8_t* m = BundleMessage(0, &length);
    EXPECT_EQ(std::vector<uint8_t>(m, m + length), (std::vector<uint8_t>{'2', 3, 2, 0}));

    // The nearest car is driven from elsewhere: nobody is blamed, not even
    // the next one; while a multiplayer replay plays nothing is sent.
    CurrentRace->players[7].desc.kind = 1;
    ReportObjectHit(&spot, 1.5f);
    CurrentRace->players[7].desc.kind = PLAYER_LOCAL;
    GameViewFlags.mprPlayback = true;
    ReportObjectHit(&spot, 1.5f);
    EXPECT_EQ(BundleMessageCount(), 1);
}

TEST_F(ImpactTest, KnockedObjectIsReportedOnlyBeforeTheStartOnALayoutWithARoute) {
    struct Case {
        bool started;
        uint8_t route;
        int packets;
    } cases[] = {{false, 1, 1}, {true, 1, 0}, {false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "started " << c.started << ", route " << int(c.route));
        fixture::ResetGlobals();
        EmptyWorld.loaded = true;
        fixture::StartRace();
        GameViewFlags.exists = true;
        GameViewFlags.raceRunning = c.started;
        LayoutHasRoute = c.route;
        TestCar car;
        car.radius = 1.0f;
        car.referencePosition = Metres(1.0f, 0, 0);
        fixture::PutCar(0, &car, 4, PLAYER_LOCAL);
        // A cone at rest, owned by a layout object, set moving by a knock.
        PhysicsObject cone;
        ASSERT_TRUE(BuildBox(&cone, BoxShape{.hx = 0.2f, .hy = 0.2f, .hz = 0.3f}, Metres(0, 0, 0.3f)));
        LayoutObject layoutObject(0, 0);
        cone.owner = &layoutObject;
        cone.awake = 0;
        cone.velocity = Vec3f{2.0f, 0.0f, 0.0f};
        cone.Step(0.01f, 0.0f);
        EXPECT_EQ(cone.awake, 1);
        ASSERT_EQ(BundleMessageCount(), c.packets);
        if (c.packets) {
            int length = 0;
            const uint8_t* m = BundleMessage(0, &length);
            EXPECT_EQ(std::vector<uint8_t>(m, m + length), (std::vector<uint8_t>{'2', 4, 2, 0}));
        }
        EXPECT_EQ(layoutObject.hidden, 1) << "the knocked object is marked as moved";
        cone.owner = nullptr;
    }
}

TEST_F(ImpactTest, TwoCarsCollideAndReportOnce) {
    EmptyWorld.loaded = true;
    EmptyWorld.gravity = 0.0f;
    fixture::StartRace();
    TestCar a, b;
    ASSERT_TRUE(BuildBox(&a, BoxShape{}, Metres(0, 0, 5.0f)));
    ASSERT_TRUE(BuildBox(&b, BoxShape{}, Metres(1.6f, 0.1f, 5.05f)));
    a.velocity = Vec3f{3.0f, 0.0f, 0.0f};
    fixture::PutCar(0, &a, 4, PLAYER_LOCAL);
    fixture::PutCar(1, &b, 2, PLAYER_LOCAL);
    PhysicsObjectList list{};
    list.entries[list.count++] = &a;
    list.entries[list.count++] = &b;
    ActivePhysicsList = &list;
    int reported = 0, touchingSteps = 0;
    for (int i = 0; i < 100; ++i) {
        reported += fixture::StepScene(&list);
        if (PreviousImpacts.count) ++touchingSteps;
    }
    ActivePhysicsList = nullptr;
    EXPECT_GT(touchingSteps, 1) << "the contact lasts several steps";
    EXPECT_EQ(reported, 1);
    ASSERT_EQ(BundleMessageCount(), 1);
    int length = 0;
    const uint8_t* m = BundleMessage(0, &length);
    ASSERT_EQ(length, CAR_CONTACT_MESSAGE_BYTES);
    EXPECT_EQ(m[0], MSG_CAR_CONTACT);
    EXPECT_EQ(m[8], 2) << "the lower player id first";
    EXPECT_EQ(m[24], 4);
    int strength = m[2] | (m[3] << 8);
    EXPECT_GE(strength, 3);
    EXPECT_LE(strength, 30);
    // The bodies bounced apart.
    EXPECT_LT(a.velocity.x, b.velocity.x);
}

}  // namespace
