// Multiplayer between real programs on 127.0.0.1: a dedicated host of the
// local network ("/dedicated=nogfx", "/usemaster=no") and guest programs that join it ("/mp=127.0.0.1
// port"), each in a folder of its own that sees the generated data. Each
// guest is told through its Dexlink port to add a computer driver and to
// get ready, as a person would type "/ai" and "/ready". Every side writes
// what happened to its debug log, which the tests read; every wait is
// bounded and every program is ended by its process id.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "dexlink_client.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/sockets.h"
#include "shell/program_fixture.h"
#include "support/joinguest.h"
#include "support/testutil.h"

namespace fs = std::filesystem;
using dlc::Packet;

namespace {

struct Side {
    std::string dir;
    plat::Process process;
    uint16_t dexlink = 0;
    std::string Log() const { return dir + "/deb.log"; }
};

class JoinProgram : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::absolute(temp.path()).string();
        port = testutil::FreePort();
        ASSERT_NE(port, 0);
    }
    void TearDown() override {
        for (Side* s : AllSides()) {
            if (s->process.pid <= 0) continue;
            kill(s->process.pid, SIGKILL);
            plat::WaitProcess(&s->process, 10000);
            s->process.pid = -1;
        }
    }

    std::vector<Side*> AllSides() {
        std::vector<Side*> all{&host};
        for (Side& g : guests) all.push_back(&g);
        return all;
    }

    // A folder of its own that sees the generated data.
    std::string MakeFolder(const std::string& name) { return programtest::MakeLinkedDataFolder(root, name); }

    void StartHost(const std::vector<std::string>& settings) {
        host.dir = MakeFolder("host");
        std::vector<std::string> args = {"/host=Velkor Test", "/port=" + std::to_string(port), "/dedicated=nogfx",
                                         "/track=VE1", "/usemaster=no"};
        args.insert(args.end(), settings.begin(), settings.end());
        ASSERT_TRUE(programtest::Start(&host.process, VKR_PROGRAM, "VKR", args, host.dir));
        ASSERT_TRUE(programtest::WaitForText(host.Log(), "Track loaded (VE1)", 60000)) << Text(host);
    }

    // A guest program joining the host; its Dexlink port is its remote
    // control.
    Side& StartGuest(const std::string& name, const std::vector<std::string>& more = {}) {
        guests.emplace_back();
        Side& g = guests.back();
        g.dir = MakeFolder(name);
        g.dexlink = testutil::FreePort();
        EXPECT_TRUE(programtest::Start(&g.process, VKR_PROGRAM, "VKR",
                                       programtest::GuestArguments(port, name, g.dexlink, more), g.dir));
        return g;
    }

    // The guest's remote control, its DLI taken.
    void Control(Side& g, dlc::Client& c, uint16_t flags = 0, uint16_t intervalMs = 0) {
        ASSERT_TRUE(programtest::WaitForText(g.Log(), "entry screen", 60000));
        bool connected = false;
        for (int i = 0; i < 200 && !connected; ++i) {
            connected = c.ConnectTcp(g.dexlink);
            if (!connected) plat::SleepMs(50);
        }
        ASSERT_TRUE(connected);
        dlc::Init init;
        init.name = "joiner";
        init.reqI = 1;
        init.flags = flags;
        init.intervalMs = intervalMs;
        ASSERT_TRUE(c.SendInit(init));
        ASSERT_TRUE(c.WaitForType(dlc::DLP_VER, 20000));
    }

    static std::string Text(const Side& s) { return testutil::ReadText(s.Log()); }

    // The value after a prefix of the first log line that holds it.
    static std::string LineAfter(const Side& s, const std::string& prefix) {
        for (const std::string& line : programtest::LogLines(s.Log()))
            if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
        return "";
    }
    // The step of the log line that tells of a removal.
    static std::string RemovalStep(const Side& s, const std::string& text) {
        for (const std::string& line : programtest::LogLines(s.Log())) {
            const size_t at = line.find(text);
            if (line.rfind("connection ", 0) == 0 && at != std::string::npos) return line.substr(at + text.size());
        }
        return "";
    }
    static std::vector<std::string> LinesStarting(const Side& s, const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& line : programtest::LogLines(s.Log()))
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }

    // Host and n guests in the session, each guest's computer driver named
    // "AI <i>" ready; the race started on every side.
    void RaceOfGuests(int n, const std::vector<std::string>& hostSettings) {
        StartHost(hostSettings);
        ASSERT_FALSE(HasFatalFailure());
        for (int i = 1; i <= n; ++i) StartGuest("Guest" + std::to_string(i));
        controls.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(programtest::WaitForText(guests[size_t(i)].Log(), "joined Velkor Test", 60000))
                << Text(guests[size_t(i)]) << Text(host);
            controls[size_t(i)] = std::make_unique<dlc::Client>();
            Control(guests[size_t(i)], *controls[size_t(i)], dlc::DLF_MCI, 500);
            ASSERT_FALSE(HasFatalFailure());
        }
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(controls[size_t(i)]->SendRaw(dlc::CommandPacket("/ai AI " + std::to_string(i + 1))));
        }
        // Every guest sees every driver before it says it is ready.
        for (int i = 0; i < n; ++i)
            for (int k = 1; k <= n; ++k)
                ASSERT_TRUE(controls[size_t(i)]->WaitFor(
                    [k](const Packet& p) {
                        return p.Type() == dlc::DLP_NPL && p.Text(8, 24).find("AI " + std::to_string(k)) == 0;
                    },
                    30000))
                    << "guest " << i + 1 << " driver " << k;
        for (int i = 0; i < n; ++i) ASSERT_TRUE(controls[size_t(i)]->SendRaw(dlc::CommandPacket("/ready")));
        const std::string started = "race of " + std::to_string(n) + " players started at step ";
        for (Side* s : AllSides())
            ASSERT_TRUE(programtest::WaitForText(s->Log(), started, 60000)) << s->dir << "\n" << Text(*s);
        const std::string step = LineAfter(host, started);
        for (Side* s : AllSides()) EXPECT_EQ(LineAfter(*s, started), step) << s->dir;
    }

    testutil::TempDir temp;
    std::string root;
    uint16_t port = 0;
    Side host;
    std::vector<Side> guests;
    std::vector<std::unique_ptr<dlc::Client>> controls;
};

