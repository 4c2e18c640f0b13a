// The join screen against a host the test plays by hand on a listener of
// its own on 127.0.0.1: the guest's handshake, the host's answers told apart
// by length, and what the screen does with each. The screen runs its frames
// on a test clock that moves 10 ms a frame; the default track is loaded, as
// the host names it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/checksum.h"
#include "base/debuglog.h"
#include "base/options.h"
#include "net/bans.h"
#include "net/connections.h"
#include "net/framing.h"
#include "net/joinscreen.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "http_fixture.h"
#include "net/skindownload.h"
#include "net_fixture.h"
#include "scene/render.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "race/session.h"
#include "shell/mainloop.h"
#include "shell/process.h"
#include "support/testutil.h"
#include "world/track_fixture.h"
#include "world/world.h"

namespace {

using Bytes = std::vector<uint8_t>;

class JoinScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitNetLock();
        netfix::ResetNet();
        ResetLocalSession();
        track = std::make_unique<trackfix::LoadedTrack>("velkorring", "VE", 1);
        ASSERT_TRUE(track->opened);
        CurrentWorld = track->world;
        savedName = std::string(Options.plyName);
        std::snprintf(Options.plyName, sizeof Options.plyName, "Tester");
        RealTimeMs = ProgramTimeMs = 1000;
        plat::SetTestClock(true, RealTimeMs);
        ResetLog();
    }
    void TearDown() override {
        if (ScreenProcess* p = JoinScreenProcess()) {
            Terminate(p);
            for (int i = 0; i < 3 && p; ++i) p = p->frame(p);
        }
        plat::CloseSocket(hostSide);
        netfix::ResetNet();
        NetReset();
        ResetLocalSession();
        // A join that ends frees the session's world, the loaded track.
        if (CurrentWorld != track->world) track->world = nullptr;
        CurrentWorld = nullptr;
        std::snprintf(Options.plyName, sizeof Options.plyName, "%s", savedName.c_str());
        plat::SetTestClock(false);
    }

    void Open(const char* password = "") {
        ASSERT_NE(OpenJoinScreen(nullptr, "127.0.0.1", listener.PortText().c_str(), password, JOIN_KIND_HOST, 0),
                  nullptr);
    }
    // One frame of the screen, then the host's side: its connection taken
    // when one waits, and what arrived read.
    void Frame() {
        RealTimeMs += 10;
        ProgramTimeMs += 10;
        plat::SetTestClock(true, RealTimeMs);
        if (ScreenProcess* p = JoinScreenProcess()) p->frame(p);
        if (hostSide == plat::NO_SOCKET) {
            hostSide = plat::AcceptSocket(listener.socket, nullptr);
        }
        if (hostSide != plat::NO_SOCKET) {
            uint8_t b[4096];
            for (int n; (n = plat::ReceiveSocket(hostSide, b, sizeof b)) > 0;) in.insert(in.end(), b, b + n);
        }
        plat::SleepMs(1);  // the connect worker's thread
    }
    // The next frame the guest sent, within a bound of frames.
    Bytes Next(int frames = 1000) {
        for (int i = 0; i < frames; ++i) {
            if (!in.empty() && in.size() >= size_t(in[0]) + 1) {
                Bytes f(in.begin() + 1, in.begin() + 1 + in[0]);
                in.erase(in.begin(), in.begin() + 1 + in[0]);
                return f;
            }
            Frame();
        }
        return {};
    }
    void Send(const Bytes& payload) {
        Bytes f{uint8_t(payload.size())};
        f.insert(f.end(), payload.begin(), payload.end());
        ASSERT_EQ(plat::SendSocket(hostSide, f.data(), int(f.size())), int(f.size()));
    }
    bool FramesUntil(const std::function<bool()>& done, int frames) {
        for (int i = 0; i < frames && !done(); ++i) Frame();
        return done();
    }
    // The track packet of the loaded default track: flags, configuration.
    Bytes Track(uint8_t flags) {
        Bytes t(44, 0);
        t[0] = flags;
        t[1] = 1;
        std::memcpy(t.data() + 12, CurrentWorld->trackName, std::strlen(CurrentWorld->trackName));
        return t;
    }
    static std::string Logged() { return testutil::ReadText("deb.log"); }

    netfix::Listener listener;
    plat::SocketHandle hostSide = plat::NO_SOCKET;
    Bytes in;
    std::unique_ptr<trackfix::LoadedTrack> track;
    std::string savedName;
};

