// The host's command interpreter: what each word queues or changes, its
// limits, the senders' rights, the replies to guests and the host's own
// user, the words that name files, and the host log.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/debuglog.h"
#include "base/options.h"
#include "base/services.h"
#include "net/bans.h"
#include "net/connections.h"
#include "net/flow.h"
#include "net/framing.h"
#include "net/hostcommand.h"
#include "net/hostsettings.h"
#include "net/packetcheck.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "net_fixture.h"
#include "race/gameview.h"
#include "session_fixture.h"
#include "shell/messagelist.h"
#include "support/session_helpers.h"
#include "support/testutil.h"
#include "world/layout.h"

namespace {

using Bytes = std::vector<uint8_t>;

class HostCommands : public netfix::SessionTest {
protected:
    void SetUp() override {
        netfix::SessionTest::SetUp();
        Options = OptionValues();
        HostTracksFile[0] = HostWelcomeText[0] = HostLogFileName[0] = 0;
        SetSessionTrack("velkorring", 1, 0, 0);
        GameMode = GAME_SETUP;
        ClearOutgoingBundle();
        std::filesystem::create_directories("data/misc");
        std::filesystem::create_directories("data/script");
        std::filesystem::create_directories("data/layout");
    }
    void TearDown() override {
        SetLogFileName(nullptr);
        HostLogFileName[0] = HostTracksFile[0] = 0;
        GameMode = 0;
        DedicatedMode = 0;
        netfix::SessionTest::TearDown();
    }
    // A live host with guests of UCIDs 1 .. n at connections 1 .. n, each
    // an admitted record whose frames the test reads.
    void Host(int guests) {
        sessionfix::LiveHost(true);
        for (int g = 1; g <= guests; ++g) {
            sessionfix::Connection(g, uint8_t(g), ("Guest " + std::to_string(g)).c_str(),
                                   ("user" + std::to_string(g)).c_str());
            netfix::Admit(listener, &peers[g], uint8_t(g));
        }
    }
    // The host texts queued to a guest since the last look.
    std::vector<std::string> HostTexts(int g) {
        TcpSendBuffer& b = ConnTable.records[peers[g].position].sendBuffer;
        std::vector<std::string> out;
        for (int at = 0; at + 1 < b.used; at += b.data[at] + 1)
            if (b.data[at + 1] == FRAME_CONTROL && b.data[at + 2] == MP_HOST_TEXT)
                out.emplace_back(reinterpret_cast<const char*>(&b.data[at + 6]));
        b.used = 0;
        return out;
    }
    // Runs a line; the result, with the failure text after a colon.
    static std::string Run(const std::string& line, int connection = 0) {
        int tell = 0;
        const int r = HostCommandResult(line.c_str(), connection, &tell);
        return r >= HOST_COMMAND_FAILED ? std::to_string(r) + ":" + HostCommandError : std::to_string(r);
    }
    // The game messages queued since the last look.
    static std::vector<Bytes> Queued() {
        std::vector<Bytes> out;
        for (int i = 0; i < BundleMessageCount(); ++i) {
            int n = 0;
            const uint8_t* p = BundleMessage(i, &n);
            out.emplace_back(p, p + n);
        }
        ClearOutgoingBundle();
        return out;
    }
    PlayerSlot* AddDriver(const char* name, uint8_t id, uint8_t connection, uint8_t kind = PLAYER_REMOTE) {
        PlayerDesc d{};
        std::strncpy(d.name, name, sizeof d.name - 1);
        d.playerId = id;
        d.connectionId = connection;
        d.kind = kind;
        return race->AddPlayer(d);
    }