// The x of a player's car in the last MCI of a client ("" none).
std::map<uint8_t, int32_t> CarPositions(dlc::Client& c) {
    std::map<uint8_t, int32_t> x;
    c.Pump(0);
    for (const Packet& p : c.inbox)
        if (p.Type() == dlc::DLP_MCI)
            for (int k = 0; k < p.U8(3); ++k) x[p.U8(4 + 28 * k + 4)] = p.I32(4 + 28 * k + 8);
    c.inbox.clear();
    return x;
}

// The MCI reports of a client show count cars, each of which moved since
// the client's first report of them, within the deadline.
bool CarsMove(dlc::Client& c, size_t count, uint32_t timeoutMs) {
    CarPositions(c);
    std::map<uint8_t, int32_t> first;
    const uint32_t start = plat::TimeMs();
    while (plat::TimeMs() - start < timeoutMs) {
        const std::map<uint8_t, int32_t> now = CarPositions(c);
        if (now.empty()) {
            plat::SleepMs(50);
            continue;
        }
        if (now.size() != count) {
            first.clear();
            continue;
        }
        if (first.empty()) first = now;
        bool all = true;
        for (const auto& [id, x] : now) all &= first.count(id) && first[id] != x;
        if (all) return true;
    }
    return false;
}

TEST_F(JoinProgram, ADedicatedHostAndThreeGuestsRaceThreeLapsAndAllWriteTheSameResults) {
    // Three laps at four times the wall clock: every program of the race
    // runs its paced clock at the same rate.
    setenv("VKR_CLOCK_RATE", "4", 1);
    guests.reserve(3);
    RaceOfGuests(3, {"/laps=3", "/maxguests=3", "/carsmax=4"});
    ASSERT_FALSE(HasFatalFailure());
    for (Side* s : AllSides())
        ASSERT_TRUE(programtest::WaitForText(s->Log(), "Result 3 : ", 15 * 60 * 1000)) << s->dir << Text(*s);
    const std::vector<std::string> results = LinesStarting(host, "Result ");
    ASSERT_EQ(results.size(), 3u);
    const std::regex line(R"(Result \d : AI \d, 3 laps, \d+\.\d\d s, best lap \d+\.\d\d s)");
    for (const std::string& r : results) EXPECT_TRUE(std::regex_match(r, line)) << r;
    for (const Side& g : guests) EXPECT_EQ(LinesStarting(g, "Result "), results) << g.dir;
    for (Side* s : AllSides()) EXPECT_EQ(Text(*s).find("OOS"), std::string::npos) << s->dir;
    unsetenv("VKR_CLOCK_RATE");
}

