// The real program, headless, with Dexlink on a free port of 127.0.0.1:
// our own client starts a race of computer drivers through commands, holds
// the clock and steps it, and reads the race's reports; other programs
// ping it, break its rules and take the last slot, and the program goes on.
// Every program is ended by its process id.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dexlink_client.h"
#include "dexlink_fixture.h"
#include "shell/program_fixture.h"
#include "support/datalinks.h"
#include "support/testutil.h"

namespace fs = std::filesystem;
using dlc::Packet;

namespace {

// The program in a folder of its own that sees the generated data.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        dir = dlfix::ProgramFolder(temp);
        port = testutil::FreePort();
        ASSERT_NE(port, 0);
    }
    void TearDown() override {
        if (process.pid > 0) {
            kill(process.pid, SIGTERM);
            EXPECT_EQ(plat::WaitProcess(&process, 20000), 0) << "the orderly exit";
            process.pid = -1;
        }
    }

    // Without a display the program stays up while Dexlink is open.
    void Start(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"/dexlink=" + std::to_string(port)};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(programtest::Start(&process, VKR_PROGRAM, "VKR", args, dir));
        ASSERT_TRUE(programtest::WaitForText(Log(), "entry screen", 30000));
    }
    std::string Log() const { return dir + "/deb.log"; }
    bool Logged(const std::string& text, uint32_t timeoutMs = 10000) const {
        return programtest::WaitForText(Log(), text, timeoutMs);
    }
    // A client of the program with its DLI taken (the version answer shows it).
    void Connect(dlc::Client& c, dlc::Init init) {
        ASSERT_TRUE(c.ConnectTcp(port));
        init.reqI = 200;
        ASSERT_TRUE(c.SendInit(init));
        ASSERT_TRUE(c.WaitForType(dlc::DLP_VER, 10000));
    }
    bool Running() const { return kill(process.pid, 0) == 0; }
    // The program with the generated hot lap among its replays, and a
    // client of it.
    void StartWithHotLap(dlc::Client& c) {
        const char* hotLap = "velkorring_hotlap.spr";
        std::error_code ec;
        if (!fs::exists(fs::path(dir) / "data" / "spr" / hotLap, ec))
            fs::create_symlink(fs::path(testutil::DataRoot()) / "data" / "spr" / hotLap,
                               fs::path(dir) / "data" / "spr" / hotLap, ec);
        Start({"/track=VE1"});
        dlc::Init init;
        init.name = "director";
        Connect(c, init);
    }

    testutil::TempDir temp;
    std::string dir;
    uint16_t port = 0;
    plat::Process process;
};

bool HasText(const Packet& p, const std::string& text) {
    return p.Type() == dlc::DLP_MESSAGE && p.Text(8, 128).find(text) != std::string::npos;
}

// What the race told the client of one player.
struct Driver {
    std::string name;
    std::vector<uint32_t> laps;  // ms
    int splits = 0;
    uint32_t finishTime = 0, finishBest = 0;
    int finishes = 0;
    uint16_t lastMciLap = 0;
    int mciReports = 0;
};

