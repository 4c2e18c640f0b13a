// Control packets on the host: votes, chat, join requests, track changes,
// travel reports, the comparison of sync reports, and the refusal of
// malformed packets, which change nothing. The host's guests are admitted
// records on loopback sockets; what reaches them is read back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/language.h"
#include "base/services.h"
#include "base/text.h"
#include "net/controlpackets.h"
#include "net/flow.h"
#include "net/framing.h"
#include "net/outside_standin.h"
#include "net/packetcheck.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "net/syncreport.h"
#include "net_fixture.h"
#include "platform/bytes.h"
#include "race/session.h"
#include "remote/dexlink.h"
#include "session_fixture.h"
#include "shell/command_services_standin.h"
#include "shell/messagelist.h"
#include "support/fakemaster.h"
#include "support/session_helpers.h"
#include "support/testutil.h"
#include "world/world.h"

namespace {

using Bytes = std::vector<uint8_t>;
using netfix::OnScreen;
using netfix::Packet;

class ControlPackets : public netfix::SessionTest {
protected:
    void SetUp() override {
        netfix::SessionTest::SetUp();
        ResetOutsideCalls();
        ResetCommandServicesStandIn();
    }
    void TearDown() override {
        netfix::SessionTest::TearDown();
        HostTracksFile[0] = 0;
        ResetCommandServicesStandIn();
    }
    // A live host with guests of UCIDs 1 .. n at connections 1 .. n.
    void Host(int guests) {
        sessionfix::LiveHost(true);
        for (int g = 1; g <= guests; ++g) {
            const std::string name = "Guest " + std::to_string(g);
            sessionfix::Connection(g, uint8_t(g), name.c_str(), ("user" + std::to_string(g)).c_str());
            netfix::Admit(listener, &peers[g], uint8_t(g));
        }
    }
    // What has been queued to a guest's record since the last look.
    Bytes Queued(int g) {
        TcpSendBuffer& b = ConnTable.records[peers[g].position].sendBuffer;
        Bytes out(b.data, b.data + b.used);
        b.used = 0;
        return out;
    }
    // The control packets of queued frames.
    static std::vector<Bytes> Packets(const Bytes& frames) {
        std::vector<Bytes> out;
        for (size_t at = 0; at + 1 < frames.size(); at += frames[at] + 1u)
            if (frames[at + 1] == FRAME_CONTROL)
                out.emplace_back(frames.begin() + long(at) + 2, frames.begin() + long(at) + 1 + frames[at]);
        return out;
    }
    void Handle(int c, const Bytes& p) { OnControlPacket(p.data(), c, int(p.size())); }

