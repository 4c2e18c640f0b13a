// The initial state of a session: the host's phases as they reach a new
// guest's socket, and the guest's appliers taking them in.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "car/car.h"
#include "car/carcatalogue.h"
#include "net/flow.h"
#include "net/framing.h"
#include "net/initialstate.h"
#include "net/packetcheck.h"
#include "net/session.h"
#include "net/syncreport.h"
#include "net_fixture.h"
#include "platform/bytes.h"
#include "race/session.h"
#include "session_fixture.h"
#include "shell/messagelist.h"
#include "support/session_helpers.h"
#include "world/layout.h"
#include "world/layout_fixture.h"
#include "world/world.h"

namespace {

using Bytes = std::vector<uint8_t>;
using netfix::OnScreen;
using netfix::Packet;

class InitialState : public netfix::SessionTest {
protected:
    void SetUp() override {
        netfix::SessionTest::SetUp();
        sessionfix::LiveHost(true);
        sessionfix::Connection(1, 4, "Newcomer", "newbie");
        netfix::Admit(listener, &guest, 1);
    }
    // The packets of the raw frames the new guest was sent.
    std::vector<Bytes> Sent() {
        TcpSendBuffer& b = ConnTable.records[guest.position].sendBuffer;
        std::vector<Bytes> out;
        for (int at = 0; at < b.used; at += b.data[at] + 1)
            out.emplace_back(b.data + at + 1, b.data + at + 1 + b.data[at]);
        b.used = 0;
        return out;
    }
    static Bytes Types(const std::vector<Bytes>& packets) {
        Bytes out;
        for (const Bytes& p : packets) out.push_back(p[0]);
        return out;
    }
    PlayerSlot* Add(const char* name, uint8_t id, uint8_t connection, bool car) {
        PlayerDesc d{};
        std::strncpy(d.name, name, sizeof d.name - 1);
        d.playerId = id;
        d.connectionId = connection;
        PlayerSlot* s = race->AddPlayer(d);
        if (car) {
            s->car = new Car;
            std::strcpy(s->carInfo.carName, "Car");
        }
        return s;
    }

    netfix::Listener listener;
    netfix::AdmittedPeer guest;
};

TEST_F(InitialState, WithoutPlayersAndResultsOnlyTheConnectionsAndTheSessionGo) {
    SendInitialState(guest.position);
    const std::vector<Bytes> sent = Sent();
    EXPECT_EQ(Types(sent), (Bytes{MP_NEW_CONNECTION, MP_NEW_CONNECTION, MP_SESSION_STATE}));
    EXPECT_EQ(sent[1][1], 4) << "UCID";
    EXPECT_STREQ(reinterpret_cast<const char*>(sent[1].data() + 4), "Newcomer");
    EXPECT_STREQ(reinterpret_cast<const char*>(sent[1].data() + 36), "newbie");
    EXPECT_EQ(sent[0][2], 1) << "the host is admin";
    for (const Bytes& p : sent) EXPECT_EQ(CheckPacketSize(p.data(), int(p.size())), 0) << int(p[0]);
}

TEST_F(InitialState, SixtyOneLayoutObjectsGoInChunksOfThirtyThirtyAndOne) {
    auto* w = new World();
    CurrentWorld = w;
    layoutfix::CanModel(w, 30, 0.15f, 0.5f, MODEL_PHYSICS_MOVABLE);
    for (int first = 0; first < 61; first += 30) {
        LayoutObjectsPacket p{LAYOUT_PACKET_TYPE, 0, 0, LAYOUT_ADD_FROM_FILE, {}};
        for (int k = first; k < 61 && k < first + 30; ++k)
            p.records[p.count++] = LayoutRecord{int16_t(16 * 3 * k), 64, 8, LAYOUT_KEEPS_HEIGHT, 30, 0};
        ASSERT_TRUE(OnLayoutPacket(reinterpret_cast<const uint8_t*>(&p), 4 + 8 * p.count, false));
    }
    ASSERT_EQ(w->runTimeObjectCount, 61);
    SendInitialState(guest.position);
    const std::vector<Bytes> sent = Sent();
    ASSERT_GE(sent.size(), 3u);
    const int counts[3] = {30, 30, 1}, last[3] = {0, 0, 1};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(sent[k][0], MP_LAYOUT_OBJECTS);
        EXPECT_EQ(sent[k][1], counts[k]) << k;
        EXPECT_EQ(sent[k][2], last[k]) << k;
        EXPECT_EQ(sent[k].size(), size_t(4 + 8 * counts[k]));
    }
    EXPECT_EQ(sent[3][0], MP_NEW_CONNECTION) << "no light object is lit";
    // A guest's world takes them all.
    auto* mine = new World();
    layoutfix::CanModel(mine, 30, 0.15f, 0.5f, MODEL_PHYSICS_MOVABLE);
    CurrentWorld = mine;
    ResetInitialCounts();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(JoinInitialState(int(sent[k].size()), sent[k].data()), 0);
    EXPECT_EQ(mine->runTimeObjectCount, 61);
    EXPECT_EQ(InitialCounts.objects, 61);
    CurrentWorld = nullptr;
    delete mine;
    delete w;
}

