// Car state packets: the packing of directions and speeds, when a car's
// state goes out, the host's relay of its guests' states, and a state
// packed on one side moving the remote copy on another.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "car/car.h"
#include "car/car_fixture.h"
#include "net/carstate.h"
#include "net/flow.h"
#include "net/framing.h"
#include "net/session.h"
#include "net_fixture.h"
#include "platform/bytes.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "support/session_helpers.h"

namespace {

using Bytes = std::vector<uint8_t>;

float FloatAt(const uint8_t* p) {
    const uint32_t u = plat::LoadLe32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

TEST(CarState, DirectionsKeepTheTopTenBitsOfEachUnitComponent) {
    struct Case {
        float x, y, z;
        uint32_t packed;
    } cases[] = {
        {0, 0, 0, 0},                           // at rest: zero divided by 0.01
        {1, 0, 0, 0x7FC00000u},                 // +511 in bits 22..31
        {0, -1, 0, 0x00201000u},                // -511 in bits 12..21
        {0, 0, 1, 0x000007FCu},                 // +511 in bits 2..11
        {0, 0, 0.001f, 51u << 2},               // below the least length: 0.1 of a unit
        {3, 0, 4, (306u << 22) | (408u << 2)},  // the unit vector (0.6, 0, 0.8)
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackDirection(c.x, c.y, c.z), c.packed) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(PackDirection(c.x, c.y, c.z) & 3u, 0u) << "the low bits stay clear";
    }
}

class CarStateSending : public ::testing::Test {
protected:
    void SetUp() override {
        InitNetLock();
        netfix::ResetNet();
        ResetLocalSession();
        race.reset(new RaceSession);
        race->Reset();
        CurrentRace = race.get();
        GameMode = GAME_LIVE;
        race->stepCounter = 1000;
        sessionfix::LiveHost(true);
    }
    void TearDown() override {
        race->FreePlayerObjects();
        CurrentRace = nullptr;
        netfix::ResetNet();
        ResetLocalSession();
        ClearPositionRelay();
        GameMode = 0;
    }
    PlayerSlot* Add(uint8_t id, uint8_t connection, bool remote) {
        PlayerDesc d{};
        std::snprintf(d.name, sizeof d.name, "p%d", id);
        d.playerId = id;
        d.connectionId = connection;
        PlayerSlot* s = race->AddPlayer(d);
        s->car = new Car;
        s->car->remote = remote;
        return s;
    }
    // A guest at a connection whose positions go by TCP.
    void Guest(int c) {
        sessionfix::Connection(c, uint8_t(c), "g");
        netfix::Admit(listener, &peers[c], uint8_t(c));
        ConnTable.records[peers[c].position].positionRoute = 1;
    }
    // The car state frames queued to a guest since the last look, each as
    // its entries.
    std::vector<Bytes> Frames(int c) {
        TcpSendBuffer& b = ConnTable.records[peers[c].position].sendBuffer;
        std::vector<Bytes> out;
        for (int at = 0; at < b.used; at += b.data[at] + 1)
            if (b.data[at + 1] == FRAME_POSITIONS)
                out.emplace_back(b.data + at + 2, b.data + at + 1 + b.data[at]);
        b.used = 0;
        return out;
    }

    netfix::Listener listener;
    netfix::AdmittedPeer peers[5];
    std::unique_ptr<RaceSession> race;
};

TEST_F(CarStateSending, AnUnchangedCarIsSentEveryBudgetAndAGearChangeAtTheRate) {
    Guest(1);
    Session.packetRate = 6;  // 100 / 6: every 16 hundredths
    PlayerSlot* own = Add(1, 0, false);
    SendCarStatePackets();
    std::vector<Bytes> sent = Frames(1);
    ASSERT_EQ(sent.size(), 1u) << "the first state goes at once";
    ASSERT_EQ(sent[0].size(), size_t(CAR_STATE_BYTES));
    EXPECT_EQ(sent[0][2], 1) << "player id";
    EXPECT_FLOAT_EQ(FloatAt(sent[0].data() + 36), 0.01f) << "a car at rest: the least speed";
    EXPECT_EQ(plat::LoadLe32(sent[0].data() + 40), 0u) << "and no direction";
    EXPECT_EQ(own->car->send.budget, CAR_SEND_BUDGET_FULL);
    // Nothing changes: the next goes after the whole budget, 1.28 s.
    for (uint32_t t = 1001; t < 1128; ++t) {
        race->stepCounter = t;
        SendCarStatePackets();
    }
    EXPECT_TRUE(Frames(1).empty());
    race->stepCounter = 1128;
    SendCarStatePackets();
    EXPECT_EQ(Frames(1).size(), 1u);
    // A change of gear changes state byte A: the budget is gone and the
    // next state goes at the packet rate's interval.
    own->car->gear = 3;
    race->stepCounter = 1143;
    SendCarStatePackets();
    EXPECT_TRUE(Frames(1).empty()) << "not before 16 hundredths";
    race->stepCounter = 1144;
    SendCarStatePackets();
    sent = Frames(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][8] & 15, 3);
    // Steering changes take their change score off the budget.
    own->car->send.budget = CAR_SEND_BUDGET_FULL;
    own->car->inputs[INPUT_STEER] = 0;
    own->car->send.lastInputs[0] = 65535;
    own->car->AccumulateSendChanges();
    EXPECT_EQ(own->car->send.changeScore, 65535 >> 6);
    EXPECT_EQ(own->car->send.budget, CAR_SEND_BUDGET_FULL - (65535 >> 6));
    // Remote cars and cars of other connections are not this side's to send.
    Add(2, 0, true);
    Add(3, 1, false);
    race->stepCounter = 2000;
    SendCarStatePackets();
    sent = Frames(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][2], 1);
}