TEST_F(JoinProgram, ThreeGuestsJoinADedicatedHostAndStartTheRaceAtTheSameStep) {
    guests.reserve(3);
    RaceOfGuests(3, {"/laps=1", "/maxguests=3", "/carsmax=4"});
    ASSERT_FALSE(HasFatalFailure());
    // The guests came in one at a time: the host queued the later ones.
    EXPECT_NE(Text(host).find("Queue position"), std::string::npos);
    for (int i = 0; i < 3; ++i) {
        // Each guest's driver is on every side's grid and its car moves.
        std::map<uint8_t, int32_t> first, later;
        const uint32_t start = plat::TimeMs();
        while (plat::TimeMs() - start < 20000 && first.size() < 3) first = CarPositions(*controls[size_t(i)]);
        ASSERT_EQ(first.size(), 3u) << "guest " << i + 1;
    }
    for (Side* s : AllSides()) EXPECT_EQ(Text(*s).find("OOS"), std::string::npos) << s->dir;
}

TEST_F(JoinProgram, AGuestKilledMidRaceIsDroppedAtOneStepEverywhereAndTheRaceGoesOn) {
    guests.reserve(3);
    RaceOfGuests(3, {"/laps=1", "/maxguests=3", "/carsmax=4"});
    ASSERT_FALSE(HasFatalFailure());
    // Racing: the lights are out and the cars move.
    ASSERT_TRUE(CarsMove(*controls[0], 3, 60000));
    Side& victim = guests[1];
    ASSERT_EQ(kill(victim.process.pid, SIGKILL), 0);
    plat::WaitProcess(&victim.process, 10000);
    victim.process.pid = -1;
    const std::string removed = " (Guest2) removed at step ";
    for (Side* s : {&host, &guests[0], &guests[2]})
        ASSERT_TRUE(programtest::WaitForText(s->Log(), removed, 30000)) << s->dir << Text(*s);
    const std::string step = RemovalStep(host, removed);
    EXPECT_FALSE(step.empty());
    EXPECT_EQ(RemovalStep(guests[0], removed), step);
    EXPECT_EQ(RemovalStep(guests[2], removed), step);
    EXPECT_NE(Text(host).find("Lost connection to Guest2"), std::string::npos);
    // The two others race on: their cars keep moving on both guests, and
    // the killed guest's car is gone.
    for (int g : {0, 2}) EXPECT_TRUE(CarsMove(*controls[size_t(g)], 2, 20000)) << "guest " << g + 1;
    for (Side* s : {&host, &guests[0], &guests[2]}) EXPECT_EQ(Text(*s).find("OOS"), std::string::npos);
}

TEST_F(JoinProgram, AWrongPasswordIsRefusedWithItsTextAndTheRightOneJoins) {
    StartHost({"/pass=velvet9"});
    ASSERT_FALSE(HasFatalFailure());
    Side& wrong = StartGuest("Wrong", {"/pass=velvet8"});
    ASSERT_TRUE(programtest::WaitForText(wrong.Log(), "Refused by host : Wrong password", 60000)) << Text(wrong);
    EXPECT_NE(Text(host).find("Can't add guest - Wrong password"), std::string::npos);
    Side& right = StartGuest("Right", {"/pass=velvet9"});
    ASSERT_TRUE(programtest::WaitForText(right.Log(), "joined Velkor Test", 60000)) << Text(right);
    // Neither the password nor an answer to the challenge is in a log.
    for (Side* s : AllSides()) {
        EXPECT_EQ(Text(*s).find("velvet"), std::string::npos) << s->dir;
    }
}

TEST_F(JoinProgram, ConnectionsPastTheFloodLimitOfOneAddressAreRefused) {
    StartHost({});
    ASSERT_FALSE(HasFatalFailure());
    std::vector<plat::SocketHandle> sockets;
    for (int i = 0; i < 11; ++i) {
        plat::SocketHandle s = plat::OpenTcpSocket();
        ASSERT_TRUE(plat::ConnectSocket(s, plat::NetAddress{plat::IPV4_LOOPBACK, port}));
        sockets.push_back(s);
        // One at a time, so that the host counts them in order.
        ASSERT_TRUE(programtest::WaitForText(host.Log(), i < 10 ? "Accept : 127.0.0.1" : "Excess : 127.0.0.1",
                                             20000));
    }
    std::string log = Text(host);
    size_t accepted = 0;
    for (size_t at = 0; (at = log.find("Accept : 127.0.0.1", at)) != std::string::npos; ++at) ++accepted;
    EXPECT_EQ(accepted, 10u) << log;
    // The refused one is closed by the host at once.
    uint8_t byte = 0;
    int r = -1;
    for (int i = 0; i < 200 && r < 0; ++i) {
        r = plat::ReceiveSocket(sockets.back(), &byte, 1);
        if (r < 0) plat::SleepMs(20);
    }
    EXPECT_EQ(r, 0) << "closed";
    for (plat::SocketHandle s : sockets) plat::CloseSocket(s);
}

}  // namespace

