// The master-server client against a small master server the test plays on
// a listener of its own on 127.0.0.1 (the "Master Server " option names it
// with its port): the request that opens a conversation, the connect and
// its failures, and the join screen's ways through it: a host found by its
// name (a hand-played host then sees the master's ticket words), a user
// found, no reply and a lost link.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/checksum.h"
#include "base/debuglog.h"
#include "base/options.h"
#include "base/services.h"
#include "net/connections.h"
#include "net/joinscreen.h"
#include "net/master.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "net_fixture.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "shell/dialogs.h"
#include "shell/helpscreen.h"
#include "shell/mainloop.h"
#include "shell/process.h"
#include "support/fakemaster.h"
#include "support/frametext.h"
#include "support/rootscreen.h"
#include "support/testutil.h"

namespace {

using Bytes = std::vector<uint8_t>;

using fakemaster::FakeMaster;

// The answer to a host looked up by name: its port, its address and the
// ticket words.
Bytes HostAddress(uint16_t port, uint32_t ticket, uint16_t w1, uint16_t w2) {
    Bytes r(20, 0);
    plat::StoreLe16(r.data() + 2, port);
    r[4] = 127, r[5] = 0, r[6] = 0, r[7] = 1;
    plat::StoreLe32(r.data() + 8, ticket);
    plat::StoreLe16(r.data() + 12, w1);
    plat::StoreLe16(r.data() + 14, w2);
    return r;
}

Bytes UserAt(const char* host) {
    Bytes r(40, 0);
    std::memcpy(r.data(), host, std::strlen(host));
    return r;
}

std::string FieldText(const Bytes& b, size_t at, size_t n) {
    std::string s(reinterpret_cast<const char*>(b.data() + at), n);
    return s.substr(0, s.find('\0'));
}

void WaitForLink() {
    for (int i = 0; i < 5000 && !MasterLinkUp() && MasterError.load() == 0; ++i) plat::SleepMs(1);
}

// ---- The request and the connect ---------------------------------------------------------------

class MasterClient : public ::testing::Test {
protected:
    void SetUp() override {
        saved = Options;
        savedUser = LocalUserName;
        InitNetLock();
        netfix::ResetNet();
        ASSERT_TRUE(NetInit(0, nullptr));
        std::snprintf(Options.masterServer, sizeof Options.masterServer, "%s", master.Address().c_str());
        std::snprintf(LocalUserName, sizeof LocalUserName, "Quill");
        MasterPassword[0] = 0;
    }
    void TearDown() override {
        CloseMasterLink();
        netfix::ResetNet();
        Options = saved;
        std::snprintf(LocalUserName, sizeof LocalUserName, "%s", savedUser.c_str());
        MasterPassword[0] = 0;
        DedicatedMode = 0;
    }
    FakeMaster master;
    OptionValues saved;
    std::string savedUser;
};

TEST_F(MasterClient, TheRequestCarriesTheModesFieldTheUserAndOnlyASaltedProofOfThePassword) {
    std::snprintf(Options.serverName, sizeof Options.serverName, "Night Races");
    std::snprintf(Options.findUser, sizeof Options.findUser, "Hobbes");
    uint8_t r[MASTER_REQUEST_BYTES];
    BuildMasterRequest(MASTER_FIND_HOST, 0, r);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r), 4), std::string("VKR\0", 4));
    EXPECT_EQ(r[4], 4);
    EXPECT_EQ(r[6], 0x81) << "mode 1 with bit 7";
    const Bytes b(r, r + MASTER_REQUEST_BYTES);
    EXPECT_EQ(FieldText(b, 8, 32), "Night Races");
    EXPECT_EQ(FieldText(b, 40, 24), "Quill");
    EXPECT_EQ(r[64], 25);
    EXPECT_EQ(plat::LoadLe16(r + 66), 0) << "no password: no salt";
    EXPECT_EQ(plat::LoadLe32(r + 68), 0u);
    EXPECT_EQ(plat::LoadLe16(r + 74), 37);

    DedicatedMode = 2;
    std::snprintf(MasterPassword, sizeof MasterPassword, "tarn7");
    BuildMasterRequest(MASTER_FIND_USER, 0x4A31, r);
    const Bytes u(r, r + MASTER_REQUEST_BYTES);
    EXPECT_EQ(r[6], 0x84);
    EXPECT_EQ(FieldText(u, 8, 32), "Hobbes");
    EXPECT_EQ(r[64], 27) << "a dedicated host";
    EXPECT_EQ(plat::LoadLe16(r + 66), 0x4A31);
    uint32_t proof = 0x4A31;
    for (char c : std::string("tarn7")) proof = CrcAddByte(proof, uint8_t(c));
    EXPECT_EQ(plat::LoadLe32(r + 68), proof);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r), sizeof r).find("tarn7"), std::string::npos);
}