// A host whose accept queue is full: the guest's connect neither succeeds
// nor fails. After 8000 ms of the screen clock the slot is cancelled and
// the screen goes back to the form; when the queue empties and the worker's
// connect succeeds after all, the worker lets the connection go.
TEST_F(JoinScreenTest, AConnectThatHangsForEightSecondsIsCancelledAndItsLateSuccessDiscarded) {
    netfix::FullListener full;
    ASSERT_NE(OpenJoinScreen(nullptr, "127.0.0.1", full.PortText().c_str(), "", JOIN_KIND_HOST, 0), nullptr);
    ASSERT_TRUE(FramesUntil([] { return JoinScreenState() == JOIN_WORKER; }, 10));
    const uint32_t from = RealTimeMs;
    ASSERT_TRUE(FramesUntil([] { return JoinScreenState() == JOIN_FORM; }, 1000));
    EXPECT_GT(RealTimeMs - from, 8000u);
    EXPECT_LE(RealTimeMs - from, 8020u);
    EXPECT_NE(Logged().find("Connect timed out"), std::string::npos);
    EXPECT_EQ(ConnTable.admitted, 0);
    // The queue empties: the worker's connect goes through, late, and the
    // worker lets it go without a word; nothing entered the table.
    EXPECT_TRUE(full.DrainUntilOneClosesUnused()) << "no handshake from a cancelled connect";
    EXPECT_EQ(ConnTable.admitted, 0);
    plat::Lock(&NetLock);
    for (int i = 0; i < CONNECT_SLOTS; ++i) EXPECT_EQ(ConnectSlots[i].state, 0) << i;
    plat::Unlock(&NetLock);
}

// A reconnect waits 2 s, then tries once: a host that is gone leaves the
// form waiting for the user, not connecting again and again.
TEST_F(JoinScreenTest, AReconnectStartsByItselfAfterTwoSecondsAndOnlyOnce) {
    const uint16_t gone = testutil::FreePort();
    ASSERT_NE(gone, 0);
    const std::string port = std::to_string(gone);
    ASSERT_NE(OpenJoinScreen(nullptr, "127.0.0.1", port.c_str(), "", JOIN_KIND_RECONNECT, 0), nullptr);
    const uint32_t from = RealTimeMs;
    ASSERT_TRUE(FramesUntil([] { return JoinScreenState() != JOIN_FORM; }, 400));
    EXPECT_GT(RealTimeMs - from, 2000u);
    EXPECT_LE(RealTimeMs - from, 2030u);
    ASSERT_TRUE(FramesUntil([] { return JoinScreenState() == JOIN_FORM; }, 1000)) << "refused: back to the form";
    for (int i = 0; i < 300; ++i) {
        Frame();
        ASSERT_EQ(JoinScreenState(), JOIN_FORM) << "no second try by itself";
    }
}

TEST_F(JoinScreenTest, APrivateHostAskingForAPasswordNoneWasTypedForGoesBackToTheForm) {
    Open();
    const Bytes join = Next();
    ASSERT_EQ(join.size(), 52u) << "a direct join with the user name";
    EXPECT_EQ(join[5], HANDSHAKE_DIRECT_JOIN);
    Bytes request(4);
    plat::StoreLe32(request.data(), 0x12340001u);  // bit 0: the host has a password
    Send(request);
    ASSERT_TRUE(FramesUntil([] { return JoinScreenState() == JOIN_FORM; }, 500));
    EXPECT_NE(Logged().find("Private host requires password"), std::string::npos);
}

TEST_F(JoinScreenTest, APasswordIsAnsweredWithItsChallengesCheckAndNeverSentAsItIs) {
    Open("velvet9");
    ASSERT_EQ(Next().size(), 52u);
    Bytes request(4);
    plat::StoreLe32(request.data(), 0x56780001u);
    Send(request);
    const Bytes answer = Next();
    ASSERT_EQ(answer.size(), 20u);
    EXPECT_EQ(answer[5], HANDSHAKE_SEND_TRACK);
    EXPECT_EQ(plat::LoadLe32(answer.data() + 8), CrcAddString(0x56780001u, "velvet9"));
    EXPECT_EQ(Logged().find("velvet9"), std::string::npos);
}