    netfix::Listener listener;
    netfix::AdmittedPeer peers[6];
};

// ---- Votes -------------------------------------------------------------------------

TEST_F(ControlPackets, AKickVoteOfFiveConnectionsNeedsThreeAndIgnoresOtherTargets) {
    Host(4);
    Session.sessionFlags = SESSION_FLAG_GUEST_VOTES;
    Session.connections[3].admin = 1;
    // Neither the host nor an admin can be voted against.
    Handle(1, {MP_VOTE, 1, 0, 0});
    Handle(1, {MP_VOTE, 1, 3, 0});
    EXPECT_EQ(Session.vote.action, 0);
    EXPECT_TRUE(Queued(2).empty());
    // A vote against guest 4.
    Handle(1, {MP_VOTE, 1, 4, 0});
    ASSERT_EQ(Session.vote.action, 1);
    EXPECT_EQ(Session.vote.counted, 1);
    EXPECT_EQ(Session.vote.needed, 3);
    EXPECT_STREQ(Session.vote.targetUser, "user4");
    const std::vector<Bytes> state = Packets(Queued(2));
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0].size(), size_t(VOTE_STATE_BYTES));
    EXPECT_EQ(state[0][0], MP_VOTE_STATE);
    EXPECT_TRUE(OnScreen("Guest 1^8 voted to kick Guest 4^8 (user4^8) [1/3] (press 1)"));
    // Another target, another action and the same voter are ignored.
    Handle(2, {MP_VOTE, 1, 2, 0});
    Handle(2, {MP_VOTE, 2, 4, 0});
    Handle(1, {MP_VOTE, 1, 4, 0});
    EXPECT_TRUE(Queued(2).empty()) << "nothing broadcast";
    EXPECT_EQ(Session.vote.counted, 1);
    // Two more votes pass it.
    Handle(2, {MP_VOTE, 1, 4, 0});
    EXPECT_EQ(Session.vote.counted, 2);
    Queued(1);
    Handle(3, {MP_VOTE, 1, 4, 0});
    EXPECT_EQ(Session.connections[4].leaveReason, LEAVE_KICKED);
    for (int g = 1; g <= 3; ++g) EXPECT_EQ(Session.connections[g].leaveReason, LEAVE_NONE) << g;
    EXPECT_EQ(Session.vote.action, 0) << "cleared";
    EXPECT_EQ(Session.connections[1].kickVoteCast, 0);
    EXPECT_TRUE(OnScreen("Guest 3^8 completed the vote"));
    const std::vector<Bytes> done = Packets(Queued(1));
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(done.back(), (Bytes{MP_VOTE, 1, 0, 3}));
}

TEST_F(ControlPackets, AGuestTakesItsHostsVoteStateOnlyWhenItIsWellFormed) {
    sessionfix::Connection(1, 1, "Mine", "me");
    sessionfix::Connection(2, 2, "Target", "them");
    sessionfix::Guest(1);
    VoteState v{};
    v.type = MP_VOTE_STATE;
    v.action = 2;
    v.target = 2;
    v.counted = 1;
    v.needed = 2;
    std::strcpy(v.targetUser, "them");
    std::strcpy(v.targetPlayer, "Target");
    const Bytes good(reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + sizeof v);
    Bytes counted = good, open = good;
    counted[3] = 200;
    std::memset(open.data() + 8, 'u', 24);
    for (const Bytes& bad : {counted, open}) {
        Handle(0, bad);
        EXPECT_EQ(Session.vote.action, 0);
    }
    Handle(0, good);
    EXPECT_EQ(Session.vote.action, 2);
    EXPECT_TRUE(OnScreen("voted to ban Target^8 (them^8) [1/2] (press 1)"));
    Handle(0, {MP_VOTE, 0, 0, 0});
    EXPECT_EQ(Session.vote.action, 0);
    EXPECT_TRUE(OnScreen("Vote cancelled"));
}

// ---- Chat ----------------------------------------------------------------------------

TEST_F(ControlPackets, ChatIsRelayedWithItsSenderButAProgramsPrefixLineIsNot) {
    Host(2);
    // A program of the remote link that reads lines beginning with '!'.
    Dexlink::State.open = true;
    Dexlink::State.udpSocket = plat::NO_SOCKET;
    Dexlink::State.slots[0].state = Dexlink::DLC_UDP_READY;
    Dexlink::State.slots[0].prefix = '!';
    Bytes hello = Packet({MP_TEXT, 12, 0, 0}, 12);
    std::memcpy(hello.data() + 4, "hello", 5);
    Handle(1, hello);
    const std::vector<Bytes> relayed = Packets(Queued(2));
    ASSERT_EQ(relayed.size(), 1u);
    EXPECT_EQ(relayed[0][2], 1) << "the sender's UCID";
    EXPECT_STREQ(reinterpret_cast<const char*>(relayed[0].data() + 4), "hello");
    Bytes prefixed = hello;
    std::memcpy(prefixed.data() + 4, "!run", 5);
    Handle(1, prefixed);
    EXPECT_TRUE(Queued(2).empty()) << "shown on the host only";
    Bytes open = hello;
    open[11] = 'x';  // not terminated inside the packet
    Handle(1, open);
    EXPECT_TRUE(Queued(2).empty());
    Dexlink::State.slots[0].state = Dexlink::DLC_FREE;
    Dexlink::State.slots[0].prefix = 0;
    Dexlink::State.open = false;
}