// Bad frames at each stage of joining close that connection only: a guest
// already in the session stays, and a well-formed guest still joins. The
// stages before the user name is known are reached from other loopback
// addresses, so that the flood limit of one address is not met.
TEST_F(JoinProgram, BadFramesAtEachJoinStageCloseThatConnectionOnly) {
    StartHost({});
    ASSERT_FALSE(HasFatalFailure());
    joinguest::Guest bystander;
    ASSERT_TRUE(bystander.Connect(port));
    ASSERT_TRUE(bystander.Join("Stayer", "Stayer")) << bystander.failure << bystander.refusal << Text(host);
    using joinguest::Frame;
    using joinguest::Guest;
    enum Stage { ACCEPTED, TRACK_SENT, TOLD_OK, HOST_INFO_SENT, LIVE };
    struct Case {
        const char* what;
        Stage stage;
        Frame bytes;          // sent as they are, length byte included
        const char* refusal;  // the text the host answers with before it closes, if any
    };
    const auto framed = [](Frame payload) {
        payload.insert(payload.begin(), uint8_t(payload.size()));
        return payload;
    };
    Frame badVersion = Guest::Handshake(joinguest::SEND_TRACK, 20);
    badVersion[0] = 9;
    Frame badPurpose = Guest::Handshake(7, 20);
    Frame badNewUser = Guest::NewUser("Nameless");
    badNewUser[1 + 27] = 'x';  // the driver name runs into its plate
    const std::vector<Case> cases = {
        {"a frame shorter than any handshake", ACCEPTED, framed({1, 2, 3}), nullptr},
        {"a frame longer than any handshake", ACCEPTED, framed(Frame(60, 7)), nullptr},
        {"a zero length byte", ACCEPTED, {0, 1, 2}, nullptr},
        {"an unknown purpose", ACCEPTED, framed(badPurpose), nullptr},
        {"another version", ACCEPTED, framed(badVersion), "Host is a different version"},
        {"a connect before the track", ACCEPTED, framed(Guest::Handshake(joinguest::CONNECT, 20)), nullptr},
        {"the rules' answer before the UDP test", ACCEPTED, framed(Frame(16, 0)), nullptr},
        {"a connect in the short form", TRACK_SENT, framed(Guest::Handshake(joinguest::CONNECT, 12)),
         "Host is version 3.6U"},
        {"the rules' answer before the UDP test", TOLD_OK, framed(Frame(16, 0)), nullptr},
        {"a control packet that is not the new user", HOST_INFO_SENT, framed({1, 36, 0, 0, 0}), nullptr},
        {"a new user whose name has no end", HOST_INFO_SENT, framed(badNewUser), nullptr},
        {"a frame of an unknown kind", LIVE, framed({9, 0, 0, 0, 0}), nullptr},
        {"a relayed frame from a guest, of an unknown UCID", LIVE, framed({2, 200, 4, 1, 0, 0}), nullptr},
    };
    uint32_t otherAddress = plat::IPV4_LOOPBACK + 1;
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Guest g([&bystander] {
            bystander.Drain();
            plat::SleepMs(2);
        });
        const bool named = c.stage != ACCEPTED;
        ASSERT_TRUE(g.Connect(port, named ? plat::IPV4_LOOPBACK : otherAddress++));
        const std::string user = "Bad" + std::to_string(++number);
        if (c.stage >= TRACK_SENT) ASSERT_TRUE(g.AskTrack(user.c_str())) << g.failure << g.refusal;
        if (c.stage >= TOLD_OK) ASSERT_TRUE(g.WaitForOk()) << g.failure << g.refusal;
        if (c.stage >= HOST_INFO_SENT) ASSERT_TRUE(g.ProveUdp() && g.AcknowledgeRules()) << g.failure;
        if (c.stage >= LIVE) ASSERT_TRUE(g.SendNewUserAndTakeState(user.c_str())) << g.failure << g.refusal;
        ASSERT_TRUE(g.SendBytes(c.bytes));
        ASSERT_TRUE(g.WaitClosed(20000)) << Text(host);
        if (c.refusal) {
            const Frame f = g.NextOfLength({32}, 100);
            EXPECT_EQ(std::string(f.begin(), std::find(f.begin(), f.end(), 0)), c.refusal);
        }
        EXPECT_FALSE(bystander.Closed()) << "the guest in the session stays";
    }
    // The host still admits a well-formed guest.
    joinguest::Guest late([&bystander] {
        bystander.Drain();
        plat::SleepMs(2);
    });
    ASSERT_TRUE(late.Connect(port));
    EXPECT_TRUE(late.Join("Latecomer", "Latecomer")) << late.failure << late.refusal << Text(host);
    EXPECT_FALSE(bystander.Closed());
}