TEST_F(MasterClient, AConnectTakesTheLinkSendsItsRequestAndThePollHandsOverFramesUntilTheMasterHangsUp) {
    std::snprintf(MasterPassword, sizeof MasterPassword, "tarn7");
    ASSERT_TRUE(StartMasterThread(MASTER_FIND_USER));
    WaitForLink();
    ASSERT_TRUE(MasterLinkUp()) << MasterError.load();
    Bytes request;
    ASSERT_TRUE(netfix::WaitUntil([&] { return !(request = master.Take()).empty(); }));
    ASSERT_EQ(request.size(), size_t(MASTER_REQUEST_BYTES));
    EXPECT_EQ(request[6], 0x84);
    EXPECT_NE(plat::LoadLe16(request.data() + 66), 0) << "a fresh salt with a password";

    static std::vector<Bytes> got;
    got.clear();
    const NetFrameHandler handler = [](int, int n, const uint8_t* p) { got.emplace_back(p, p + n); };
    master.Send(UserAt("Night Races"));
    master.Send({9, 8});
    ASSERT_TRUE(netfix::WaitUntil([&] {
        EXPECT_EQ(PollMaster(handler), 1);
        return got.size() == 2;
    }));
    EXPECT_EQ(got[0].size(), 40u);
    EXPECT_EQ(got[1], (Bytes{9, 8}));
    EXPECT_EQ(SendMasterTiny(3), 1);
    EXPECT_TRUE(netfix::WaitUntil([&] { return master.Take() == Bytes{3}; }));

    master.Hang();
    EXPECT_TRUE(netfix::WaitUntil([&] { return PollMaster(handler) == 0; }));
    EXPECT_FALSE(MasterLinkUp());
    EXPECT_EQ(PollMaster(handler), 0) << "stays down";
}

TEST_F(MasterClient, AFailedConnectSaysWhyOverTheScreenOrAsAMessage) {
    struct Case {
        const char* server;  // "" no master server named; "closed" a port that refuses
        int error;
        const char* text;
    };
    netfix::Listener closed;
    const std::string refusing = "127.0.0.1:" + closed.PortText();
    plat::CloseSocket(closed.socket);
    closed.socket = plat::NO_SOCKET;
    for (const Case& c : {Case{"", MASTER_ERROR_RESOLVE, "Could not resolve address of master server"},
                          Case{"closed", MASTER_ERROR_NO_PORT, "Could not connect to master server"}}) {
        SCOPED_TRACE(c.text);
        std::snprintf(Options.masterServer, sizeof Options.masterServer, "%s",
                      c.server[0] ? refusing.c_str() : "");
        ClearShownMessages();
        EXPECT_EQ(ConnectToMaster(MASTER_FIND_HOST, 0), 0);
        EXPECT_EQ(MasterError.load(), c.error);
        EXPECT_FALSE(MasterLinkUp());
        ShowMasterError(nullptr);
        EXPECT_EQ(netfix::CountMessages(c.text), 1);
    }
}

// A master whose accept queue is full answers nothing: the connect gives
// up after its 2 s for the one port (code 3). When the queue empties the
// worker's connect goes through, late; nobody takes it, and the worker
// closes it within a second.
TEST_F(MasterClient, APortThatAnswersAfterTheConnectGaveUpIsClosedByItsWorker) {
    netfix::FullListener full;
    std::snprintf(Options.masterServer, sizeof Options.masterServer, "127.0.0.1:%s", full.PortText().c_str());
    EXPECT_EQ(ConnectToMaster(MASTER_FIND_HOST, 0), 0);
    EXPECT_EQ(MasterError.load(), MASTER_ERROR_NO_PORT);
    EXPECT_FALSE(MasterLinkUp());
    EXPECT_TRUE(full.DrainUntilOneClosesUnused()) << "no request on a link nobody took";
}

// ---- The join screen through the master server ---------------------------------------------

