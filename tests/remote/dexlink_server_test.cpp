// The Dexlink server's connections: the DLI, time-outs, the byte stream,
// the first checks of every packet, the slots and the send rules, against
// our own client over real sockets on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/text.h"
#include "dexlink_fixture.h"

namespace {

using DexlinkServer = dlfix::Server;
using dlc::Packet;

bool IsPingReply(const Packet& p, uint8_t reqI) {
    return p.Type() == dlc::DLP_TINY && p.U8(3) == dlc::TINY_PING_REPLY && p.ReqI() == reqI;
}

TEST_F(DexlinkServer, TheInitClampsVersionsAndIntervalsAndRefusesJoinRequestsOfVersion6) {
    struct Case {
        uint8_t version;
        uint16_t interval;
        uint16_t flags;
        bool admitted;
        uint8_t servedVersion;
        uint32_t steps;
        const char* line;
    };
    const Case cases[] = {
        {8, 0, 0, true, 8, 0, nullptr},
        {5, 30, 0, true, 6, 4, "Dexlink : version 5 requested - using 6"},
        {9, 20000, 0, true, 8, 800, "Dexlink : version 9 requested - using 8"},
        {7, 1234, dlc::DLF_REQ_JOIN, true, 7, 123, "Dexlink : version 7 requested - using 7"},
        {6, 100, dlc::DLF_REQ_JOIN, false, 0, 0, "Dexlink : DLF_REQ_JOIN - DexlinkVer must be at least 7"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.version));
        ClearShownMessages();
        dlc::Client client;
        dlc::Init init;
        init.version = c.version;
        init.intervalMs = c.interval;
        init.flags = c.flags;
        init.name = "prog" + std::to_string(n++);
        ASSERT_TRUE(client.ConnectTcp(port));
        ASSERT_TRUE(client.SendInit(init));
        if (c.admitted) {
            int slot = -1;
            for (int frame = 0; frame < 400 && slot < 0; ++frame) {
                Frame();
                for (int i = 0; i < Dexlink::SLOTS; ++i)
                    if (init.name == Dexlink::State.slots[i].name) slot = i;
                client.Pump(1);
            }
            ASSERT_GE(slot, 0);
            EXPECT_EQ(Dexlink::State.slots[slot].version, c.servedVersion);
            EXPECT_EQ(Dexlink::State.slots[slot].interval, c.steps);
            EXPECT_TRUE(Said("Dexlink - TCP : " + init.name));
        } else {
            EXPECT_TRUE(ExpectClose(client));
        }
        if (c.line) {
            EXPECT_TRUE(Said(c.line));
        }
    }
}

TEST_F(DexlinkServer, AnInitWithARequestIdIsAnsweredWithTheVersion) {
    dlc::Client c;
    dlc::Init init;
    init.reqI = 9;
    ASSERT_GE(Connect(c, init), 0);
    Packet v;
    ASSERT_TRUE(ExpectType(c, dlc::DLP_VER, &v));
    EXPECT_EQ(v.Size(), 20);
    EXPECT_EQ(v.ReqI(), 9);
    EXPECT_EQ(v.Text(4, 8), "0.7A");
    EXPECT_EQ(v.U8(18), 8) << "the server's protocol version";
}

TEST_F(DexlinkServer, ASecondInitIsRefusedAndARequestBeforeTheInitClosesTheConnection) {
    dlc::Client twice;
    const int slot = Connect(twice);
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(twice.SendInit({}));
    ASSERT_TRUE(Ping(twice, 1));
    EXPECT_TRUE(Said("Dexlink - TCP : already received DLI"));
    EXPECT_EQ(Dexlink::State.slots[slot].state, Dexlink::DLC_TCP_READY) << "it stays open";

    dlc::Client early;
    ASSERT_TRUE(early.ConnectTcp(port));
    ASSERT_TRUE(early.SendRaw(dlc::TinyPacket(dlc::TINY_PING, 2)));
    EXPECT_TRUE(ExpectClose(early));
    EXPECT_TRUE(Said("Dexlink : packet received before DLI packet"));
}