TEST_F(CarStateSending, TheHostRelaysThreeEntriesAFrameAndNeverBackToTheirSender) {
    for (int c = 1; c <= 3; ++c) Guest(c);
    // Guest 1 drives cars 1..3, guest 2 cars 4 and 5.
    for (uint8_t id = 1; id <= 5; ++id) Add(id, id <= 3 ? 1 : 2, true);
    Session.started = true;
    Session.startMs = plat::TimeMs() - 20000;
    UpdateNetTime();
    Session.stepZeroNetTime = NetworkTime() - race->stepCounter;
    for (uint8_t id = 1; id <= 5; ++id) {
        uint8_t e[CAR_STATE_BYTES] = {};
        plat::StoreLe16(e, uint16_t(NetTime - 2));
        e[2] = id;
        QueuePositionForRelay(e, id <= 3 ? 1 : 2);
    }
    EXPECT_EQ(PositionRelayCount(), 5);
    EXPECT_EQ(race->players[0].positionPending, 1) << "applied to the host's copy too";
    EXPECT_EQ(race->players[0].positionStep, race->stepCounter - 2);
    // The first three (guest 1's) to the others, then the last two.
    const int firstFrame[4] = {0, 0, 3, 3}, secondFrame[4] = {0, 2, 0, 2};
    for (const int* expected : {firstFrame, secondFrame}) {
        RelayPositions();
        for (int c = 1; c <= 3; ++c) {
            const std::vector<Bytes> sent = Frames(c);
            const int entries = sent.empty() ? 0 : int(sent[0].size()) / CAR_STATE_BYTES;
            EXPECT_LE(sent.size(), 1u) << "one frame per connection";
            EXPECT_EQ(entries, expected[c]) << "connection " << c;
        }
    }
    EXPECT_EQ(PositionRelayCount(), 0);
    // Late entries are dropped; an entry of another connection's car, and a
    // second of the same car, replace nothing.
    uint8_t late[CAR_STATE_BYTES] = {};
    plat::StoreLe16(late, uint16_t(NetTime - 50));
    late[2] = 1;
    QueuePositionForRelay(late, 1);
    uint8_t foreign[CAR_STATE_BYTES] = {};
    plat::StoreLe16(foreign, NetTime);
    foreign[2] = 2;
    QueuePositionForRelay(foreign, 2);
    EXPECT_EQ(PositionRelayCount(), 0);
    for (int k = 0; k < 2; ++k) {
        uint8_t e[CAR_STATE_BYTES] = {};
        plat::StoreLe16(e, uint16_t(NetTime - 1 + k));
        e[2] = 3;
        QueuePositionForRelay(e, 1);
    }
    EXPECT_EQ(PositionRelayCount(), 1) << "the newer entry of a car takes the older one's place";
    // A position for a car this program drives itself is reported, never
    // applied or relayed.
    PlayerSlot* local = Add(6, 3, false);
    uint8_t wrong[CAR_STATE_BYTES] = {};
    plat::StoreLe16(wrong, NetTime);
    wrong[2] = 6;
    QueuePositionForRelay(wrong, 3);
    EXPECT_EQ(local->positionPending, 0);
    EXPECT_EQ(PositionRelayCount(), 1);
    EXPECT_EQ(netfix::CountMessages("UDP : PosPacket for non-remote car"), 1);
}

TEST(CarState, AStatePackedHereMovesTheRemoteCopyThere) {
    std::unique_ptr<Car> own(carfx::LoadCar("BNB")), copy(carfx::LoadCar("BNB"));
    ASSERT_TRUE(own && copy);
    copy->remote = 1;
    own->referencePosition = FixVec{120 << 16, -35 << 16, 2 << 16};
    own->velocity = Vec3f{12.0f, -5.0f, 0.5f};
    own->angularMomentum = Vec3f{0.0f, 0.0f, 300.0f};
    own->gear = 4;
    uint8_t entry[CAR_STATE_BYTES];
    PackCarState(*own, 7, 1234, entry);
    EXPECT_EQ(plat::LoadLe16(entry), 1234);
    EXPECT_EQ(entry[2], 7);
    EXPECT_EQ(entry[3], 0);
    CarMovementRecord record;
    std::memcpy(record.bytes, entry, CAR_STATE_BYTES);
    copy->StepRemote(&record, copy->stepCounter);
    EXPECT_EQ(copy->referencePosition.x, own->referencePosition.x);
    EXPECT_EQ(copy->referencePosition.y, own->referencePosition.y);
    EXPECT_EQ(copy->gear, 4);
    const float speed = std::sqrt(12.0f * 12.0f + 5.0f * 5.0f + 0.25f);
    EXPECT_NEAR(copy->speed, speed, 1e-4f);
    // A direction of 10 bits a component: within 0.2 % of the speed.
    EXPECT_NEAR(copy->velocity.x, 12.0f, 0.03f);
    EXPECT_NEAR(copy->velocity.y, -5.0f, 0.03f);
    EXPECT_NEAR(copy->velocity.z, 0.5f, 0.03f);
}

}  // namespace
