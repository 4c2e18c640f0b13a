// The session tables and the rules of race length, votes and the texts of
// a session; the multiplayer race control's requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "net/controlpackets.h"
#include "net/flow.h"
#include "net/framing.h"
#include "net/mprace.h"
#include "net/packetcheck.h"
#include "net/session.h"
#include "net_fixture.h"
#include "race/gameview.h"
#include "race/session.h"
#include "session_fixture.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"
#include "support/session_helpers.h"
#include "world/world.h"

namespace {

using Bytes = std::vector<uint8_t>;
using netfix::OnScreen;
using netfix::Packet;

class SessionTables : public netfix::SessionTest {
protected:
    void TearDown() override {
        netfix::SessionTest::TearDown();
        GameMode = 0;
    }
    PlayerSlot* Add(const char* name, uint8_t id, int laps, bool finished = false) {
        PlayerDesc d{};
        std::strncpy(d.name, name, sizeof d.name - 1);
        d.playerId = id;
        PlayerSlot* s = race->AddPlayer(d);
        s->car = new Car;
        s->race.laps = uint16_t(laps);
        s->race.finished = finished ? 1 : 0;
        return s;
    }
};

TEST_F(SessionTables, TheLapsByteGivesLapsHoursOrNeither) {
    struct Case {
        int v, laps, hours;
        const char* text;
    } cases[] = {
        {0, 0, 0, "practice"},
        {1, 1, 0, "race 1 lap"},
        {100, 100, 0, "race 100 laps"},
        {101, 110, 0, "race 110 laps"},
        {190, 1000, 0, "race 1000 laps"},
        {191, 0, 1, "race 1 hour"},
        {238, 0, 48, "race 48 hours"},
        {239, 0, 0, nullptr},
        {255, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(LapsFromLapsByte(c.v), c.laps);
        EXPECT_EQ(HoursFromLapsByte(c.v), c.hours);
        race->laps = uint8_t(c.v);
        EXPECT_EQ(GetRaceLaps(), c.laps);
        EXPECT_EQ(GetRaceHours(), c.hours);
        char text[32];
        FormatRaceLength(text, sizeof text, c.v);
        if (c.text) EXPECT_STREQ(text, c.text);
    }
}

TEST_F(SessionTables, PackedTimesAreCappedAtAnHour) {
    struct Case {
        uint32_t t;
        Bytes msh, hmsh;
    } cases[] = {
        {12345, {2, 3, 45, 0}, {0, 2, 3, 45, 0}},
        {400000, {60, 0, 0, 0}, {1, 6, 40, 0, 0}},
        {0, {0, 0, 0, 0}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        uint8_t msh[4], hmsh[5];
        PackTimeMSH(msh, c.t);
        PackTimeHMSH(hmsh, c.t);
        EXPECT_EQ(Bytes(msh, msh + 4), c.msh) << c.t;
        EXPECT_EQ(Bytes(hmsh, hmsh + 5), c.hmsh) << c.t;
    }
}

TEST_F(SessionTables, TheRaceDistanceWaitsForUnfinishedCarsOnTheSameLap) {
    race->laps = 5;
    Add("leader", 1, 5);
    PlayerSlot* other = Add("other", 2, 5);
    EXPECT_FALSE(IsRaceDistanceCovered(5, 0, 0)) << "another unfinished car has 5 laps too";
    other->race.finished = 1;
    EXPECT_TRUE(IsRaceDistanceCovered(5, 0, 0));
    EXPECT_FALSE(IsRaceDistanceCovered(4, 0, 0));
    race->laps = 192;  // two hours
    other->race.laps = 1;
    other->race.finished = 0;
    EXPECT_FALSE(IsRaceDistanceCovered(3, 719999, 0));
    EXPECT_TRUE(IsRaceDistanceCovered(3, 720000, 0));
    CurrentRace = nullptr;
    EXPECT_FALSE(IsRaceDistanceCovered(99, 9999999, 0)) << "no race";
}

TEST_F(SessionTables, ConnectionsAreFoundByUcidAndByName) {
    sessionfix::Connection(1, 7, "^1Mara", "mara");
    sessionfix::Connection(2, 9, "Jon", "JON");
    sessionfix::Connection(3, 11, "Jonny", "jon");
    EXPECT_EQ(FindConnIndexByUCID(9), 2);
    EXPECT_EQ(FindConnIndexByUCID(0), 0) << "the host is not a guest";
    EXPECT_EQ(FindConnIndexOfUCID(0), 0);
    EXPECT_EQ(FindConnIndexOfUCID(99), -1);
    EXPECT_EQ(FindGuestByUCID(0), nullptr);
    EXPECT_EQ(FindConnInfoByUCID(11), &Session.connections[3]);
    EXPECT_EQ(FindConnByUserName("Jon"), 2) << "the first, ignoring case";
    EXPECT_EQ(FindConnByUniqueUserName("jon"), -1) << "two connections of that user name";
    EXPECT_EQ(FindConnByUniqueUserName("MARA"), 1);
    EXPECT_EQ(FindConnByName("Mara"), 1) << "the unique user name";
    EXPECT_EQ(FindConnByName("Jonny"), 3) << "else the driver name";
    EXPECT_STREQ(DisplayName(&Session.connections[0]), "HOST");
    EXPECT_STREQ(DisplayName(&Session.connections[2]), "JON");
    Session.connections[2].userName[0] = 0;
    EXPECT_STREQ(DisplayName(&Session.connections[2]), "Jon");
    Session.connections[2].playerName[0] = 0;
    EXPECT_STREQ(DisplayName(&Session.connections[2]), "?");
    // The display order by driver name, colour codes aside, equal names in
    // the order of the table.
    std::strcpy(Session.connections[2].playerName, "Jon");
    sessionfix::Connection(4, 12, "^3Jon", "twin");
    SortConnectionsByName();
    EXPECT_EQ(Bytes(Session.displayOrder, Session.displayOrder + 4), (Bytes{2, 4, 3, 1}));
}

TEST_F(SessionTables, VotesNeedHalfTheConnectionsAtMostEight) {
    const int cases[][2] = {{1, 1}, {2, 1}, {3, 2}, {5, 3}, {15, 8}, {16, 8}, {20, 8}, {48, 8}};
    for (const auto& c : cases) {
        Session.connectionCount = c[0];
        EXPECT_EQ(VotesNeeded(), c[1]) << c[0] << " connections";
    }
}

TEST_F(SessionTables, AKickVoteWithoutAVoteInProgressSendsNothing) {
    netfix::Listener l;
    netfix::AdmittedPeer host;
    netfix::Admit(l, &host, 0);
    sessionfix::Guest(1);
    CastKickVote();
    EXPECT_EQ(ConnTable.records[host.position].sendBuffer.used, 0) << "nothing to the host";
    EXPECT_EQ(netfix::CountMessages("No vote in progress"), 1);
    // With a vote the guest's agreement goes to the host.
    Session.vote.action = 2;
    Session.vote.target = 9;
    CastKickVote();
    FlushAllConnections();
    EXPECT_EQ(netfix::ReadAtLeast(host.far, 6), (Bytes{5, FRAME_CONTROL, MP_VOTE, 2, 9, 0}));
}

// ---- Race control's requests ----------------------------------------------------

TEST_F(SessionTables, AGuestsRaceRequestsWithinFourSecondsSendOne) {
    Add("me", 1, 0);
    for (bool guest : {true, false}) {
        SCOPED_TRACE(guest ? "guest" : "host");
        ResetLocalSession();
        if (guest) sessionfix::Guest(1);
        ClearOutgoingBundle();
        ProgramTimeMs = 10000;
        EXPECT_EQ(RequestRestart(), 1);
        ProgramTimeMs += 3999;
        EXPECT_EQ(RequestRestart(), guest ? 0 : 1);
        EXPECT_EQ(RequestEndRace(), guest ? 0 : 1) << "the requests share one time";
        EXPECT_EQ(BundleMessageCount(), guest ? 1 : 3);
        ProgramTimeMs += 1;
        EXPECT_EQ(RequestEndRace(), 1);
        int n = 0;
        const uint8_t* last = BundleMessage(BundleMessageCount() - 1, &n);
        EXPECT_EQ(Bytes(last, last + n), (Bytes{MP_RACE_ACTION, 0, 0, 0}));
    }
    ProgramTimeMs = 0;
}

TEST_F(SessionTables, TheGridOrderFollowsTheResults) {
    for (const char* name : {"A", "B", "C"}) Add(name, uint8_t(name[0] - 'A' + 1), 3);
    race->resultCount = 3;
    const char* finish[3] = {"B", "C", "A"};
    for (int r = 0; r < 3; ++r) std::strcpy(race->results[r].name, finish[r]);
    const int32_t option = Options.raceStart;
    struct Case {
        int mode;
        Bytes ids;  // empty: nothing queued
    } cases[] = {{0, {}}, {1, {2, 3, 1}}, {2, {1, 3, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Options.raceStart = c.mode;
        ClearOutgoingBundle();
        SendGridOrder();
        if (c.ids.empty()) {
            EXPECT_EQ(BundleMessageCount(), 0);
            continue;
        }
        int n = 0;
        const uint8_t* p = BundleMessage(0, &n);
        ASSERT_EQ(n, 44);
        EXPECT_EQ(p[0], MP_PLAYER_ORDER);
        EXPECT_EQ(p[1], 3);
        EXPECT_EQ(Bytes(p + 4, p + 7), c.ids);
    }
    // A random order lists every player once.
    Options.raceStart = 3;
    ClearOutgoingBundle();
    SendGridOrder();
    int n = 0;
    const uint8_t* p = BundleMessage(0, &n);
    Bytes ids(p + 4, p + 7);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (Bytes{1, 2, 3}));
    Options.raceStart = option;
}

TEST_F(SessionTables, SystemMessagesAreSizedByTheirText) {
    const struct {
        size_t length;
        int size;
    } cases[] = {{0, 8}, {3, 8}, {4, 12}, {127, 132}};
    for (const auto& c : cases) {
        char* text = BeginSystemMessage(2);
        std::memset(text, 'x', c.length);
        EXPECT_EQ(SystemMessageSize(), c.size) << c.length;
    }
    // Sent, it is shown here too.
    std::strcpy(BeginSystemMessage(0), "Track closes soon");
    SendSystemMessage();
    EXPECT_TRUE(OnScreen("Track closes soon"));
}

TEST_F(SessionTables, TheJoinBlockingCountdownRunsTwelveSecondsFromTheStart) {
    auto world = std::make_unique<World>();
    world->loadState = 0;
    CurrentWorld = world.get();
    GameView view{};
    CurrentGameView = &view;
    sessionfix::LiveHost(true);
    race->laps = 3;
    race->startSeconds = 10;
    char text[64];
    struct Case {
        uint32_t step;
        const char* shown;  // null: not blocked
    } cases[] = {{1000 + 350, "A race is starting (9)"},
                 {1000, "A race is starting (12)"},
                 {1000 + 1199, "A race is starting (1)"},
                 {1000 + 1200, nullptr},
                 {999, nullptr}};
    for (const Case& c : cases) {
        race->stepCounter = c.step;
        const bool blocked = FormatJoinBlockedCountdown(text, sizeof text, "A race is starting");
        EXPECT_EQ(blocked, c.shown != nullptr) << c.step;
        if (c.shown) EXPECT_STREQ(text, c.shown);
    }
    CurrentGameView = nullptr;
}

TEST_F(SessionTables, TheLocalDriversJoinRequestCarriesNoNameAndTheHostGivesItTheConnections) {
    auto world = std::make_unique<World>();
    world->startCount = 4;
    CurrentWorld = world.get();
    std::strcpy(Session.connections[0].playerName, "Host Driver");
    SafeCopy(Options.selectedCar, CarName(0), sizeof Options.selectedCar);
    // Seen on its way: the join request as sent.
    static Bytes sent;
    SessionHooks.onControlPacket = [](const uint8_t* p, int, int n) { sent.assign(p, p + n); };
    EXPECT_EQ(SendJoinRequest(0), 1);
    SessionHooks = PacketHooks{};
    ASSERT_EQ(sent.size(), 96u);
    EXPECT_EQ(sent[0], MP_JOIN_REQUEST);
    EXPECT_EQ(Bytes(sent.begin() + 4, sent.begin() + 36), Bytes(32, 0));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent.data() + 68), 3), CarCode(0));
    // The host (this side) admits it under the connection's name.
    ClearOutgoingBundle();
    OnControlPacket(sent.data(), 0, 96);
    ASSERT_EQ(BundleMessageCount(), 1);
    int n = 0;
    const uint8_t* p = BundleMessage(0, &n);
    ASSERT_EQ(n, 68);
    EXPECT_EQ(p[0], MP_NEW_PLAYER);
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 4), "Host Driver");
    EXPECT_EQ(p[41], 1) << "the first free player id";
    EXPECT_EQ(Session.connections[0].joinRequestPending, 1);
    // A second request before the first is played is refused as a repeat.
    OnControlPacket(sent.data(), 0, 96);
    EXPECT_EQ(BundleMessageCount(), 1);
    EXPECT_TRUE(OnScreen(NumberedMessage(58)));
}