TEST_F(Program, ARaceOfComputerDriversStartedAndSteppedByAProgramReportsWhatItsResultsSay) {
    Start({"/track=VE1", "/laps=1"});
    dlc::Client c;
    dlc::Init init;
    init.name = "timing";
    init.flags = dlc::DLF_MCI;
    init.intervalMs = 1000;  // a car report every 100 steps
    Connect(c, init);
    // The session, its track and two computer drivers, then the race.
    ASSERT_TRUE(c.SendRaw(dlc::CommandPacket("/sp")));
    ASSERT_TRUE(c.WaitFor([](const Packet& p) { return HasText(p, "Track loaded (VE1)"); }, 30000));
    ASSERT_TRUE(c.SendRaw(dlc::CommandPacket("/ai")));
    ASSERT_TRUE(c.SendRaw(dlc::CommandPacket("/ai")));
    ASSERT_TRUE(c.SendRaw(dlc::CommandPacket("/ready")));
    // The drivers join and the race starts through the session's steps,
    // which the program's clock runs; from the start on the clock is the
    // client's: it moves only when stepped from here.
    Packet rst;
    ASSERT_TRUE(c.WaitForType(dlc::DLP_RST, 20000, &rst));
    ASSERT_TRUE(c.SendRaw(dlc::SmallPacket(dlc::SMALL_TIME_STOP, 1)));
    EXPECT_EQ(rst.U8(4), 1) << "one lap";
    EXPECT_EQ(rst.U8(6), 2) << "two players";
    EXPECT_EQ(rst.Text(8, 6), "VE1");
    std::map<uint8_t, Driver> drivers;
    for (const Packet& p : c.log)
        if (p.Type() == dlc::DLP_NPL) drivers[p.U8(3)].name = p.Text(8, 24);
    ASSERT_EQ(drivers.size(), 2u) << "a new player report for each driver at the start";
    for (const auto& [id, d] : drivers) EXPECT_EQ(d.name.rfind("AI ", 0), 0u) << d.name;

    // Step two seconds at a time until both results are confirmed.
    std::map<uint8_t, Packet> results;
    uint8_t reqI = 1;
    const uint32_t start = dlc::NowMs();
    while (dlc::NowMs() - start < 50000) {
        ASSERT_TRUE(c.SendRaw(dlc::SmallPacket(dlc::SMALL_TIME_STEP, 200)));
        ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(dlc::TINY_GTH, reqI)));
        const uint8_t asked = reqI;
        ASSERT_TRUE(c.WaitFor([asked](const Packet& p) { return p.Type() == dlc::DLP_SMALL && p.ReqI() == asked; },
                              10000));
        reqI = uint8_t(reqI % 250 + 1);
        for (const Packet& p : c.inbox)
            if (p.Type() == dlc::DLP_RES && p.ReqI() == 0 && (p.U8(74) & 2)) results[p.U8(3)] = p;
        c.inbox.clear();
        if (results.size() == 2) break;
    }
    ASSERT_EQ(results.size(), 2u) << "both results confirmed";

    for (const Packet& p : c.log) {
        if (!drivers.count(p.U8(3)) && p.Type() != dlc::DLP_MCI) continue;
        switch (p.Type()) {
            case dlc::DLP_LAP: drivers[p.U8(3)].laps.push_back(p.U32(4)); break;
            case dlc::DLP_SPLIT: ++drivers[p.U8(3)].splits; break;
            case dlc::DLP_FINISH:
                drivers[p.U8(3)].finishTime = p.U32(4);
                drivers[p.U8(3)].finishBest = p.U32(8);
                ++drivers[p.U8(3)].finishes;
                break;
            case dlc::DLP_MCI:
                for (int k = 0; k < p.U8(3); ++k) {
                    const int at = 4 + 28 * k;
                    Driver& d = drivers[p.U8(at + 4)];
                    d.lastMciLap = p.U16(at + 2);
                    ++d.mciReports;
                }
                break;
            default: break;
        }
    }
    // The race's own results, asked for at the end.
    ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(dlc::TINY_RES, 251)));
    std::vector<Packet> own;
    for (int i = 0; i < 2; ++i) {
        Packet p;
        ASSERT_TRUE(c.WaitFor([](const Packet& q) { return q.Type() == dlc::DLP_RES && q.ReqI() == 251; }, 10000, &p));
        own.push_back(p);
    }
    EXPECT_EQ(own[0].U8(80), 0);
    EXPECT_EQ(own[1].U8(80), 1);
    EXPECT_LE(own[0].U32(64), own[1].U32(64)) << "the winner first";
    ASSERT_EQ(rst.U8(7) & 0xC0, 0x40) << "the track's own checkpoints";
    const int splitsPerLap = rst.U8(7) & 0x3F;  // checkpoints less the line
    EXPECT_GT(splitsPerLap, 0);
    for (const Packet& r : own) {
        const uint8_t id = r.U8(3);
        SCOPED_TRACE(int(id));
        ASSERT_TRUE(drivers.count(id));
        const Driver& d = drivers[id];
        EXPECT_EQ(r.Text(28, 24), d.name);
        EXPECT_EQ(r.U16(76), 1) << "one lap done";
        ASSERT_EQ(d.laps.size(), 1u);
        EXPECT_EQ(d.finishes, 1);
        // A one-lap race: its lap is its time; the reports agree.
        EXPECT_EQ(r.U32(64), d.laps[0]);
        EXPECT_EQ(r.U32(64), d.finishTime);
        EXPECT_EQ(r.U32(68), d.finishBest);
        EXPECT_EQ(r.U32(68), d.laps[0]);
        EXPECT_GT(d.laps[0], 60000u) << "a lap of the track takes minutes";
        // The confirmed result as it was reported is the one the race keeps
        // (byte 81 counts the results there were then).
        for (int b = 3; b < 84; ++b) {
            if (b == 81) continue;
            EXPECT_EQ(results[id].U8(b), r.U8(b)) << "byte " << b;
        }
        EXPECT_EQ(d.splits, splitsPerLap);
        EXPECT_GE(d.mciReports, 50) << "a car report every second of the race";
        EXPECT_EQ(d.lastMciLap, 2) << "on its second lap after the line";
    }
}