// The join screen in the main loop of a headless interface (dialogs open,
// the program clock moves only with the frames).
class MasterJoin : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui.Ready());
        InitNetLock();
        netfix::ResetNet();
        ResetLocalSession();
        root.Install();
        std::snprintf(Options.plyName, sizeof Options.plyName, "Quill");
        std::snprintf(Options.masterServer, sizeof Options.masterServer, "%s", master.Address().c_str());
        savedUser = LocalUserName;
        std::snprintf(LocalUserName, sizeof LocalUserName, "Quill");
        ResetLog();
    }
    void TearDown() override {
        if (root.head.child) RemoveSub(&root.head, "test");
        ui.Frame(3);
        plat::CloseSocket(hostSide);
        CloseMasterLink();
        netfix::ResetNet();
        NetReset();
        ResetLocalSession();
        std::snprintf(LocalUserName, sizeof LocalUserName, "%s", savedUser.c_str());
    }
    void Open(const char* host, int kind) {
        ScreenProcess* s = OpenJoinScreen(&root.head, host, "", "", kind, 0);
        ASSERT_NE(s, nullptr);
    }
    // One turn of the main loop; the master and the hand host read.
    void Frame() {
        ui.Frame();
        master.Poll();
        if (hostSide == plat::NO_SOCKET) hostSide = plat::AcceptSocket(hostListener.socket, nullptr);
        plat::SleepMs(1);  // the master thread and the connect worker
    }
    bool FramesUntil(const std::function<bool()>& done, int frames) {
        for (int i = 0; i < frames && !done(); ++i) Frame();
        return done();
    }
    // The master's next frame within a bound of frames.
    Bytes MasterFrame(int frames = 2000) {
        Bytes f;
        for (int i = 0; i < frames && f.empty(); ++i) {
            Frame();
            f = master.Take();
        }
        return f;
    }
    static std::string Logged() { return testutil::ReadText("deb.log"); }

    testutil::HeadlessInterface ui;
    testutil::RootScreen root{};
    FakeMaster master;
    netfix::Listener hostListener;
    plat::SocketHandle hostSide = plat::NO_SOCKET;
    std::string savedUser;
};

TEST_F(MasterJoin, AHostJoinedByNameIsAskedForWithTheMastersTicketWords) {
    Open("Night Races", JOIN_KIND_HOST);
    const Bytes request = MasterFrame();
    ASSERT_EQ(request.size(), size_t(MASTER_REQUEST_BYTES));
    EXPECT_EQ(request[6], 0x80 | MASTER_FIND_HOST);
    EXPECT_EQ(FieldText(request, 8, 32), "Night Races");
    ASSERT_TRUE(FramesUntil(
        [] { return JoinScreenState() == JOIN_WAIT_HOST_ADDRESS && std::string(JoinStatusText()) == "Waiting for host info"; },
        100));
    master.Send(HostAddress(hostListener.port, 0xC0FFEE01u, 0x1234, 0xBEEF));
    ASSERT_TRUE(FramesUntil([&] { return hostSide != plat::NO_SOCKET && JoinScreenState() == JOIN_WAIT_TRACK; }, 2000));
    const Bytes hello = netfix::ReadAtLeast(hostSide, 21);
    ASSERT_EQ(hello.size(), 21u) << "one 20-byte handshake";
    EXPECT_EQ(hello[0], 20);
    EXPECT_EQ(hello[6], HANDSHAKE_SEND_TRACK);
    EXPECT_EQ(plat::LoadLe32(hello.data() + 13), 0xC0FFEE01u);
    EXPECT_EQ(plat::LoadLe16(hello.data() + 17), 0x1234);
    EXPECT_EQ(plat::LoadLe16(hello.data() + 19), 0xBEEF);
    EXPECT_FALSE(MasterLinkUp()) << "the master link is left before the host is joined";
    EXPECT_EQ(JoinScreenState(), JOIN_WAIT_TRACK);
}

