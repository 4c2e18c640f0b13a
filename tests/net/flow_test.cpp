#include <gtest/gtest.h>

#include <vector>

#include "net/flow.h"
#include "net/packetcheck.h"
#include "net_fixture.h"
#include "platform/bytes.h"
#include "support/session_helpers.h"

using namespace netfix;

namespace {

struct Played {
    int index;
    int32_t step;
    std::vector<uint8_t> packet;
};
std::vector<Played> g_played;
std::vector<std::vector<uint8_t>> g_control;

int RecordGame(ConnInfo*, int index, const uint8_t* packet, int length) {
    g_played.push_back(Played{index, Session.processedSteps, std::vector<uint8_t>(packet, packet + length)});
    return 0;
}

void RecordControl(const uint8_t* packet, int, int length) {
    g_control.emplace_back(packet, packet + length);
}

using Bytes = std::vector<uint8_t>;

// A message list of the given packets.
Bytes List(std::initializer_list<Bytes> packets) {
    Bytes out;
    for (const Bytes& p : packets) {
        out.push_back(uint8_t(p.size()));
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// A kind-0 frame [length][0][time][echo][list].
Bytes BundleFrame(uint16_t time, uint16_t echo, const Bytes& list) {
    Bytes f = {uint8_t(5 + list.size()), FRAME_BUNDLE,  uint8_t(time),
               uint8_t(time >> 8),       uint8_t(echo), uint8_t(echo >> 8)};
    f.insert(f.end(), list.begin(), list.end());
    return f;
}

void PlayAll() {
    for (int i = 0; i < 10000 && HasUnprocessedSteps(); ++i) PlayFlowStep();
}

Bytes NewPlayer() {
    Bytes p(68, 0);
    p[0] = MP_NEW_PLAYER;
    return p;
}

const Bytes kReady = {MP_READY, 1, 0, 0};
const Bytes kWind = {MP_WIND, 2, 0, 0};

class NetFlow : public ::testing::Test {
protected:
    void SetUp() override {
        InitNetLock();
        ResetNet();
        ResetLocalSession();
        SessionHooks.onGamePacket = RecordGame;
        SessionHooks.onControlPacket = RecordControl;
        PacketFlow::Reset();
        ClearOutgoingBundle();
        NetTime = 0;
        LocalIsServer = 1;
        g_played.clear();
        g_control.clear();
    }
    void TearDown() override {
        ResetNet();
        SessionHooks = PacketHooks{};
        ResetLocalSession();
        PacketFlow::Reset();
        ClearOutgoingBundle();
    }

    // A host with guests of UCIDs 7 and 9 at connections 1 and 2, each an
    // admitted record with a loopback socket.
    void MakeHost(Listener& l, AdmittedPeer* g1, AdmittedPeer* g2) {
        Session.multiplayer = true;
        Session.stepLead = FLOW_STEP_LEAD;
        Session.connectionCount = 3;
        sessionfix::Connection(1, 7, "Mara", "Mara");
        sessionfix::Connection(2, 9, "Jon", "Jon");
        Admit(l, g1, 1);
        Admit(l, g2, 2);
        std::strcpy(ConnTable.records[g1->position].userName, "Mara");
        std::strcpy(ConnTable.records[g2->position].userName, "Jon");
    }

    // Sends bytes from the far end and lets the host read them all.
    void Deliver(AdmittedPeer& from, const Bytes& bytes) {
        ASSERT_EQ(plat::SendSocket(from.far, bytes.data(), int(bytes.size())), int(bytes.size()));
        ConnRecord* r = &ConnTable.records[from.position];
        ASSERT_TRUE(WaitUntil(
            [&] { return (plat::PollSocket(r->socket, CONN_EVENTS_STREAM) & plat::SOCKET_READ) != 0; }));
        WaitUntil([&] {
            ConnRecord::Receive(r, OnReceivedFrame);
            return r->receivedCount == 0;
        });
    }
};

}  // namespace

TEST_F(NetFlow, EmergencySendAtTheBundleLimit) {
    const Bytes big(244, 0);
    Session.multiplayer = true;  // a host with no guest admitted yet
    QueueGamePacket(kReady.data(), 4);
    EXPECT_EQ(OutgoingBundle[0], 11);
    ClearShownMessages();
    QueueGamePacket(big.data(), 244);  // 11 + 244 + 1 = 256 > 253
    EXPECT_EQ(CountMessages("Emergency send"), 1);
    EXPECT_EQ(OutgoingBundle[0], 251);
    EXPECT_EQ(BundleMessageCount(), 1);
    EXPECT_EQ(Flow.steps, 1) << "the first message went out in its own step";
    ClearOutgoingBundle();
    ClearShownMessages();
    QueueGamePacket(big.data(), 244);  // 6 + 244 + 1 = 251
    EXPECT_EQ(ShownMessageCount(), 0);
    EXPECT_EQ(OutgoingBundle[0], 251);
    // Too big for any bundle, or queued while a multiplayer replay plays.
    const Bytes huge(247, 0);
    QueueGamePacket(huge.data(), 247);
    Session.mprPlayback = true;
    QueueGamePacket(kReady.data(), 4);
    EXPECT_EQ(BundleMessageCount(), 1);
}

TEST_F(NetFlow, ASinglePlayerStepOfMoreThanABundlePlaysWholeAtItsStepWithoutEmergencySend) {
    // 32 cars setting off at the green light: 32 race events of 16 bytes,
    // twice what a bundle holds.
    ClearShownMessages();
    for (int i = 0; i < 32; ++i) {
        Bytes event(16, 0);
        event[0] = 0x5C;
        event[1] = uint8_t(i + 1);
        QueueGamePacket(event.data(), 16);
    }
    const Bytes tail = {MP_WIND, 3, 0, 0};
    QueueGamePacket(tail.data(), 4);
    EXPECT_EQ(CountMessages("Emergency send"), 0);
    EXPECT_EQ(Flow.steps, 0) << "no step closed before the step's end";
    NetTime = 1;
    FlushOutgoingBundle();
    EXPECT_EQ(Flow.steps, 1);
    PlayAll();
    ASSERT_EQ(g_played.size(), 33u);
    for (size_t i = 0; i < g_played.size(); ++i) {
        EXPECT_EQ(g_played[i].step, 0) << i;
        EXPECT_EQ(g_played[i].index, 0) << "the host's own, " << i;
        if (i < 32) EXPECT_EQ(g_played[i].packet[1], i + 1) << "in the order queued";
    }
    EXPECT_EQ(g_played.back().packet, tail);
}

TEST_F(NetFlow, SinglePlayerMessagesPlayAtTheirStepInOrder) {
    Session.started = true;
    plat::SetTestClock(true, 5000);
    Session.startMs = 5000 - 30;
    UpdateNetTime();
    EXPECT_EQ(NetTime, 3);
    QueueGamePacket(kReady.data(), 4);
    QueueGamePacket(kWind.data(), 4);
    FlushOutgoingBundle();
    EXPECT_EQ(Flow.steps, 3) << "the own step, then empty steps up to the net time";
    EXPECT_EQ(OutgoingBundle[0], BUNDLE_HEAD);
    plat::AdvanceTestClock(20);
    UpdateNetTime();
    FlushOutgoingBundle();  // an empty bundle still closes a step
    EXPECT_EQ(Flow.steps, 5);
    PlayAll();
    plat::SetTestClock(false);
    ASSERT_EQ(g_played.size(), 2u);
    EXPECT_EQ(g_played[0].packet, kReady);
    EXPECT_EQ(g_played[1].packet, kWind);
    EXPECT_EQ(g_played[0].step, 0);
    EXPECT_EQ(g_played[0].index, 0);
    EXPECT_EQ(Session.processedSteps, 5);
}

TEST_F(NetFlow, LagBytesAndTheirFrame) {
    const int cases[][2] = {{-5, 0},     {0, 0},      {1, 1},      {100, 100}, {150, 105},
                            {1000, 190}, {1500, 195}, {6000, 240}, {7000, 240}};
    for (const auto& c : cases) EXPECT_EQ(EncodeLag(c[0]), c[1]) << c[0];
    Session.connectionCount = 3;
    Session.connections[1].measuredDifference = 40;
    Session.connections[1].echoReceived = 30;
    Session.connections[2].answerAwaited = 1;
    Session.connections[2].awaitedSince = 100;
    NetTime = 1300;  // waited 1200 hundredths for connection 2
    uint8_t frame[256];
    ASSERT_EQ(BuildLagFrame(frame), 1);
    EXPECT_EQ(frame[0], 3);
    EXPECT_EQ(frame[1], FRAME_LAG);
    EXPECT_EQ(frame[2], 70);
    EXPECT_EQ(frame[3], 192);
    EXPECT_EQ(Session.connections[2].lag, 192);
    NetTime = 1349;
    EXPECT_EQ(BuildLagFrame(frame), 0) << "at most every 50 hundredths";
    NetTime = 1350;
    EXPECT_EQ(BuildLagFrame(frame), 1);
}

TEST_F(NetFlow, RingGrowsWhileWrappedAndKeepsItsOrder) {
    PacketFlow::Reset(16);
    for (int i = 0; i < 12; ++i) PacketFlow::PushByte(uint8_t(i));
    for (int i = 0; i < 12; ++i) ASSERT_EQ(PacketFlow::ReadByte(), i);
    // Read index at 12: the next bytes wrap, then fill the ring.
    for (int i = 0; i < 40; ++i) PacketFlow::PushByte(uint8_t(100 + i));
    EXPECT_EQ(Flow.capacity, 64);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(PacketFlow::ReadByte(), 100 + i) << i;
    EXPECT_EQ(PacketFlow::ReadByte(), 0) << "empty";
}

TEST_F(NetFlow, HostRelaysAGuestBundleToEveryConnectionAndPlaysIt) {
    Listener l;
    AdmittedPeer g1, g2;
    MakeHost(l, &g1, &g2);
    NetTime = 500;
    Deliver(g1, BundleFrame(480, 12, List({kReady, kWind})));
    EXPECT_EQ(Session.connections[1].measuredDifference, 20);
    EXPECT_EQ(Session.connections[1].echoReceived, 12);
    EXPECT_TRUE(Session.relayDone);
    FlushAllConnections();
    const Bytes relay = {12, FRAME_RELAYED, 7, 4, MP_READY, 1, 0, 0, 4, MP_WIND, 2, 0, 0};
    EXPECT_EQ(ReadAtLeast(g1.far, relay.size()), relay) << "the sender gets its own bundle back";
    EXPECT_EQ(ReadAtLeast(g2.far, relay.size()), relay);

    // The host's own bundle closes the step and leads its net time by 50.
    QueueGamePacket(kWind.data(), 4);
    FlushOutgoingBundle();
    EXPECT_EQ(Flow.steps, 550);
    FlushAllConnections();
    const Bytes own = ReadAtLeast(g2.far, 14);
    ASSERT_GE(own.size(), 14u);
    EXPECT_EQ(own[0], 10);
    EXPECT_EQ(own[1], FRAME_BUNDLE);
    EXPECT_EQ(plat::LoadLe16(&own[2]), 500);
    EXPECT_EQ(own[6], 4);
    EXPECT_EQ(own[11], 3) << "the lag frame follows";
    EXPECT_EQ(own[12], FRAME_LAG);
    EXPECT_EQ(Session.connections[2].answerAwaited, 1);

    PlayFlowStep();
    ASSERT_EQ(g_played.size(), 3u);
    EXPECT_EQ(g_played[0].index, 1);
    EXPECT_EQ(g_played[0].packet, kReady);
    EXPECT_EQ(g_played[1].packet, kWind);
    EXPECT_EQ(g_played[2].index, 0) << "the host's own list closes the step";
}

TEST_F(NetFlow, BadMessageStopsRelayAndPlay) {
    Listener l;
    AdmittedPeer g1, g2;
    MakeHost(l, &g1, &g2);
    struct Case {
        const char* what;
        Bytes list;
        const char* reason;
    } cases[] = {
        {"host-only type", List({kReady, {MP_PLAY_DELAY, 5, 0, 0}}), "Mara^1 : Bad Packet (12)"},
        {"new player from a guest", List({kReady, NewPlayer()}), "Mara^1 : Bad Packet (4)"},
        {"wrong size", List({kReady, {MP_WIND, 1}}), "Bad Packet (29)"},
        {"length past the end", Bytes{4, MP_READY, 1, 0, 0, 9, MP_WIND}, "Packet Overflow"},
    };
    for (const Case& c : cases) {
        Session.connections[1].leaveReason = 0;
        Session.relayDone = false;
        ClearShownMessages();
        TcpSendBuffer& toOther = ConnTable.records[g2.position].sendBuffer;
        toOther.used = 0;
        Deliver(g1, BundleFrame(0, 0, c.list));
        EXPECT_FALSE(Session.relayDone) << c.what;
        // The other guest hears only the host's notice of the kick.
        ASSERT_GE(toOther.used, 3) << c.what;
        EXPECT_EQ(toOther.used, toOther.data[0] + 1) << c.what;
        EXPECT_EQ(toOther.data[1], FRAME_CONTROL) << c.what;
        EXPECT_EQ(toOther.data[2], MP_SYSTEM_MESSAGE) << c.what;
        EXPECT_EQ(Flow.steps, 0) << c.what;
        EXPECT_EQ(Session.connections[1].leaveReason, LEAVE_BAD_PACKET) << c.what;
        EXPECT_EQ(CountMessages(c.reason), 1) << c.what << ": " << LastShownMessage();
    }
    // A connection with a leave reason is not listened to any more.
    Deliver(g1, BundleFrame(0, 0, List({kReady})));
    EXPECT_FALSE(Session.relayDone);
    EXPECT_TRUE(g_played.empty());
}

TEST_F(NetFlow, HostRefusesFrameKindsAndControlPacketsThatBreakTheTable) {
    Listener l;
    AdmittedPeer g1, g2;
    MakeHost(l, &g1, &g2);
    // A control packet that passes, one from a guest of a host-only type, a
    // text whose byte 1 lies.
    Deliver(g1, {5, FRAME_CONTROL, MP_TRACK_LOADED, 0, 0, 0});
    Deliver(g1, {13, FRAME_CONTROL, MP_CLOCK_SYNC, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Deliver(g1, {9, FRAME_CONTROL, MP_TEXT, 12, 0, 0, 'h', 'i', 0, 0});
    ASSERT_EQ(g_control.size(), 1u);
    EXPECT_EQ(g_control[0], (Bytes{MP_TRACK_LOADED, 0, 0, 0}));
    EXPECT_EQ(Session.connections[1].leaveReason, 0);

    Deliver(g2, {3, FRAME_RELAYED, 7, 0});
    EXPECT_EQ(Session.connections[2].leaveReason, LEAVE_BAD_PACKET);
    EXPECT_EQ(CountMessages("Jon^1 : Invalid packet type"), 1);
    OnReceivedFrame(5, 5, BundleFrame(0, 0, {}).data() + 1);
    EXPECT_STREQ(LastShownMessage(), "Invalid connection index");
}

TEST_F(NetFlow, GuestPlaysItsOwnRelayedBundleAtTheHostsStep) {
    LocalIsServer = 0;
    Session.multiplayer = true;
    Session.stepLead = FLOW_STEP_LEAD;
    Session.connectionCount = 3;
    Session.connections[1].ucid = 7;  // this guest
    Session.connections[2].ucid = 9;
    // The relay of our own bundle, then the host's empty bundle at net time 10.
    const Bytes relayed = {FRAME_RELAYED, 7, 4, MP_READY, 1, 0, 0};
    OnReceivedFrame(0, int(relayed.size()), relayed.data());
    const Bytes host = BundleFrame(10, 0, {});
    OnReceivedFrame(0, host[0], host.data() + 1);
    EXPECT_EQ(Flow.steps, 60) << "the host's stamp plus the lead";
    PlayFlowStep();
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].index, 1);
    EXPECT_EQ(g_played[0].step, 0);

    // Relays from unknown UCIDs or without messages are not kept; lag bytes
    // land in the connection records.
    const Bytes unknown = {FRAME_RELAYED, 8, 4, MP_READY, 1, 0, 0};
    OnReceivedFrame(0, int(unknown.size()), unknown.data());
    EXPECT_STREQ(LastShownMessage(), "Packet from unknown UCID 8");
    const Bytes empty = {FRAME_RELAYED, 9};
    OnReceivedFrame(0, 2, empty.data());
    EXPECT_STREQ(LastShownMessage(), "Unknown packet from UCID 9");
    const Bytes lag = {FRAME_LAG, 33, 44};
    OnReceivedFrame(0, 3, lag.data());
    EXPECT_EQ(Session.connections[2].lag, 44);
    const Bytes shortBundle = {FRAME_BUNDLE, 1, 0};
    OnReceivedFrame(0, 3, shortBundle.data());
    EXPECT_STREQ(LastShownMessage(), "Unknown packet");
    EXPECT_EQ(Flow.steps, 60);
}

TEST_F(NetFlow, BadSenderRules) {
    Session.connectionCount = 2;
    Session.connections[1].ucid = 7;
    const Bytes overflow = {4, MP_READY, 1, 0, 0, 8, MP_WIND};
    // A guest's list: refused from then on, leave reason 9, first message kept.
    ProcessMessageList(&Session.connections[1], 1, int(overflow.size()), overflow.data());
    EXPECT_EQ(g_played.size(), 1u);
    EXPECT_EQ(Session.connections[1].messagesRefused, 1);
    EXPECT_EQ(Session.connections[1].leaveReason, LEAVE_BAD_PACKET);
    ProcessMessageList(&Session.connections[1], 1, 5, overflow.data());
    EXPECT_EQ(g_played.size(), 1u) << "nothing more from it";

    // The host's own list: a guest leaves its host (it says so on the link
    // and closes it), the host ends a live session but not a replay.
    const Bytes bad = List({{MP_WIND, 0}});
    LocalIsServer = 0;
    Listener l;
    AdmittedPeer host;
    Admit(l, &host, 0);
    ProcessMessageList(&Session.connections[0], 0, int(bad.size()), bad.data());
    EXPECT_EQ(ReadAtLeast(host.far, 6), (Bytes{5, FRAME_CONTROL, MP_LEAVE, 0, 0, 0}));
    EXPECT_EQ(ConnTable.records[host.position].socket, plat::NO_SOCKET);
    Session.connections[0].messagesRefused = 0;
    LocalIsServer = 1;
    Session.multiplayer = true;
    Session.replay = true;
    ProcessMessageList(&Session.connections[0], 0, int(bad.size()), bad.data());
    EXPECT_EQ(Session.sessionEndRequest, 0);
    Session.replay = false;
    ProcessMessageList(&Session.connections[0], 0, int(bad.size()), bad.data());
    EXPECT_EQ(Session.sessionEndRequest, 4);
}