// ---- Join requests and track changes ---------------------------------------------------

TEST_F(ControlPackets, AJoinRequestWithANameOfTwentyFourCharactersIsNotHandled) {
    Host(1);
    Bytes join = Packet({MP_JOIN_REQUEST}, 96);
    join[37] = 2;  // a computer driver
    std::memset(join.data() + 4, 'n', 24);
    Handle(1, join);
    EXPECT_EQ(BundleMessageCount(), 0);
    EXPECT_TRUE(Queued(1).empty()) << "not even a refusal";
    auto world = std::make_unique<World>();
    world->startCount = 4;
    CurrentWorld = world.get();
    join[27] = 0;
    Handle(1, join);
    EXPECT_EQ(BundleMessageCount(), 1) << "with a terminated name it joins";
    CurrentWorld = nullptr;
}

TEST_F(ControlPackets, ATrackChangeIsRewrittenToTheConfigurationTheTracksFileNames) {
    Host(1);
    Session.connections[1].admin = 1;
    SetSessionTrack("velkorring", 1, 0, 0);
    ASSERT_TRUE(testutil::WriteText("tracks_only2.txt", "VE2\n"));
    SafeCopy(HostTracksFile, "tracks_only2.txt", sizeof HostTracksFile);
    Bytes change = Packet({MP_TRACK_CHANGE, 1, 0, 0}, 36);
    std::memcpy(change.data() + 4, "velkorring", 10);
    Handle(1, change);
    ASSERT_EQ(BundleMessageCount(), 0) << "the session's own configuration, not enabled";
    std::vector<Bytes> told = Packets(Queued(1));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0][0], MP_HOST_TEXT);
    EXPECT_STREQ(reinterpret_cast<const char*>(told[0].data() + 4), "VE1 is not enabled on this host");
    // Another track of the same site asked: the site's listed configuration.
    SetSessionTrack("blackwood", 1, 0, 0);
    Handle(1, change);
    ASSERT_EQ(BundleMessageCount(), 1);
    int n = 0;
    const uint8_t* queued = BundleMessage(0, &n);
    EXPECT_EQ(n, 36);
    EXPECT_EQ(queued[1], 2) << "rewritten to configuration 2";
    EXPECT_EQ(queued[2], 0);
    // Without admin rights the refusal is the numbered message's English text.
    ClearOutgoingBundle();
    Session.connections[1].admin = 0;
    Handle(1, change);
    EXPECT_EQ(BundleMessageCount(), 0);
    told = Packets(Queued(1));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(told[0].data() + 4), EnglishNumberedMessage(45));
}

// ---- Travel reports --------------------------------------------------------------------

TEST_F(ControlPackets, TravelReportsReachTheMasterServerWithLongDistancesMarked) {
    Host(1);
    fakemaster::FakeMaster master;
    ASSERT_TRUE(master.Link(MASTER_REGISTER_HOST));
    Session.masterReports = 1;
    Session.connections[1].masterId = 0x01020304;
    const uint16_t cases[][2] = {{4000, 65533}, {2048, 2048}, {65535, 65535}, {65534, 65534}, {100, 100}};
    for (const auto& c : cases) {
        Handle(1, {MP_TRAVEL_REPORT, 7, uint8_t(c[0]), uint8_t(c[0] >> 8)});
        const fakemaster::MasterPacketRead m = fakemaster::ReadMasterPacket(master.Wait());
        EXPECT_EQ(m.type, 7);
        ASSERT_EQ(m.data.size(), 8u);
        EXPECT_EQ(plat::LoadLe32(m.data.data()), 0x01020304u);
        EXPECT_EQ(plat::LoadLe16(m.data.data() + 4), c[1]) << c[0];
        EXPECT_EQ(m.data[6], 7);
    }
}