    netfix::Listener listener;
    netfix::AdmittedPeer peers[4];
};

TEST_F(HostCommands, RaceSettingsQueueTheirBytesWithinTheirLimits) {
    // In a session (without one they set the next session's settings).
    Host(0);
    const struct {
        const char* line;
        Bytes queued;  // empty: refused with the text
        const char* refusal;
    } cases[] = {
        {"/laps 105", {MP_RACE_LAPS, 0, 100, 0}, nullptr},
        {"/laps 115", {MP_RACE_LAPS, 0, 101, 0}, nullptr},
        {"/laps 1000", {MP_RACE_LAPS, 0, 190, 0}, nullptr},
        {"/laps 1001", {}, "Parameter is not valid"},
        {"/laps", {}, "This command needs a parameter"},
        {"/hours 48", {MP_RACE_LAPS, 0, 238, 0}, nullptr},
        {"/hours 0", {}, "Parameter is not valid"},
        {"/qual 300", {MP_QUALIFY_MINUTES, 240, 0, 0}, nullptr},
        {"/wind 5", {MP_WIND, 2, 0, 0}, nullptr},
        {"/clear", {MP_GRID_EDIT, 2, 0, 0}, nullptr},
        {"/pit_all", {MP_RACE_ACTION, 11, 0, 1}, nullptr},
        {"/rcc_all", {MP_RACE_ACTION, 12, 0, 0}, nullptr},
        {"/zero_all", {MP_LAP_ADJUST, 0, 0, 0, 0, 0, 0, 0}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string r = Run(c.line);
        if (c.refusal) {
            EXPECT_EQ(r, std::string("2:") + c.refusal);
            EXPECT_TRUE(Queued().empty());
        } else {
            EXPECT_EQ(r, "1");
            EXPECT_EQ(Queued(), std::vector<Bytes>{c.queued});
        }
    }
    // A race running: the grid can no longer be cleared.
    GameMode = GAME_LIVE;
    EXPECT_EQ(Run("/clear"), "2:Command for race setup screen");
}

TEST_F(HostCommands, HostSettingsKeepTheirLimits) {
    Options.adminSlots = 8;
    Options.maxConns = 48;
    EXPECT_EQ(Run("/maxguests 0"), "1");
    EXPECT_EQ(Options.maxConns, 2);
    EXPECT_EQ(Options.adminSlots, 0);
    EXPECT_EQ(Run("/maxguests 100"), "1");
    EXPECT_EQ(Options.maxConns, 48);
    EXPECT_EQ(Run("/adminslots 20"), "1");
    EXPECT_EQ(Options.adminSlots, 8);
    EXPECT_EQ(Run("/maxguests 4"), "1");
    EXPECT_EQ(Options.maxConns, 5);
    EXPECT_EQ(Options.adminSlots, 3);
    EXPECT_EQ(Run("/carsmax 99"), "1");
    EXPECT_EQ(Options.carsInRace, 40);
    EXPECT_EQ(Run("/carsguest 7"), "1");
    EXPECT_EQ(Options.carsPerGuest, 3);
    // Listed on the master server the rate stays within 3..6.
    Options.connToMaster = 1;
    EXPECT_EQ(Run("/pps 10"), "1");
    EXPECT_EQ(Options.packsPerSec, 6);
    EXPECT_EQ(Run("/pps 1"), "1");
    EXPECT_EQ(Options.packsPerSec, 3);
    Options.connToMaster = 0;
    EXPECT_EQ(Run("/pps 10"), "1");
    EXPECT_EQ(Options.packsPerSec, 10);
    EXPECT_EQ(Run("/pps"), "2:This command needs a parameter");
    // Rule flags, grid order, restart limits, replay saving.
    Options.mpFlags = 0;
    EXPECT_EQ(Run("/midrace yes"), "1");
    EXPECT_EQ(Run("/cruise yes"), "1");
    EXPECT_EQ(Options.mpFlags, 32 + 512);
    EXPECT_EQ(Run("/cruise maybe"), "2:Parameter is not valid");
    EXPECT_EQ(Run("/start reverse"), "1");
    EXPECT_EQ(Options.raceStart, 2);
    EXPECT_EQ(Run("/rstmin 400"), "1");
    EXPECT_EQ(Session.restartMinimumSeconds, 300);
    EXPECT_EQ(Run("/autosave 3"), "2:Parameter is not valid");
    EXPECT_EQ(Run("/autosave 2"), "1");
    EXPECT_EQ(Options.mprAutoSave, 2);
    EXPECT_EQ(Run("/pass a_password_of_16"), "2:Parameter is too long");
    EXPECT_EQ(Run("/pass secret"), "1");
    EXPECT_STREQ(Options.gamePass, "secret");
    HostRestartMinDelay = 60;
}

TEST_F(HostCommands, PlayerWordsFindTheirDriverAndNameAndNumberParse) {
    Host(2);
    AddDriver("Speedy", 7, 1);
    AddDriver("Hal", 9, 0, PLAYER_LOCAL_AI);
    EXPECT_EQ(Run("/setlap Speedy -2"), "1");
    EXPECT_EQ(Queued(), (std::vector<Bytes>{{MP_LAP_ADJUST, 1, 7, 0, 2, 0, 0, 0}}));
    EXPECT_EQ(Run("/setlap user1 9999"), "1") << "a user name with one driver names it";
    EXPECT_EQ(Queued(), (std::vector<Bytes>{{MP_LAP_ADJUST, 0, 7, 0, 0x70, 0x17, 0, 0}}));
    EXPECT_EQ(Run("/p_sg Hal"), "1") << "computer drivers too";
    EXPECT_EQ(Queued(), (std::vector<Bytes>{{MP_PENALTY, 9, 4, 1}}));
    EXPECT_EQ(Run("/spec Speedy"), "1");
    EXPECT_EQ(Queued(), (std::vector<Bytes>{{MP_GRID_EDIT, 0, 7, 0}})) << "the setup grid";
    EXPECT_EQ(Run("/spec Nobody"), "2:Parameter is not valid");
    EXPECT_EQ(Run("/rcm Slow down"), "1");
    EXPECT_EQ(Run("/rcm_ply Speedy"), "1");
    const std::vector<Bytes> label = Queued();
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].size(), 68u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&label[0][4])), "Slow down");
    const struct {
        const char* line;
        const char* refusal;
    } refused[] = {
        {"/ban", "This command needs 2 parameters"},
        {"/ban user1", "This command needs 2 parameters"},
        {"/ban ab 3", "Invalid user name"},
        {"/ban user1 123456", "This command needs 2 parameters"},
        {"/ban user1x3", "This command needs 2 parameters"},
        {"/ban user1 ^^", "This command needs 2 parameters"},
        {"/setlap nobody 3", "Parameter is not valid"},
        {"/cansiren x 1", "Invalid user name"},
        {"/cansiren user2 5", "Parameter is not valid"},
        {"/kick ab", "Invalid user name"},
        {"/ujoin user2", "Connection has no car selected"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(c.line), std::string("2:") + c.refusal);
    }
    Session.connections[0].userName[0] = 0;
    std::strcpy(Session.connections[0].userName, "boss");
    EXPECT_EQ(Run("/cansiren boss 1"), "2:User name must be a guest");
    EXPECT_EQ(Run("/cansiren user2 1"), "1");
    EXPECT_EQ(Queued(), (std::vector<Bytes>{{MP_CAR_SOUND, 0, 2, 1}}));
    // A ban of 5000 days is as long as a ban can be; a colour code before
    // the number is passed over.
    EXPECT_EQ(Run("/ban user2 5000"), "1");
    EXPECT_EQ(Session.connections[2].leaveReason, LEAVE_BANNED);
    ASSERT_EQ(BanList.count, 1);
    EXPECT_EQ(BanList.bans[0].hours, 255u * 24u);
    EXPECT_EQ(Run("/ban user2 ^32"), "1");
    EXPECT_EQ(BanList.bans[0].hours, 48u);
    EXPECT_EQ(Run("/kick user1"), "1");
    EXPECT_EQ(Session.connections[1].leaveReason, LEAVE_KICKED);
    // The host's own user has no car on a dedicated host.
    DedicatedMode = 2;
    std::strcpy(Session.connections[0].selectedCar, "car");
    EXPECT_EQ(Run("/uai boss"), "2:Command is not for dedicated host");
    DedicatedMode = 0;
    std::filesystem::remove("data/misc/bans.ban");
    BanList.count = 0;
}