TEST_F(Program, PingsKeepAlivesAndBrokenPacketsLeaveTheProgramRunning) {
    Start();
    dlc::Client c;
    dlc::Init old;
    old.version = 5;
    old.name = "old";
    Connect(c, old);
    ASSERT_TRUE(c.Ping(1, 10000));
    ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(dlc::TINY_NONE, 0)));
    ASSERT_TRUE(c.Ping(2, 10000)) << "a keep-alive is taken without an answer";
    // Served as version 6: message lines are whole records.
    ASSERT_TRUE(c.SendRaw(dlc::CommandPacket("/echo short")));
    Packet m;
    ASSERT_TRUE(c.WaitFor([](const Packet& p) { return HasText(p, "short"); }, 10000, &m));
    EXPECT_EQ(m.Size(), 136);
    EXPECT_TRUE(Logged("Dexlink : version 5 requested - using 6"));
    // A second DLI is refused and the connection stays.
    ASSERT_TRUE(c.SendInit(old));
    ASSERT_TRUE(c.Ping(3, 10000));
    EXPECT_TRUE(Logged("Dexlink - TCP : already received DLI"));
    // A size that is not a multiple of 4 is refused; a size byte of 0 breaks
    // the stream and ends the connection.
    ASSERT_TRUE(c.SendRaw({6, dlc::DLP_TINY, 4, dlc::TINY_PING, 0, 0}));
    ASSERT_TRUE(c.Ping(5, 10000));
    EXPECT_TRUE(Logged("Dexlink : received a packet with invalid size"));
    ASSERT_TRUE(c.SendRaw({0, 0, 0, 0}));
    EXPECT_TRUE(c.WaitForClose(10000));
    EXPECT_TRUE(Logged("Dexlink read error : old"));
    // A request before the DLI closes the connection.
    dlc::Client early;
    ASSERT_TRUE(early.ConnectTcp(port));
    ASSERT_TRUE(early.SendRaw(dlc::TinyPacket(dlc::TINY_PING, 1)));
    EXPECT_TRUE(early.WaitForClose(10000));
    EXPECT_TRUE(Logged("Dexlink : packet received before DLI packet"));
    // Over UDP: a size that lies and a 256-byte datagram.
    dlc::Client u;
    ASSERT_TRUE(u.OpenUdp(port));
    dlc::Init ui;
    ui.name = "udp";
    ui.version = 9;
    ui.reqI = 7;
    ASSERT_TRUE(u.SendInit(ui));
    ASSERT_TRUE(u.WaitForType(dlc::DLP_VER, 10000));
    EXPECT_TRUE(Logged("Dexlink : version 9 requested - using 8"));
    std::vector<uint8_t> lying = dlc::TinyPacket(dlc::TINY_PING, 8);
    lying.resize(12, 0);
    ASSERT_TRUE(u.SendRaw(lying));
    std::vector<uint8_t> big(256, 0);
    big[1] = dlc::DLP_TINY;
    ASSERT_TRUE(u.SendRaw(big));
    ASSERT_TRUE(u.Ping(9, 10000));
    EXPECT_FALSE(u.WaitFor([](const Packet& p) { return p.Type() == dlc::DLP_TINY && p.ReqI() == 8; }, 0));
    EXPECT_TRUE(Logged("Dexlink : first byte in packet does not match size"));
    // Still running, still serving.
    dlc::Client later;
    dlc::Init li;
    li.name = "later";
    Connect(later, li);
    EXPECT_TRUE(later.Ping(10, 10000));
    EXPECT_TRUE(Running());
}