// ---- Sync reports --------------------------------------------------------------------------

TEST_F(ControlPackets, ReportsThatDifferMakeAGuestOutOfSyncAndOnlyResultsAreResyncedFiveTimes) {
    Host(1);
    Bytes own(SYNC_REPORT_BYTES);
    BuildSyncReport(own.data(), 0x1234);
    // The host's check: its own report, the guest's expected.
    auto check = [&](const Bytes& guest) {
        std::memcpy(Session.connections[0].syncReport, own.data(), SYNC_REPORT_BYTES);
        Session.ownReportBuilt = 1;
        Session.connections[1].syncReportPending = 1;
        Session.processedSteps += 1200;  // the next check of the cycle
        Handle(1, guest);
    };
    check(own);
    EXPECT_EQ(Session.connections[1].inSyncConfirmed, 1) << "the same report";
    EXPECT_EQ(Session.connections[1].leaveReason, 0);

    // A guest never confirmed whose results alone differ is sent the race
    // states again, five times at most; then it is out.
    Session.connections[1].inSyncConfirmed = 0;
    Bytes results = own;
    results[1 + SYNC_CLASS_RES] ^= 1;
    for (int k = 1; k <= 5; ++k) {
        check(results);
        EXPECT_EQ(Session.connections[1].resyncCount, k);
        EXPECT_EQ(Session.connections[1].leaveReason, 0);
    }
    check(results);
    EXPECT_EQ(Session.connections[1].leaveReason, LEAVE_NEVER_IN_SYNC);
    std::vector<Bytes> told = Packets(Queued(1));
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), (Bytes{MP_SYNC_VERDICT, 2, 0, 0}));
    EXPECT_TRUE(OnScreen("user1^1 : JOOS - RES"));

    struct Case {
        const char* what;
        bool confirmed;
        int cls;  // the class byte changed, -1 the main word
        uint8_t reason;
        const char* text;
    } cases[] = {
        {"a confirmed guest's car", true, 11, LEAVE_OUT_OF_SYNC, "user1^1 : OOS - CAR"},
        {"a new guest's connections", false, 2, LEAVE_NEVER_IN_SYNC, "user1^1 : JOOS - CONNS"},
        {"only the main word", true, -1, LEAVE_OUT_OF_SYNC, "user1^1 : OOS - MAIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetMessageLists();
        Session.connections[1].leaveReason = 0;
        Session.connections[1].inSyncConfirmed = c.confirmed ? 1 : 0;
        Session.connections[1].resyncCount = 0;
        Bytes guest = own;
        if (c.cls >= 0)
            guest[1 + c.cls] ^= 0x10;
        else
            guest[16] ^= 1;
        check(guest);
        EXPECT_EQ(Session.connections[1].leaveReason, c.reason);
        EXPECT_TRUE(OnScreen(c.text));
    }
    // A report that comes when none is expected is not compared.
    Session.connections[1].leaveReason = 0;
    Session.connections[1].syncReportPending = 0;
    Handle(1, results);
    EXPECT_EQ(Session.connections[1].leaveReason, 0);
}

// ---- Malformed packets ------------------------------------------------------------------