TEST_F(SessionTables, TheSelectedCarMustBeOneTheSessionAllows) {
    SafeCopy(Options.selectedCar, CarName(3), sizeof Options.selectedCar);
    EXPECT_EQ(CheckSelectedCar(), 1);
    EXPECT_STREQ(Options.selectedCar, CarName(3));
    Session.allowedCarMask = ~(1u << 3);
    EXPECT_EQ(CheckSelectedCar(), 0);
    EXPECT_STREQ(Options.selectedCar, FirstCarModelName()) << "the default car instead";
    // In a live session the change is told to the others.
    sessionfix::Guest(1);
    SafeCopy(Options.selectedCar, CarName(3), sizeof Options.selectedCar);
    ClearOutgoingBundle();
    EXPECT_EQ(CheckSelectedCar(), 0);
    ASSERT_EQ(BundleMessageCount(), 1);
    int n = 0;
    const uint8_t* p = BundleMessage(0, &n);
    EXPECT_EQ(p[0], MP_SELECTED_CAR);
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 4), FirstCarModelName());
    DedicatedMode = 1;
    EXPECT_EQ(CheckSelectedCar(), 0);
    EXPECT_STREQ(Options.selectedCar, "") << "a dedicated host drives no car";
    DedicatedMode = 0;
}

}  // namespace