TEST_F(DexlinkServer, SilentProgramsAreKeptAliveAndThenDropped) {
    // Connected without a DLI: dropped after 5 s.
    dlc::Client mute;
    ASSERT_TRUE(mute.ConnectTcp(port));
    ASSERT_TRUE(SlotState(0, Dexlink::DLC_TCP_WAITING));
    RealTimeMs += Dexlink::INIT_TIMEOUT_MS;
    Frame();
    EXPECT_EQ(Dexlink::State.slots[0].state, Dexlink::DLC_TCP_WAITING) << "5000 ms is not yet more than 5000";
    RealTimeMs += 1;
    Frame();
    EXPECT_EQ(Dexlink::State.slots[0].state, Dexlink::DLC_FREE);
    EXPECT_TRUE(Said("Dexlink - TCP : did not receive DexlinkInit packet"));
    EXPECT_TRUE(ExpectClose(mute));

    // A ready program that says nothing: a keep-alive every 30 s, dropped
    // after 70 s; anything it sends counts.
    dlc::Client quiet;
    dlc::Init init;
    init.name = "quiet";
    const int slot = Connect(quiet, init);
    ASSERT_GE(slot, 0);
    auto keepAlive = [](const Packet& p) {
        return p.bytes == std::vector<uint8_t>{4, dlc::DLP_TINY, 0, dlc::TINY_NONE};
    };
    RealTimeMs += Dexlink::KEEPALIVE_INTERVAL_MS - 1;
    EXPECT_TRUE(Never(quiet, keepAlive, 50));
    RealTimeMs += 1;
    EXPECT_TRUE(Expect(quiet, keepAlive));
    RealTimeMs += Dexlink::KEEPALIVE_INTERVAL_MS;
    EXPECT_TRUE(Expect(quiet, keepAlive));
    // A keep-alive of its own resets the count.
    ASSERT_TRUE(quiet.SendRaw(dlc::TinyPacket(dlc::TINY_NONE, 0)));
    const uint32_t sent = RealTimeMs;
    EXPECT_TRUE(Never(quiet, [](const Packet&) { return false; }, 100));
    EXPECT_EQ(Dexlink::State.slots[slot].lastReceive, sent);
    RealTimeMs = sent + Dexlink::RECEIVE_TIMEOUT_MS;
    Frame();
    EXPECT_EQ(Dexlink::State.slots[slot].state, Dexlink::DLC_TCP_READY);
    RealTimeMs += 1;
    Frame();
    EXPECT_EQ(Dexlink::State.slots[slot].state, Dexlink::DLC_FREE);
    EXPECT_TRUE(Said("Dexlink timeout : quiet"));
}