// What a control packet could change on the host.
struct HostState {
    Bytes bytes;
    explicit HostState(const RaceSession& race) {
        Add(&Session, sizeof Session);
        Add(&race.playerCount, sizeof race.playerCount);
        for (int i = 0; i < race.playerCount; ++i) Add(&race.players[i].desc, sizeof(PlayerDesc));
        Add(OutgoingBundle, OutgoingBundle[0]);
    }
    void Add(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
};

TEST_F(ControlPackets, AMalformedControlPacketFromAGuestIsRefusedAndChangesNothing) {
    Host(2);
    fakemaster::FakeMaster master;
    ASSERT_TRUE(master.Link(MASTER_REGISTER_HOST));
    Session.masterReports = 1;
    Session.connections[1].admin = 1;
    Session.sessionFlags = SESSION_FLAG_GUEST_VOTES | SESSION_FLAG_RESETS;
    PlayerDesc other{};
    std::strcpy(other.name, "other");
    other.playerId = 5;
    other.connectionId = 2;
    race->AddPlayer(other);
    Bytes longName = Packet({MP_JOIN_REQUEST}, 96);
    std::memset(longName.data() + 4, 'x', 24);
    Bytes openText = Packet({MP_TEXT, 12, 0, 0}, 12);
    std::memset(openText.data() + 4, 'y', 8);
    Bytes openTrack = Packet({MP_TRACK_CHANGE, 1}, 36);
    std::memset(openTrack.data() + 4, 't', 32);
    Bytes layout = Packet({MP_LAYOUT_OBJECTS, 2, 0, 1}, 12);  // two records said, one there
    const struct Case {
        const char* what;
        Bytes packet;
    } cases[] = {
        {"a join request of 95 bytes", Packet({MP_JOIN_REQUEST}, 95)},
        {"a join request with an unterminated name", longName},
        {"a chat line without its end", openText},
        {"a track change with an unterminated name", openTrack},
        {"the host's vote state from a guest", Packet({MP_VOTE_STATE}, 56)},
        {"the host's clock from a guest", Packet({MP_CLOCK_SYNC}, 12)},
        {"a system message from a guest", Packet({MP_SYSTEM_MESSAGE, 8}, 8)},
        {"a type no packet has", Packet({120}, 4)},
        {"a type of no control path", Packet({MP_CAR_INFO}, 212)},
        {"a car reset of another connection's player", Packet({MP_CAR_RESET, 5}, 24)},
        {"a vote against an unknown connection", {MP_VOTE, 1, 77, 0}},
        {"an admin's kick of an unknown connection", {MP_ADMIN_ACTION, 77, 0, 0}},
        {"layout records short of their count", layout},
        {"a sync report of 19 bytes", Packet({MP_SYNC_REPORT}, 19)},
        {"nothing at all", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HostState before(*race);
        // Over the guest's socket as a control frame.
        Bytes frame = {uint8_t(c.packet.size() + 1), FRAME_CONTROL};
        frame.insert(frame.end(), c.packet.begin(), c.packet.end());
        ASSERT_EQ(plat::SendSocket(peers[1].far, frame.data(), int(frame.size())), int(frame.size()));
        ConnRecord* r = &ConnTable.records[peers[1].position];
        ASSERT_TRUE(netfix::WaitUntil([&] {
            ConnRecord::Receive(r, OnReceivedFrame);
            return r->receivedCount == 0 && plat::PollSocket(r->socket, CONN_EVENTS_STREAM) == 0;
        }));
        EXPECT_EQ(HostState(*race).bytes, before.bytes);
        EXPECT_TRUE(master.Take().empty()) << "nothing told to the master server";
        EXPECT_TRUE(Queued(1).empty());
        EXPECT_TRUE(Queued(2).empty());
    }
    // The same link goes on carrying good packets.
    Bytes hello = Packet({MP_TEXT, 8, 0, 0}, 8);
    hello[4] = 'h';
    Bytes frame = {9, FRAME_CONTROL};
    frame.insert(frame.end(), hello.begin(), hello.end());
    ASSERT_EQ(plat::SendSocket(peers[1].far, frame.data(), int(frame.size())), int(frame.size()));
    ConnRecord* r = &ConnTable.records[peers[1].position];
    const TcpSendBuffer& toOther = ConnTable.records[peers[2].position].sendBuffer;
    EXPECT_TRUE(netfix::WaitUntil([&] {
        ConnRecord::Receive(r, OnReceivedFrame);
        return toOther.used > 0;
    })) << "relayed to the other guest";
}

}  // namespace