// Replay and screenshot requests of the real program: what it cannot do is
// answered at once with its code; the front end can open a replay only
// while the entry screen is idle.
TEST_F(Program, ReplayAndScreenshotRequestsAreAnsweredWithTheirCodes) {
    dlc::Client c;
    ASSERT_NO_FATAL_FAILURE(StartWithHotLap(c));
    auto replay = [](uint8_t reqI, const std::string& name, uint32_t cTime) {
        return dlc::ReplayPacket(reqI, name, cTime);
    };
    auto answer = [&c](uint8_t type, uint8_t reqI) {
        Packet a;
        EXPECT_TRUE(c.WaitFor([&](const Packet& p) { return p.Type() == type && p.ReqI() == reqI; }, 10000, &a))
            << int(type) << " " << int(reqI);
        return a.U8(3);
    };
    ASSERT_TRUE(c.SendRaw(replay(1, "", 0)));
    EXPECT_EQ(answer(48, 1), 4) << "no replay plays";
    ASSERT_TRUE(c.SendRaw(replay(2, "no_such_replay", 0)));
    EXPECT_EQ(answer(48, 2), 6) << "no such file";
    ASSERT_TRUE(c.SendRaw(replay(3, "velkorring_hotlap", 0x7FFFFFFF)));
    EXPECT_EQ(answer(48, 3), 8) << "beyond the end of the generated hot lap";
    // Nothing drawn without a display: no frame to save.
    std::vector<uint8_t> shot(40, 0);
    shot[0] = 40;
    shot[1] = 49;  // DL_SSH
    shot[2] = 4;
    ASSERT_TRUE(c.SendRaw(shot));
    EXPECT_EQ(answer(49, 4), 3);
    // With a session open over the entry screen no replay can be opened.
    ASSERT_TRUE(c.SendRaw(dlc::CommandPacket("/sp")));
    ASSERT_TRUE(c.WaitFor([](const Packet& p) { return HasText(p, "Track loaded (VE1)"); }, 30000));
    ASSERT_TRUE(c.SendRaw(replay(5, "velkorring_hotlap", 0)));
    EXPECT_EQ(answer(48, 5), 3) << "cannot load now";
    EXPECT_TRUE(Running());
}