TEST_F(InitialState, NinePlayersGiveTwoRaceStatePacketsTheSecondWithOneRecord) {
    for (uint8_t i = 0; i < 9; ++i) Add(("p" + std::to_string(i)).c_str(), uint8_t(i + 1), i, true);
    race->players[8].car->finished = 1;
    race->players[8].car->raceStateWord = 2;
    SendRaceStates(guest.position, true);
    std::vector<Bytes> frames;
    TcpSendBuffer& b = ConnTable.records[guest.position].sendBuffer;
    for (int at = 0; at < b.used; at += b.data[at] + 1) {
        EXPECT_EQ(b.data[at + 1], FRAME_CONTROL) << "a resync goes as control packets";
        frames.emplace_back(b.data + at + 2, b.data + at + 1 + b.data[at]);
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0][1], 0);
    EXPECT_EQ(frames[1][1], 8) << "the first player of the second group";
    EXPECT_EQ(frames[1][2], 1) << "its one car is in state 2";
    EXPECT_EQ(frames[1][4], 1) << "finished";
    EXPECT_EQ(Bytes(frames[1].begin() + 20, frames[1].end()), Bytes(7 * 16, 0)) << "seven empty records";
}

TEST_F(InitialState, AGuestTakesTheWholeSessionAndEndsWithItsState) {
    // The host's session: two players (one with a car and its choice), a
    // result, the race settings.
    PlayerSlot* host = Add("Hoster", 1, 0, true);
    host->carInfo.Set(CarName(0));
    host->car->dentCount = 1;
    host->car->dents[0] = CarDent{3, 40, 1234};
    Add("Waiting", 2, 1, false);
    race->resultCount = 1;
    std::strcpy(race->results[0].name, "Hoster");
    race->results[0].totalTime = 12345;
    race->startSeconds = 9;
    Session.raceLaps = 7;
    Session.qualifyingMinutes = 10;
    Session.wind = 2;
    Session.packetRate = 8;
    Session.playDelay = 30;
    Session.sessionData[0] = 25;
    SetFlowRace(1, 3, 9000, 28000);
    SendInitialState(guest.position);
    const std::vector<Bytes> sent = Sent();
    EXPECT_EQ(Types(sent),
              (Bytes{MP_NEW_PLAYER, MP_CAR_INFO, MP_CAR_WEAR, MP_CAR_DAMAGE, MP_NEW_PLAYER, MP_RESULT,
                     MP_NEW_CONNECTION, MP_NEW_CONNECTION, MP_RESULTS_RESYNC, MP_SESSION_STATE}));
    // The guest's side, from nothing.
    race->FreePlayerObjects();
    race->Reset();
    ResetLocalSession();
    LocalIsServer = 0;
    ResetSession(0, SESSION_CONNECTIONS);
    ResetInitialCounts();
    for (size_t k = 0; k < sent.size(); ++k)
        EXPECT_EQ(JoinInitialState(int(sent[k].size()), sent[k].data()), k + 1 == sent.size() ? 1 : 0) << k;
    ASSERT_EQ(race->playerCount, 2);
    EXPECT_STREQ(race->players[0].desc.name, "Hoster");
    EXPECT_EQ(race->players[0].desc.kind, PLAYER_REMOTE) << "another side's driver";
    EXPECT_STREQ(race->players[0].carInfo.carName, CarName(0));
    EXPECT_EQ(race->players[0].storedWear[0], MP_CAR_WEAR);
    EXPECT_EQ(race->players[0].storedDamage[4], 3);
    EXPECT_EQ(race->players[0].race.laps, 3);
    EXPECT_EQ(race->players[0].race.bestLap, 9000u);
    EXPECT_EQ(CurrentFlowRace(1).raceTime, 28000u);
    ASSERT_EQ(race->resultCount, 1);
    EXPECT_EQ(race->results[0].totalTime, 12345u);
    ASSERT_EQ(Session.connectionCount, 2);
    EXPECT_EQ(Session.connections[1].ucid, 4);
    EXPECT_STREQ(Session.connections[1].userName, "newbie");
    EXPECT_EQ(Session.localIndex, 1) << "the newcomer is the last connection";
    EXPECT_TRUE(Session.multiplayer);
    EXPECT_EQ(Session.raceLaps, 7);
    EXPECT_EQ(race->laps, 7);
    EXPECT_EQ(race->startSeconds, 9);
    EXPECT_EQ(Session.qualifyingMinutes, 10);
    EXPECT_EQ(Session.wind, 2);
    EXPECT_EQ(Session.packetRate, 8);
    EXPECT_EQ(Session.playDelay, 30);
    EXPECT_EQ(Session.sessionData[0], 25);
    EXPECT_EQ(InitialCounts.players, 2);
    EXPECT_EQ(InitialCounts.connections, 2);
    EXPECT_EQ(InitialCounts.results, 1);
}

TEST_F(InitialState, AnUnexpectedOrMisSizedPacketEndsTheJoinWithItsReason) {
    LocalIsServer = 0;
    ResetSession(0, SESSION_CONNECTIONS);
    const struct Case {
        Bytes packet;
        const char* reason;
    } cases[] = {
        {Bytes(12, 0), "IPC : PACKET ERROR (0)"},
        {[] {
             Bytes p(12, 0);
             p[0] = MP_CLOCK_SYNC;
             return p;
         }(),
         "IPC : UNEXPECTED PACKET (34)"},
        {[] {
             Bytes p(60, 0);
             p[0] = MP_NEW_PLAYER;
             return p;
         }(),
         "IPC : PACKET ERROR (4)"},
        {[] {
             Bytes p(4, 0);
             p[0] = MP_READY;
             return p;
         }(),
         "IPC : UNEXPECTED PACKET (14)"},
    };
    for (const Case& c : cases) {
        ResetMessageLists();
        EXPECT_EQ(JoinInitialState(int(c.packet.size()), c.packet.data()), -1) << c.reason;
        EXPECT_TRUE(OnScreen(c.reason)) << c.reason;
        EXPECT_EQ(Session.connectionCount, 0) << "nothing taken";
        EXPECT_EQ(race->playerCount, 0);
    }
}

}  // namespace