// The password a host took is kept for it (in the data folder, keyed by
// the host's address and port): the next join of that host with no
// password typed answers with it.
TEST_F(JoinScreenTest, APasswordTheHostTookIsStoredAndAnswersTheNextJoinOfThatHost) {
    std::filesystem::create_directories("data/misc");
    std::filesystem::remove("data/misc/ssp.bin");
    ClearStoredPasswords();
    Open("velvet9");
    ASSERT_EQ(Next().size(), 52u);
    Bytes request(4);
    plat::StoreLe32(request.data(), 0x56780001u);
    Send(request);
    ASSERT_EQ(Next().size(), 20u);
    EXPECT_EQ(StoredPasswords.count, 0) << "not before the host took it";
    Send(Track(0));
    ASSERT_TRUE(FramesUntil([] { return JoinScreenState() != JOIN_WAIT_TRACK; }, 100));
    ClearStoredPasswords();
    LoadStoredPasswords();
    ASSERT_EQ(StoredPasswords.count, 1);

    // Another host has none; this one's comes back on the next join.
    Terminate(JoinScreenProcess());
    for (int i = 0; i < 3 && JoinScreenProcess(); ++i) Frame();
    plat::CloseSocket(hostSide);
    hostSide = plat::NO_SOCKET;
    in.clear();
    ASSERT_NE(OpenJoinScreen(nullptr, "127.0.0.1", "1", "", JOIN_KIND_HOST, 0), nullptr);
    EXPECT_STREQ(JoinSettings.password, "");
    Terminate(JoinScreenProcess());
    for (int i = 0; i < 3 && JoinScreenProcess(); ++i) Frame();
    Open("");
    EXPECT_STREQ(JoinSettings.password, "velvet9");
    ASSERT_EQ(Next().size(), 52u);
    plat::StoreLe32(request.data(), 0x1234ABCDu);
    Send(request);
    const Bytes answer = Next();
    ASSERT_EQ(answer.size(), 20u);
    EXPECT_EQ(plat::LoadLe32(answer.data() + 8), CrcAddString(0x1234ABCDu, "velvet9"));
    EXPECT_EQ(Logged().find("velvet9"), std::string::npos);
    ClearStoredPasswords();
    std::filesystem::remove("data/misc/ssp.bin");
}

TEST_F(JoinScreenTest, AHostWithoutASkinListAndAnUnansweredUdpTestStillAdmitsAndPositionsGoByTcp) {
    Open();
    ASSERT_EQ(Next().size(), 52u);
    Send(Track(0));  // no skin list offered
    // Straight to the welcome pause (none) and the connect handshake.
    const Bytes connect = Next();
    ASSERT_EQ(connect.size(), 20u);
    EXPECT_EQ(connect[5], HANDSHAKE_CONNECT);
    Send({0, 0});  // OK, go on
    // The guest's UDP test reaches nobody; the rules come all the same.
    ASSERT_TRUE(FramesUntil([] { return JoinScreenState() == JOIN_WAIT_GUEST_INFO; }, 100));
    Bytes rules(16, 0);
    plat::StoreLe32(rules.data(), 0xFFFFF);
    rules[10] = 2;  // guests may send positions over TCP
    Send(rules);
    ASSERT_EQ(Next().size(), 16u) << "the acknowledgement";
    Bytes info(68, 0);
    std::memcpy(info.data(), "Hand Host", 9);
    info[33] = 1;
    std::memcpy(info.data() + 36, CurrentWorld->trackName, std::strlen(CurrentWorld->trackName));
    Send(info);
    const Bytes newUser = Next();
    ASSERT_EQ(newUser.size(), 69u);
    EXPECT_EQ(newUser[0], 1) << "a control packet";
    EXPECT_EQ(newUser[1], 24);
    EXPECT_STREQ(reinterpret_cast<const char*>(newUser.data() + 5), "Tester");
    // The initial state: the host's connection and the guest's own, then
    // the session state; an empty bundle starts the flow.
    for (uint8_t ucid : {uint8_t(0), uint8_t(9)}) {
        Bytes c(60, 0);
        c[0] = 7;
        c[1] = ucid;
        std::memcpy(c.data() + 4, ucid ? "Tester" : "Hand Host", ucid ? 6 : 9);
        Send(c);
    }
    Bytes state(72, 0);
    state[0] = 19;
    Send(state);
    ASSERT_TRUE(FramesUntil([] { return JoinScreenState() == JOIN_FIRST_MESSAGES; }, 100));
    Send({0, 0, 0, 0, 0});
    // Ready: the host's datagrams never came, so positions go by TCP (the
    // game screens send what is queued from here on).
    ASSERT_TRUE(FramesUntil([] { return JoinScreenProcess() == nullptr; }, 100));
    FlushAllConnections();
    bool askedTcp = false;
    for (int i = 0; i < 50 && !askedTcp; ++i) {
        const Bytes f = Next(20);
        askedTcp = f.size() == 5 && f[0] == 1 && f[1] == 44 && f[2] == 1;
    }
    EXPECT_TRUE(askedTcp);
    EXPECT_EQ(Session.localIndex, 1);
    EXPECT_FALSE(JoinSettings.udpReplyReceived);
}