// A program opens the generated hot lap and seeks in it: without the loop
// option the replay's view leaves at its end and the menu is back; with it
// the replay starts again from its beginning. Every answer tells the time
// reached, the replay's length and its name.
TEST_F(Program, AReplayOpenedByAProgramLoopsOnlyWhenAskedAndSeeksWhereItIsTold) {
    dlc::Client c;
    ASSERT_NO_FATAL_FAILURE(StartWithHotLap(c));
    auto ask = [&c](const std::vector<uint8_t>& request, Packet* out) {
        const uint8_t reqI = request[2];
        if (!c.SendRaw(request)) return false;
        return c.WaitFor([reqI](const Packet& p) { return p.Type() == dlc::DLP_RIP && p.ReqI() == reqI; }, 30000,
                         out);
    };
    const std::string hotLap = "velkorring_hotlap";
    Packet r;

    // Opened without the loop, near its end, paused there.
    ASSERT_TRUE(ask(dlc::ReplayPacket(1, hotLap, 200, 1, dlc::RIPOPT_FAST_SEEK), &r));
    ASSERT_EQ(r.U8(3), 0) << "done";
    const uint32_t length = r.U32(12);
    ASSERT_GT(length, 1000u);
    EXPECT_EQ(r.U32(8), 200u);
    EXPECT_EQ(r.U8(5), 1) << "paused";
    EXPECT_EQ(r.Text(16, 64), hotLap);
    // The replay playing, to 0.3 s before its end, carefully and running.
    ASSERT_TRUE(ask(dlc::ReplayPacket(2, "", length - 30, 0, 0), &r));
    ASSERT_EQ(r.U8(3), 0);
    EXPECT_EQ(r.U32(8), length - 30);
    EXPECT_EQ(r.U8(5), 0) << "running";
    // It plays to its end and its view leaves.
    ASSERT_TRUE(c.WaitFor([](const Packet& p) { return p.Type() == dlc::DLP_TINY && p.U8(3) == dlc::TINY_GAME_LEFT; },
                          30000));
    ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(dlc::TINY_RIP, 3)));
    ASSERT_TRUE(c.WaitFor([](const Packet& p) { return p.Type() == dlc::DLP_RIP && p.ReqI() == 3; }, 10000, &r));
    EXPECT_EQ(r.U8(3), 4) << "no replay plays";

    // Opened again to loop (and with its skins asked for: a single-player
    // replay has none to ask for), from the start; then to its end.
    ASSERT_TRUE(ask(dlc::ReplayPacket(4, hotLap, 0, 0, dlc::RIPOPT_LOOP | dlc::RIPOPT_SKINS), &r));
    ASSERT_EQ(r.U8(3), 0);
    EXPECT_LT(r.U32(8), 100u) << "from its start";
    EXPECT_EQ(r.U32(12), length);
    ASSERT_TRUE(ask(dlc::ReplayPacket(5, hotLap, length - 30, 0, dlc::RIPOPT_FAST_SEEK), &r));
    ASSERT_EQ(r.U8(3), 0);
    EXPECT_EQ(r.U32(8), length - 30);
    // Past its end it plays again from the start, in the same view.
    bool again = false;
    for (int i = 0; i < 300 && !again; ++i) {
        ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(dlc::TINY_RIP, uint8_t(10 + i % 200))));
        ASSERT_TRUE(c.WaitFor([](const Packet& p) { return p.Type() == dlc::DLP_RIP; }, 10000, &r));
        ASSERT_EQ(r.U8(3), 0) << "still playing";
        EXPECT_EQ(r.Text(16, 64), hotLap);
        again = r.U32(8) < length - 30;
        if (!again) c.Pump(50);
    }
    EXPECT_TRUE(again) << "the replay looped";
    EXPECT_EQ(std::count_if(c.log.begin(), c.log.end(),
                            [](const Packet& p) { return p.Type() == dlc::DLP_TINY && p.U8(3) == dlc::TINY_GAME_LEFT; }),
              1)
        << "only the first replay's view left";

    // Another replay while this one plays with nothing over it: its view
    // leaves and the other one plays, seeked and paused as asked.
    std::error_code ec;
    fs::copy_file(fs::path(dir) / "data" / "spr" / (hotLap + ".spr"), fs::path(dir) / "data" / "spr" / "second.spr",
                  ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_TRUE(ask(dlc::ReplayPacket(6, "second", 400, 1, dlc::RIPOPT_LOOP), &r));
    ASSERT_EQ(r.U8(3), 0);
    EXPECT_EQ(r.Text(16, 64), "second");
    EXPECT_EQ(r.U32(8), 400u);
    EXPECT_EQ(r.U8(5), 1);
    EXPECT_EQ(std::count_if(c.log.begin(), c.log.end(),
                            [](const Packet& p) { return p.Type() == dlc::DLP_TINY && p.U8(3) == dlc::TINY_GAME_LEFT; }),
              2);
    EXPECT_TRUE(Running());
}