TEST_F(MasterJoin, AUserFoundAtAHostIsOfferedToJoinAndOneselfIsOnlyTold) {
    Open("Hobbes", JOIN_KIND_FIND_USER);
    Bytes request = MasterFrame();
    ASSERT_EQ(request.size(), size_t(MASTER_REQUEST_BYTES));
    EXPECT_EQ(request[6], 0x80 | MASTER_FIND_USER);
    EXPECT_EQ(FieldText(request, 8, 32), "Hobbes");
    ASSERT_TRUE(FramesUntil([] { return JoinScreenState() == JOIN_WAIT_USER; }, 100));
    master.Send(UserAt("Night Races"));
    ASSERT_TRUE(FramesUntil([] { return MessageDialogUp(); }, 100));
    EXPECT_NE(Logged().find("Join Night Races^L at this host?"), std::string::npos) << Logged();
    EXPECT_EQ(JoinScreenState(), JOIN_FORM);
    Frame();
    ASSERT_TRUE(testutil::ClickButton("yes"));
    // Yes: the host is looked up by its name on a new link.
    master.Hang();
    request = MasterFrame();
    ASSERT_EQ(request.size(), size_t(MASTER_REQUEST_BYTES));
    EXPECT_EQ(request[6], 0x80 | MASTER_FIND_HOST);
    EXPECT_EQ(FieldText(request, 8, 32), "Night Races");
    EXPECT_EQ(master.connections, 2);

    // Looking for oneself.
    ASSERT_TRUE(FramesUntil([] { return JoinScreenState() == JOIN_WAIT_HOST_ADDRESS; }, 100));
    Terminate(JoinScreenProcess());
    ASSERT_TRUE(FramesUntil([] { return JoinScreenProcess() == nullptr; }, 20));
    master.Hang();
    ClearShownMessages();
    Open("quill", JOIN_KIND_FIND_USER);
    ASSERT_EQ(MasterFrame().size(), size_t(MASTER_REQUEST_BYTES));
    ASSERT_TRUE(FramesUntil([] { return JoinScreenState() == JOIN_WAIT_USER; }, 100));
    master.Send(UserAt("Night Races"));
    ASSERT_TRUE(FramesUntil([] { return JoinScreenState() == JOIN_FORM; }, 100));
    EXPECT_NE(Logged().find("User is at Night Races"), std::string::npos);
    EXPECT_EQ(Logged().find("at this host?", Logged().find("User is at")), std::string::npos);
}

TEST_F(MasterJoin, AMasterThatNeverAnswersIsGivenUpAfterTwentySeconds) {
    Open("Night Races", JOIN_KIND_HOST);
    ASSERT_EQ(MasterFrame().size(), size_t(MASTER_REQUEST_BYTES));
    ASSERT_TRUE(FramesUntil([] { return JoinScreenState() == JOIN_WAIT_HOST_ADDRESS; }, 100));
    const uint32_t waitingFrom = RealTimeMs;
    ASSERT_TRUE(FramesUntil([] { return JoinScreenState() == JOIN_FORM; }, 3000));
    EXPECT_GE(RealTimeMs - waitingFrom, 20000u);
    EXPECT_LT(RealTimeMs - waitingFrom, 21000u);
    EXPECT_NE(Logged().find("No reply from master server"), std::string::npos);
    EXPECT_FALSE(MasterLinkUp());
}

TEST_F(MasterJoin, ALostMasterLinkAndAnUnreachableMasterGoBackToTheFormWithTheirTexts) {
    Open("Night Races", JOIN_KIND_HOST);
    ASSERT_EQ(MasterFrame().size(), size_t(MASTER_REQUEST_BYTES));
    ASSERT_TRUE(FramesUntil([] { return JoinScreenState() == JOIN_WAIT_HOST_ADDRESS; }, 100));
    master.Hang();
    ASSERT_TRUE(FramesUntil([] { return JoinScreenState() == JOIN_FORM; }, 100));
    EXPECT_NE(Logged().find("Error while waiting for reply"), std::string::npos);
    ASSERT_TRUE(MessageDialogUp());
    Frame();
    ASSERT_TRUE(testutil::ClickButton("OK"));
    Frame();
    Frame();
    EXPECT_NE(testutil::FindButtonContaining("Host name : Night Races"), nullptr) << "the form of a host by name";

    // No master listens at all: the master error, its help under it.
    plat::CloseSocket(master.listener);
    master.listener = plat::NO_SOCKET;
    StartJoin(JoinScreenProcess());
    ASSERT_TRUE(FramesUntil([] { return CurrentHelpScreen != nullptr; }, 2000));
    EXPECT_STREQ(CurrentHelpScreen->title, "Could not connect to master server");
    EXPECT_EQ(JoinScreenState(), JOIN_FORM);
}

}  // namespace