TEST_F(HostCommands, AGuestNeedsAdminRightsOrTheHostsLeaveToChangeTheTrack) {
    Host(2);
    Session.connections[2].admin = 1;
    EXPECT_EQ(Run("/me waves", 1), "0") << "chat";
    EXPECT_EQ(Run("/laps 5", 1), "2:You do not have admin rights");
    EXPECT_EQ(Run("/laps 5", 2), "1");
    Session.sessionFlags = SESSION_FLAG_GUEST_SETTINGS;
    for (const char* line : {"/track VE2", "/weather 2", "/axclear", "/axlaps 3", "/qual 5", "/laps 5", "/hours 2",
                             "/wind 1"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Run(line, 1), "1");
    }
    EXPECT_EQ(Run("/axload nothere", 1), "2:Could not open layout");
    EXPECT_EQ(Run("/restart", 1), "2:You do not have admin rights");
    EXPECT_EQ(Run("/kick user2", 1), "2:You do not have admin rights");
    // In a running race the race settings are the admins' again.
    GameMode = GAME_LIVE;
    EXPECT_EQ(Run("/laps 5", 1), "2:You do not have admin rights");
    EXPECT_EQ(Run("/axload mine", 1), "2:Command for race setup screen");
    EXPECT_EQ(Run("/axload mine", 2), "2:Could not open layout");
    EXPECT_EQ(Run("/frobnicate", 2), "3:Unknown command");
    Queued();
    // The track words: a code and an environment of the track's three.
    GameMode = GAME_SETUP;
    EXPECT_EQ(Run("/track VE1 9"), "1");
    const std::vector<Bytes> change = Queued();
    ASSERT_EQ(change.size(), 1u);
    EXPECT_EQ((Bytes(change[0].begin(), change[0].begin() + 4)), (Bytes{MP_TRACK_CHANGE, 1, 0, 2}));
    EXPECT_EQ(Run("/track QQ1"), "2:Unknown track parameter");
}