// The local interface state reaches version 8 programs when it changes: the
// car the race's view follows and the view mode as a program switches them
// (the track cameras are a view mode too); programs of version 7 do not get
// it.
TEST_F(Program, TheLocalInterfaceStateIsReportedWhenItChanges) {
    Start({"/track=VE1", "/laps=1"});
    dlc::Client c, old;
    dlc::Init init;
    init.name = "director";
    Connect(c, init);
    dlc::Init oldInit;
    oldInit.name = "seven";
    oldInit.version = 7;
    Connect(old, oldInit);
    auto next = [&c](Packet* out) { return c.WaitForType(dlc::DLP_VIEW_STATE, 10000, out); };
    // Reports of states passed through on the way are skipped.
    auto until = [&](uint8_t kind, uint8_t plid, uint8_t mode) {
        Packet v;
        while (next(&v)) {
            EXPECT_EQ(v.Size(), 8);
            EXPECT_EQ(v.U8(3), 0) << "the local connection";
            if (v.U8(4) == kind && v.U8(5) == plid && v.U8(6) == mode) return true;
        }
        return false;
    };
    ASSERT_TRUE(c.SendRaw(dlc::CommandPacket("/sp")));
    ASSERT_TRUE(c.WaitFor([](const Packet& p) { return HasText(p, "Track loaded"); }, 30000));
    ASSERT_TRUE(c.SendRaw(dlc::CommandPacket("/ai")));
    ASSERT_TRUE(c.SendRaw(dlc::CommandPacket("/ai")));
    ASSERT_TRUE(c.SendRaw(dlc::CommandPacket("/ready")));
    ASSERT_TRUE(c.WaitForType(dlc::DLP_RST, 20000));
    std::vector<uint8_t> players;
    for (const Packet& p : c.log)
        if (p.Type() == dlc::DLP_NPL) players.push_back(p.U8(3));
    ASSERT_EQ(players.size(), 2u);

    auto camera = [](uint8_t plid, uint8_t mode) { return std::vector<uint8_t>{8, 8, 0, 0, plid, mode, 0, 0}; };
    struct Step {
        uint8_t plid, mode;  // asked: 255 keeps it
        uint8_t shownPlid, view;  // reported, kind 0
    };
    const uint8_t first = players[0], second = players[1];
    const Step steps[] = {
        {first, 1, first, 1},      // the high view of the first car
        {second, 255, second, 1},  // another car, the same view
        {255, 2, second, 2},       // the track cameras show it
        {first, 0, first, 0},      // following the first car again
    };
    for (const Step& k : steps) {
        ASSERT_TRUE(c.SendRaw(camera(k.plid, k.mode)));
        EXPECT_TRUE(until(0, k.shownPlid, k.view)) << int(k.shownPlid) << " " << int(k.view);
    }
    // Asked again, nothing changes and nothing is sent.
    ASSERT_TRUE(c.SendRaw(camera(first, 0)));
    ASSERT_TRUE(c.Ping(1, 10000));
    ASSERT_TRUE(c.Ping(2, 10000));
    EXPECT_FALSE(c.WaitForType(dlc::DLP_VIEW_STATE, 0));
    ASSERT_TRUE(old.Ping(3, 10000));
    EXPECT_TRUE(std::none_of(old.log.begin(), old.log.end(),
                             [](const Packet& p) { return p.Type() == dlc::DLP_VIEW_STATE; }));
}

TEST_F(Program, TheNinthProgramIsTurnedAway) {
    Start();
    std::vector<dlc::Client> clients(9);
    for (int i = 0; i < 8; ++i) {
        dlc::Init init;
        init.name = "p" + std::to_string(i);
        Connect(clients[size_t(i)], init);
    }
    ASSERT_TRUE(clients[8].ConnectTcp(port));
    EXPECT_TRUE(clients[8].WaitForClose(10000));
    EXPECT_TRUE(Logged("Dexlink - TCP : no slots available"));
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(clients[size_t(i)].Ping(uint8_t(i + 1), 10000)) << i;
}