TEST_F(DexlinkServer, TheTcpStreamIsCutByItsSizeBytes) {
    dlc::Client c;
    dlc::Init init;
    init.name = "stream";
    const int slot = Connect(c, init);
    ASSERT_GE(slot, 0);
    // Two pings in one send: both answered, in order.
    std::vector<uint8_t> two = dlc::TinyPacket(dlc::TINY_PING, 5);
    const std::vector<uint8_t> second = dlc::TinyPacket(dlc::TINY_PING, 6);
    two.insert(two.end(), second.begin(), second.end());
    ASSERT_TRUE(c.SendRaw(two));
    ASSERT_TRUE(Expect(c, [](const Packet& p) { return IsPingReply(p, 5) || IsPingReply(p, 6); }));
    EXPECT_TRUE(Expect(c, [](const Packet& p) { return IsPingReply(p, 6); }));
    // A packet of 6 bytes is taken off the stream and refused; what follows
    // is read as before.
    std::vector<uint8_t> odd = {6, dlc::DLP_TINY, 7, dlc::TINY_PING, 0, 0};
    const std::vector<uint8_t> ping = dlc::TinyPacket(dlc::TINY_PING, 8);
    odd.insert(odd.end(), ping.begin(), ping.end());
    ASSERT_TRUE(c.SendRaw(odd));
    EXPECT_TRUE(Expect(c, [](const Packet& p) { return IsPingReply(p, 8); }));
    EXPECT_TRUE(Said("Dexlink : received a packet with invalid size"));
    // A known type at a wrong size, and an unknown type.
    ASSERT_TRUE(c.SendRaw({8, dlc::DLP_TINY, 9, dlc::TINY_PING, 0, 0, 0, 0}));
    ASSERT_TRUE(c.SendRaw({8, 200, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(Never(c, [](const Packet& p) { return IsPingReply(p, 9); }));
    EXPECT_TRUE(Said("DL_TINY - wrong size"));
    EXPECT_TRUE(Said("Dexlink : unknown packet (8 bytes) - stream"));
    // A size byte of 0 breaks the stream: the connection closes.
    ASSERT_TRUE(c.SendRaw({0, 0, 0, 0}));
    EXPECT_TRUE(ExpectClose(c));
    EXPECT_EQ(Dexlink::State.slots[slot].state, Dexlink::DLC_FREE);
    EXPECT_TRUE(Said("Dexlink read error : stream"));
}

TEST_F(DexlinkServer, DatagramsAreCheckedBeforeTheyAreRead) {
    dlc::Client u;
    ASSERT_TRUE(u.OpenUdp(port));
    // Before its DLI a program is nobody.
    ASSERT_TRUE(u.SendRaw(dlc::TinyPacket(dlc::TINY_PING, 1)));
    EXPECT_TRUE(Never(u, [](const Packet&) { return true; }));
    EXPECT_TRUE(Said("Dexlink : packet received before DLI packet"));
    dlc::Init init;
    init.name = "udp";
    ASSERT_TRUE(u.SendInit(init));
    EXPECT_TRUE(SlotState(0, Dexlink::DLC_UDP_READY));
    EXPECT_TRUE(Said("Dexlink - UDP : udp"));
    ASSERT_TRUE(u.SendRaw(dlc::TinyPacket(dlc::TINY_PING, 2)));
    EXPECT_TRUE(Expect(u, [](const Packet& p) { return IsPingReply(p, 2); }));
    // A size byte that lies, a datagram of 256 bytes, a second DLI: refused,
    // the program stays.
    std::vector<uint8_t> lying = dlc::TinyPacket(dlc::TINY_PING, 3);
    lying.resize(12, 0);
    ASSERT_TRUE(u.SendRaw(lying));
    std::vector<uint8_t> big(256, 0);
    big[0] = 0;  // 256 cannot be said in a size byte
    big[1] = dlc::DLP_TINY;
    ASSERT_TRUE(u.SendRaw(big));
    ASSERT_TRUE(u.SendRaw(dlc::InitPacket(init)));
    ASSERT_TRUE(u.SendRaw(dlc::TinyPacket(dlc::TINY_PING, 4)));
    EXPECT_TRUE(Expect(u, [](const Packet& p) { return IsPingReply(p, 4); }));
    EXPECT_FALSE(u.WaitFor([](const Packet& p) { return IsPingReply(p, 3); }, 0));
    int lies = 0;
    for (int i = 0; i < ShownMessageCount(); ++i)
        lies += std::string(ShownMessage(i)) == "Dexlink : first byte in packet does not match size";
    EXPECT_EQ(lies, 2);
    EXPECT_TRUE(Said("Dexlink - UDP : already received DLI"));
    EXPECT_EQ(Dexlink::State.slots[0].state, Dexlink::DLC_UDP_READY);
}

TEST_F(DexlinkServer, WithoutAnAdminPasswordOnlyThisComputerIsAdmitted) {
    const std::vector<uint8_t> init = dlc::InitPacket({});
    const plat::NetAddress foreign{0x0A000002u, 5000};  // 10.0.0.2
    Dexlink::HandlePacket(0, int(init.size()), init.data(), &foreign);
    EXPECT_EQ(Dexlink::State.slots[0].state, Dexlink::DLC_FREE);
    EXPECT_TRUE(Said("Dexlink - UDP refused (no admin password) : 10.0.0.2"));
    // With the host's admin password a program elsewhere may come in when it
    // knows the password; the password is never shown.
    SafeCopy(Options.gameAdmin, "s3cret", sizeof Options.gameAdmin);
    dlc::Init wrong;
    wrong.admin = "guess";
    const std::vector<uint8_t> bad = dlc::InitPacket(wrong);
    Dexlink::HandlePacket(0, int(bad.size()), bad.data(), &foreign);
    EXPECT_EQ(Dexlink::State.slots[0].state, Dexlink::DLC_FREE);
    EXPECT_TRUE(Said("Dexlink : password does not match your multiplayer admin password"));
    dlc::Init right;
    right.admin = "s3cret";
    const std::vector<uint8_t> good = dlc::InitPacket(right);
    Dexlink::HandlePacket(0, int(good.size()), good.data(), &foreign);
    EXPECT_EQ(Dexlink::State.slots[0].state, Dexlink::DLC_UDP_READY);
    for (int i = 0; i < ShownMessageCount(); ++i) {
        EXPECT_EQ(std::string(ShownMessage(i)).find("s3cret"), std::string::npos);
        EXPECT_EQ(std::string(ShownMessage(i)).find("guess"), std::string::npos);
    }
}

TEST_F(DexlinkServer, TheNinthConnectionIsClosedAtOnce) {
    std::vector<dlc::Client> clients(9);
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(clients[size_t(i)].ConnectTcp(port));
    for (int frame = 0; frame < 400; ++frame) {
        Frame();
        int waiting = 0;
        for (const Dexlink::Conn& c : Dexlink::State.slots) waiting += c.state == Dexlink::DLC_TCP_WAITING;
        if (waiting == 8) break;
        clients[0].Pump(1);
    }
    ASSERT_TRUE(clients[8].ConnectTcp(port));
    EXPECT_TRUE(ExpectClose(clients[8]));
    EXPECT_TRUE(Said("Dexlink - TCP : no slots available"));
    EXPECT_FALSE(clients[0].Closed());
}

// The shared flood limit: ten connections from one address within a
// minute are taken, the eleventh is refused as excess.
TEST_F(DexlinkServer, TheEleventhConnectionFromOneAddressWithinAMinuteIsRefused) {
    auto slotsIn = [](int state) {
        int n = 0;
        for (const Dexlink::Conn& slot : Dexlink::State.slots) n += slot.state == state;
        return n;
    };
    for (int i = 0; i < 10; ++i) {
        {
            dlc::Client c;
            ASSERT_TRUE(c.ConnectTcp(port)) << i;
            for (int f = 0; f < 400 && slotsIn(Dexlink::DLC_TCP_WAITING) == 0; ++f) Frame();
            ASSERT_EQ(slotsIn(Dexlink::DLC_TCP_WAITING), 1) << i;
        }
        // Gone again: its slot is freed.
        for (int f = 0; f < 400 && slotsIn(Dexlink::DLC_FREE) < Dexlink::SLOTS; ++f) Frame();
        ASSERT_EQ(slotsIn(Dexlink::DLC_FREE), Dexlink::SLOTS) << i;
    }
    EXPECT_FALSE(Said("Dexlink - TCP excess : 127.0.0.1"));
    dlc::Client eleventh;
    ASSERT_TRUE(eleventh.ConnectTcp(port));
    EXPECT_TRUE(ExpectClose(eleventh));
    EXPECT_TRUE(Said("Dexlink - TCP excess : 127.0.0.1"));
    EXPECT_EQ(slotsIn(Dexlink::DLC_FREE), Dexlink::SLOTS);
}

TEST_F(DexlinkServer, AnswersGoToTheAskingProgramAndReportsToEveryone) {
    dlc::Client a, b;
    dlc::Init ia, ib;
    ia.name = "a";
    ib.name = "b";
    const int sa = Connect(a, ia), sb = Connect(b, ib);
    ASSERT_GE(sa, 0);
    ASSERT_GE(sb, 0);
    ASSERT_TRUE(Ping(a, 11));
    EXPECT_TRUE(Never(b, [](const Packet& p) { return IsPingReply(p, 11); }));
    // A report carries ReqI 0 and reaches both; a report that carries a
    // ReqI, or an answer without one, is refused.
    Dexlink::SendTiny(0, 9);
    EXPECT_TRUE(Expect(a, [](const Packet& p) { return p.Type() == dlc::DLP_TINY && p.U8(3) == 9; }));
    EXPECT_TRUE(Expect(b, [](const Packet& p) { return p.Type() == dlc::DLP_TINY && p.U8(3) == 9; }));
    Dexlink::SendTiny(3, 9);
    EXPECT_TRUE(Said("Dexlink : sending to all but ReqI is set"));
    const dl::Tiny t{4, dl::DLP_TINY, 0, 9};
    Dexlink::Answer(sa, &t);
    EXPECT_TRUE(Said("Dexlink : sending to one but ReqI is not set"));
    // The status line counts them.
    char line[64];
    Dexlink::StatusLine(line, sizeof line);
    EXPECT_EQ(std::string(line), "Dexlink : port " + std::to_string(port) + " - 2 TCP");
    // A program asks to be closed.
    ASSERT_TRUE(b.SendRaw(dlc::TinyPacket(dlc::TINY_CLOSE, 0)));
    EXPECT_TRUE(SlotState(sb, Dexlink::DLC_FREE));
    EXPECT_TRUE(Said("DexlinkClose : b"));
    Dexlink::Close();
    Dexlink::StatusLine(line, sizeof line);
    EXPECT_STREQ(line, "Dexlink : not initialised");
    EXPECT_TRUE(a.WaitForClose(2000));
}

}  // namespace