TEST_F(HostCommands, HelpAndTheLayoutListReachTheirSenderInLinesOfTheirOwn) {
    Host(1);
    Session.connections[1].admin = 1;
    EXPECT_EQ(Run("/help", 1), "1");
    const std::vector<std::string> help = HostTexts(1);
    ASSERT_EQ(help.size(), 8u);
    EXPECT_EQ(help[0], ": restart qualify end reinit exit track weather qual laps hours");
    EXPECT_EQ(help[7], ": clear ck cv cansiren ujoin uai autosave save_mpr");
    ResetMessageLists();
    EXPECT_EQ(Run("/?"), "1");
    EXPECT_EQ(MessageCount, 8) << "the host's own user reads them as message lines";

    EXPECT_EQ(Run("/axlist", 1), "2:No layouts found for this track");
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(testutil::WriteText("data/layout/VE1_layout_" + std::to_string(10 + i) + ".lyt", ""));
    ASSERT_TRUE(testutil::WriteText("data/layout/XY1_other.lyt", ""));
    EXPECT_EQ(Run("/axlist", 1), "1");
    const std::vector<std::string> lines = HostTexts(1);
    ASSERT_GT(lines.size(), 1u);
    std::string all;
    for (const std::string& l : lines) {
        EXPECT_EQ(l.compare(0, 2, ": "), 0) << l;
        EXPECT_LT(l.size(), 64u) << l;
        all += (all.empty() ? "" : ", ") + l.substr(2);
    }
    EXPECT_EQ(all.find("layout_10, layout_11"), 0u) << all;
    EXPECT_NE(all.find("layout_39"), std::string::npos);
    EXPECT_EQ(all.find("other"), std::string::npos);
    EXPECT_EQ(Run("/axlist ../x", 1), "2:Unknown track parameter");
}

TEST_F(HostCommands, FileWordsTakePlainNamesInTheirOwnFolders) {
    Host(1);
    Session.connections[1].admin = 1;
    const char* const words[] = {"axload", "axsave", "welcome", "tracks", "save_mpr", "hrun", "hlog"};
    const char* const names[] = {"../escape", "a/b", "a\\b", "c:name", "/etc/hostname", "..", ".hidden"};
    for (const char* word : words) {
        for (const char* name : names) {
            const std::string line = std::string("/") + word + " " + name;
            SCOPED_TRACE(line);
            EXPECT_EQ(Run(line, 1), "2:Parameter is not valid");
        }
        const std::string longName = std::string("/") + word + " " + std::string(32, 'n');
        EXPECT_EQ(Run(longName, 1), "2:Parameter is too long") << word;
    }
    EXPECT_FALSE(std::filesystem::exists("escape.log"));
    EXPECT_FALSE(std::filesystem::exists("data/escape.log"));
    EXPECT_STREQ(HostLogFileName, "");

    // Plain names work in their folders.
    ASSERT_TRUE(testutil::WriteText("data/misc/greeting.txt", "Welcome to the races"));
    EXPECT_EQ(Run("/welcome greeting"), "1");
    EXPECT_STREQ(HostWelcomeText, "Welcome to the races");
    EXPECT_EQ(Run("/welcome absent"), "2:File not found");
    ASSERT_TRUE(testutil::WriteText("data/misc/rotation.txt", "VE1\n"));
    EXPECT_EQ(Run("/tracks rotation.txt"), "1");
    EXPECT_STREQ(HostTracksFile, "data/misc/rotation.txt");
    EXPECT_EQ(Run("/tracks"), "1");
    EXPECT_STREQ(HostTracksFile, "");
    ASSERT_TRUE(testutil::WriteText("data/script/warmup.vkr", "/echo warming up\n"));
    EXPECT_EQ(Run("/hrun warmup"), "1");
    EXPECT_TRUE(netfix::OnScreen("warming up"));
    EXPECT_EQ(Run("/save_mpr best"), "2:File not found") << "nothing is being recorded";

    // The host log: started afresh, guests' lines in it, passwords hidden.
    ASSERT_TRUE(testutil::WriteText("data/misc/night.log", "old lines\n"));
    EXPECT_EQ(Run("/hlog night"), "1");
    EXPECT_STREQ(HostLogFileName, "data/misc/night.log");
    Run("/pass hunter2", 1);
    Run("/laps 3", 1);
    const std::string log = testutil::ReadText("data/misc/night.log");
    EXPECT_EQ(log.find("old lines"), std::string::npos);
    EXPECT_NE(log.find("VKR"), std::string::npos) << "the version line first";
    EXPECT_NE(log.find("user1 : /pass ****"), std::string::npos) << log;
    EXPECT_NE(log.find("user1 : /laps 3"), std::string::npos) << log;
    EXPECT_EQ(log.find("hunter2"), std::string::npos);
    EXPECT_EQ(Run("/hlog"), "1");
    EXPECT_STREQ(LogFileName(), "deb.log");
}

}  // namespace