TEST_F(Program, MotraceAndDialcastDatagramsMatchTheViewedCar) {
    Start({"/track=VE1", "/laps=1"});
    dlc::UdpListener listener;
    ASSERT_NE(listener.Port(), 0);
    dlc::Client c;
    dlc::Init init;
    init.name = "rig";
    init.udpPort = listener.Port();
    Connect(c, init);
    ASSERT_TRUE(c.SendRaw(dlc::CommandPacket("/sp")));
    ASSERT_TRUE(c.WaitFor([](const Packet& p) { return HasText(p, "Track loaded"); }, 30000));
    ASSERT_TRUE(c.SendRaw(dlc::CommandPacket("/ai")));
    ASSERT_TRUE(c.SendRaw(dlc::CommandPacket("/ready")));
    ASSERT_TRUE(c.WaitForType(dlc::DLP_RST, 20000));
    ASSERT_TRUE(c.SendRaw(dlc::SmallPacket(dlc::SMALL_TIME_STOP, 1)));
    ASSERT_TRUE(c.SendRaw(dlc::SmallPacket(dlc::SMALL_MOTRACE, 1)));
    ASSERT_TRUE(c.SendRaw(dlc::SmallPacket(dlc::SMALL_DIALCAST, 1)));
    // Past the lights and moving: the car's datagrams of one step, next to
    // its car report of that step.
    ASSERT_TRUE(c.SendRaw(dlc::SmallPacket(dlc::SMALL_TIME_STEP, 2000)));
    ASSERT_TRUE(c.Ping(1, 20000));
    std::vector<uint8_t> d;
    while (listener.Receive(&d, 50)) {}
    ASSERT_TRUE(c.SendRaw(dlc::SmallPacket(dlc::SMALL_TIME_STEP, 1)));
    ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(dlc::TINY_MCI, 2)));
    Packet mci;
    ASSERT_TRUE(c.WaitFor([](const Packet& p) { return p.Type() == dlc::DLP_MCI && p.ReqI() == 2; }, 10000, &mci));
    // The report was made before the frame's step; the datagrams after it:
    // take the next report to compare.
    ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(dlc::TINY_MCI, 3)));
    ASSERT_TRUE(c.WaitFor([](const Packet& p) { return p.Type() == dlc::DLP_MCI && p.ReqI() == 3; }, 10000, &mci));
    Packet motrace, dialcast;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(listener.Receive(&d, 10000));
        Packet p;
        p.bytes = d;
        (d.size() == 64 ? motrace : dialcast) = p;
    }
    ASSERT_EQ(motrace.Size(), 64);
    ASSERT_EQ(dialcast.Size(), 92);
    EXPECT_EQ(motrace.U32(0), dialcast.U32(0)) << "the same step";
    const int at = 4;  // the one car
    EXPECT_EQ(motrace.I32(52), mci.I32(at + 8));
    EXPECT_EQ(motrace.I32(56), mci.I32(at + 12));
    EXPECT_EQ(motrace.I32(60), mci.I32(at + 16));
    const float vx = motrace.F32(40), vy = motrace.F32(44), vz = motrace.F32(48);
    const float speed = std::sqrt(vx * vx + vy * vy + vz * vz);
    EXPECT_NEAR(speed * 327.68f, float(mci.U16(at + 20)), 1.0f);
    EXPECT_GT(speed, 5.0f) << "racing";
    // Dialcast: the speedometer's speed near the body's, a forward gear, the
    // engine turning within its range.
    EXPECT_NEAR(dialcast.F32(12), speed, 0.15f * speed + 0.5f);
    EXPECT_GE(dialcast.U8(10), 2) << "a forward gear (0 reverse, 1 neutral)";
    EXPECT_GT(dialcast.F32(16), 1000.0f);
    EXPECT_LT(dialcast.F32(16), 12000.0f);
    EXPECT_EQ(dialcast.U8(11), mci.U8(at + 4)) << "the car's player";
}

}  // namespace