TEST_F(JoinScreenTest, AnInitialStatePacketOfAnUnknownTypeEndsTheJoin) {
    Open();
    ASSERT_EQ(Next().size(), 52u);
    Send(Track(0));
    ASSERT_EQ(Next().size(), 20u);
    Send({0, 0});
    ASSERT_TRUE(FramesUntil([] { return JoinScreenState() == JOIN_WAIT_GUEST_INFO; }, 100));
    Send(Bytes(16, 0));
    ASSERT_EQ(Next().size(), 16u);
    Bytes info(68, 0);
    std::memcpy(info.data() + 36, CurrentWorld->trackName, std::strlen(CurrentWorld->trackName));
    info[33] = 1;
    Send(info);
    ASSERT_EQ(Next().size(), 69u);
    ASSERT_TRUE(FramesUntil([] { return JoinScreenState() == JOIN_WAIT_DRIVERS; }, 100));
    Send(Bytes{77, 0, 0, 0});
    ASSERT_TRUE(FramesUntil([] { return JoinScreenProcess() == nullptr; }, 100));
    EXPECT_EQ(netfix::CountMessages("IPC : UNEXPECTED PACKET (77)"), 1);
}

TEST_F(JoinScreenTest, SkinNamesFromTheHostWithAPathInThemAreRefused) {
    Open();
    ASSERT_EQ(Next().size(), 52u);
    Send(Track(1));  // the host offers its skin list
    const Bytes ask = Next();
    ASSERT_EQ(ask, (Bytes{1, 0, 0, 0}));
    Bytes chunk(196, 0);
    chunk[1] = 1;  // the last
    const char* names[] = {"../../evil", "C:evil", "sub/dir", "DEFAULT"};
    for (int e = 0; e < 4; ++e) {
        std::memcpy(chunk.data() + 4 + 24 * e, "XRG", 3);
        std::memcpy(chunk.data() + 4 + 24 * e + 4, names[e], std::strlen(names[e]));
    }
    Send(chunk);
    // The guest goes on to its connect handshake (alive packets between).
    Bytes connect;
    for (int i = 0; i < 20 && connect.size() != 20; ++i) connect = Next(200);
    ASSERT_EQ(connect.size(), 20u);
    EXPECT_EQ(connect[5], HANDSHAKE_CONNECT);
    const std::string log = Logged();
    size_t refused = 0;
    for (size_t at = 0; (at = log.find("Refused skin name from host", at)) != std::string::npos; ++at) ++refused;
    EXPECT_EQ(refused, 3u) << log;
}

// The host's car uses a skin this guest lacks: the guest asks the skin
// server for it while joining, installs it, and goes on to its connect
// handshake.
TEST_F(JoinScreenTest, ASkinTheGuestLacksIsDownloadedWhileJoining) {
    const std::string jpeg = httpfix::JpegBytes();
    httpfix::Server server([&](const std::string&) { return httpfix::Reply{httpfix::Response("200 OK", jpeg)}; });
    std::snprintf(Options.skinServer, sizeof Options.skinServer, "%s", server.Address().c_str());
    std::filesystem::remove("data/skins/XRG_green_9.jpg");
    ASSERT_FALSE(CarSkinFileExists("XRG", "green_9"));
    Open();
    ASSERT_EQ(Next().size(), 52u);
    Send(Track(3));  // the skin list offered, downloads allowed
    ASSERT_EQ(Next(), (Bytes{1, 0, 0, 0}));
    Bytes chunk(196, 0);
    chunk[1] = 1;  // the last
    std::memcpy(chunk.data() + 4, "XRG", 3);
    std::memcpy(chunk.data() + 8, "green_9", 7);
    Send(chunk);
    bool downloading = false;
    Bytes connect;
    for (int i = 0; i < 200 && connect.size() != 20; ++i) {
        connect = Next(50);
        downloading = downloading || JoinScreenState() == JOIN_SKIN_DOWNLOAD;
    }
    ASSERT_EQ(connect.size(), 20u);
    EXPECT_EQ(connect[5], HANDSHAKE_CONNECT);
    EXPECT_TRUE(downloading);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].rfind("GET /XRG/512/XRG_GREEN_9.JPG HTTP/1.1\r\n", 0), 0u);
    EXPECT_TRUE(CarSkinFileExists("XRG", "green_9"));
    std::filesystem::remove("data/skins/XRG_green_9.jpg");
    Options.skinServer[0] = 0;
}

}  // namespace
