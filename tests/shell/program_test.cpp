// The program as a whole: the order of start-up and shut-down in its log,
// failures that end it with a nonzero code, the dedicated modes, the
// orderly end on SIGTERM and SIGINT, and a file handed over to a running
// instance through its main loop.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/cmdline.h"
#include "race/hotlap.h"
#include "race/raceinfo.h"
#include "race/replayfile.h"
#include "race/session.h"
#include "program_fixture.h"
#include "support/datalinks.h"

namespace fs = std::filesystem;
using namespace programtest;
using testutil::TempDir;

namespace {

const std::vector<std::string> kStartUpSteps = {
    "read config",     "get command line", "preinit d3d", "load font",
    "initialisations", "human system",     "tables",      "helmet",
    "controllers",     "load objects",     "start intro", "end of initialisation",
};
const std::vector<std::string> kShutDownSteps = {
    "shutting down",   "free objects", "free languages", "free controllers",
    "clear light map", "close sound",  "close rift",     "free humans",
    "free font",       "free helmet",  "kill graphics",  "save controls",
    "save views",      "save config",  "free mouse",     "EXIT",
};

// The lines of log that are step names, in the order they came.
std::vector<std::string> Steps(const std::vector<std::string>& log) {
    std::vector<std::string> steps;
    for (const std::string& line : log) {
        if (std::find(kStartUpSteps.begin(), kStartUpSteps.end(), line) != kStartUpSteps.end() ||
            std::find(kShutDownSteps.begin(), kShutDownSteps.end(), line) != kShutDownSteps.end() ||
            line == "load language" || line == "check rift" || line == "open rift")
            steps.push_back(line);
    }
    return steps;
}

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

struct Folder {
    TempDir temp;
    std::string dir = fs::absolute(temp.path()).string();
    Folder() { AddRequiredContent(dir); }
    std::string log() const { return dir + "/deb.log"; }
};

// Sets an environment variable for the children started while it lives.
struct EnvVar {
    const char* name;
    EnvVar(const char* n, const char* value) : name(n) { setenv(n, value, 1); }
    ~EnvVar() { unsetenv(name); }
};

}  // namespace

TEST(Program, HeadlessRunStartsAndShutsDownInOrderAndEndsByItself) {
    Folder f;
    ASSERT_EQ(RunVkr(VKR_PROGRAM, "VKR", {}, f.dir), 0);
    std::vector<std::string> log = LogLines(f.log());
    std::vector<std::string> expected = kStartUpSteps;
    expected.insert(expected.end(), kShutDownSteps.begin(), kShutDownSteps.end());
    EXPECT_EQ(Steps(log), expected);
    EXPECT_EQ(log.back(), "EXIT");
    EXPECT_TRUE(Contains(log, "entry screen"));  // the loop ran the root screen before ending
    EXPECT_TRUE(fs::exists(f.dir + "/cfg.txt"));
    EXPECT_TRUE(fs::is_directory(f.dir + "/data/skins_x"));  // the data sub-folders were made
}

TEST(Program, NamedLanguageIsLoadedAsItsOwnStep) {
    Folder f;
    ASSERT_TRUE(testutil::WriteText(f.dir + "/cfg.txt", "Language Deutsch\n"));
    ASSERT_EQ(RunVkr(VKR_PROGRAM, "VKR", {}, f.dir), 0);
    std::vector<std::string> steps = Steps(LogLines(f.log()));
    auto font = std::find(steps.begin(), steps.end(), "load font");
    ASSERT_NE(font, steps.end());
    ASSERT_NE(font + 1, steps.end());
    EXPECT_EQ(*(font + 1), "load language");
}

TEST(Program, PlayerProfileIsLoadedAtStartAndSavedWithTheOptions) {
    Folder f;
    ASSERT_TRUE(testutil::WriteText(f.dir + "/cfg.txt", "Ply Name Rhea\n"));
    ASSERT_EQ(RunVkr(VKR_PROGRAM, "VKR", {}, f.dir), 0);
    std::vector<uint8_t> first = testutil::ReadBytes(f.dir + "/data/misc/Rhea.ply");
    ASSERT_EQ(first.size(), 320u + 20 * 52);
    // A changed byte (the horn) is read at the next start and written back.
    first[16] = 3;
    ASSERT_TRUE(testutil::WriteBytes(f.dir + "/data/misc/Rhea.ply", first));
    ASSERT_EQ(RunVkr(VKR_PROGRAM, "VKR", {}, f.dir), 0);
    EXPECT_EQ(testutil::ReadBytes(f.dir + "/data/misc/Rhea.ply"), first);
}

TEST(Program, VrAskedForWithoutAPlugInIsCheckedAndSwitchedOff) {
    Folder f;
    ASSERT_EQ(RunVkr(VKR_PROGRAM, "VKR", {"/vr=openvr"}, f.dir), 0);
    std::vector<std::string> steps = Steps(LogLines(f.log()));
    auto at = std::find(steps.begin(), steps.end(), "check rift");
    ASSERT_NE(at, steps.end());
    EXPECT_EQ(*(at - 1), "preinit d3d");
    EXPECT_FALSE(Contains(steps, "open rift"));
    EXPECT_EQ(steps.back(), "EXIT");
}

TEST(Program, AMissingGeneratedEngineOrSkinStopsStartUpNamingIt) {
    struct Case {
        const char* removed;  // below data/
        const char* named;
    } cases[] = {
        {"engine/CTU_default.eng", "Could not open file : data/engine/CTU_default.eng"},
        {"skins_dds/HEL_default.dds", "Could not open file : data/skins/HEL_DEFAULT.jpg"},
        {"skins_dds/BNB_default.dds", "Could not open file : data/skins/BNB_DEFAULT.jpg"},
    };
    for (const Case& c : cases) {
        Folder f;
        ASSERT_TRUE(fs::remove(f.dir + "/data/" + c.removed)) << c.removed;
        EXPECT_EQ(RunVkr(VKR_PROGRAM, "VKR", {}, f.dir), EXIT_START_UP_FAILED) << c.removed;
        const std::vector<std::string> log = LogLines(f.log());
        EXPECT_TRUE(Contains(log, c.named)) << c.removed;
        EXPECT_FALSE(Contains(log, "preinit d3d")) << c.removed;
    }
    // A skin kept only as the .jpg passes.
    Folder f;
    fs::create_directories(f.dir + "/data/skins");
    fs::rename(f.dir + "/data/skins_dds/BNB_default.dds", f.dir + "/data/skins/BNB_DEFAULT.jpg");
    EXPECT_EQ(RunVkr(VKR_PROGRAM, "VKR", {}, f.dir), 0);
}

TEST(Program, FailedStartUpEndsWithItsOwnCodeAndWritesNothing) {
    {
        // Content missing from the data folder: the check names the file
        // as the user would type it.
        Folder f;
        fs::remove(f.dir + "/data/language/English.txt");
        const std::string& dir = f.dir;
        ASSERT_EQ(RunVkr(VKR_PROGRAM, "VKR", {}, dir), EXIT_START_UP_FAILED);
        std::vector<std::string> log = LogLines(dir + "/deb.log");
        EXPECT_TRUE(Contains(log, "Could not open file : data/language/English.txt"));
        EXPECT_FALSE(Contains(log, "preinit d3d"));
        EXPECT_FALSE(Contains(log, "EXIT"));
        EXPECT_FALSE(fs::exists(dir + "/cfg.txt"));
    }
    {
        Folder f;
        EXPECT_EQ(RunVkr(VKR_PROGRAM, "VKR", {"/laps=1001"}, f.dir), EXIT_START_UP_FAILED);
        EXPECT_FALSE(fs::exists(f.dir + "/cfg.txt"));
    }
    if (geteuid() != 0) {
        // A data folder that cannot be written in stops start-up before graphics.
        Folder f;
        ASSERT_EQ(chmod((f.dir + "/data").c_str(), 0555), 0);
        EXPECT_EQ(RunVkr(VKR_PROGRAM, "VKR", {}, f.dir), EXIT_START_UP_FAILED);
        chmod((f.dir + "/data").c_str(), 0755);
        EXPECT_FALSE(Contains(LogLines(f.log()), "preinit d3d"));
    }
}

// Started in a folder without a data folder (the source tree, say), the
// program writes nothing there and says where it runs from.
TEST(Program, OutsideItsDataFolderItWritesNothingAndSaysWhereToRunIt) {
    TempDir d;
    const std::string dir = fs::absolute(d.path()).string();
    const std::string prog = dir + "/build";
    AddRequiredContent(prog);
    fs::copy_file(VKR_PROGRAM, prog + "/VKR");
    fs::create_directories(dir + "/source");
    EXPECT_EQ(RunVkrCapturing(prog + "/VKR", {"/hlvc=velkorring_hotlap"}, dir + "/source", dir + "/out.txt"),
              EXIT_START_UP_FAILED);
    const std::string out = testutil::ReadText(dir + "/out.txt");
    EXPECT_NE(out.find("No data folder in " + dir + "/source"), std::string::npos) << out;
    EXPECT_NE(out.find("(cd " + prog + ")"), std::string::npos) << out;
    EXPECT_EQ(out.find('\\'), std::string::npos) << out;
    EXPECT_TRUE(fs::is_empty(dir + "/source")) << "no deb.log, no data, no cfg.txt";
}

// A replay given on the command line that cannot be taken ends the program
// with an error and the start-up failure's code; one the hot-lap check
// cannot open ends with the check's code, its account in the log too.
TEST(Program, ABadReplayEndsWithAnErrorAndANonzeroCode) {
    Folder f;
    const std::string out = f.dir + "/../out.txt";
    fs::create_directories(f.dir + "/in");
    ASSERT_TRUE(testutil::WriteBytes(f.dir + "/in/short.spr", {'V', 'K', 'R'}));
    struct Case {
        std::string argument;
        const char* message;
    } const cases[] = {
        {f.dir + "/in/missing.spr", "Could not open SPR file"},
        {f.dir + "/in/short.spr", "SPR file is too short"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunVkrCapturing(VKR_PROGRAM, {c.argument}, f.dir, out), EXIT_START_UP_FAILED) << c.argument;
        EXPECT_NE(testutil::ReadText(out).find(c.message), std::string::npos) << testutil::ReadText(out);
    }
    EXPECT_FALSE(fs::exists(f.dir + "/data/spr/short.spr"));

    ASSERT_EQ(RunVkrCapturing(VKR_PROGRAM, {"/hlvc=nosuch"}, f.dir, out), 2);
    EXPECT_NE(testutil::ReadText(out).find("  replay: data/spr/nosuch.spr: no such file"), std::string::npos);
    const std::vector<std::string> log = LogLines(f.log());
    EXPECT_TRUE(Contains(log, "Hot-lap check of nosuch"));
    EXPECT_TRUE(Contains(log, "  replay: data/spr/nosuch.spr: no such file"));
    EXPECT_TRUE(Contains(log, "  exit code 2: the replay cannot be opened"));
    EXPECT_EQ(log.back(), "EXIT");
}

// The README's first job as a user runs it: the program plays the
// generated hot lap in a folder that holds the generated data, verifies it
// (exit code 1) and gives its account, on the screen and in deb.log; a copy
// whose check value was changed goes out of sync (exit code 10), and one
// whose stream ends before its lap does ends with its replay (13). Every
// message is a line of its own, whatever shares the output.
TEST(Program, TheGeneratedHotLapVerifiesAnAlteredCopyGoesOutOfSyncACutOneEndsWithItsReplay) {
    TempDir d;
    const std::string dir = fs::absolute(d.path()).string();
    ASSERT_TRUE(testutil::LinkGeneratedData(testutil::DataRoot(), dir.c_str()));
    const std::string replay = dir + "/data/spr/" + HOT_LAP_REPLAY_NAME + ".spr";
    const std::vector<uint8_t> original = testutil::ReadBytes(replay);
    ASSERT_GT(original.size(), size_t(SPR_RECORDS_OFFSET + PLAYER_RECORD_BYTES + 4));

    // The copy: the first check value from step 3000 on, changed.
    std::vector<uint8_t> altered = original;
    size_t at = SPR_RECORDS_OFFSET + PLAYER_RECORD_BYTES + 4;
    while (at + 8 <= altered.size()) {
        const uint32_t step = altered[at] | (altered[at + 1] << 8);
        const uint8_t type = altered[at + 2], arg = altered[at + 3];
        ASSERT_NE(type, SPR_END) << "no check value after step 3000";
        if (type == SPR_SYNC && step >= 3000) break;
        at += 4 + (type == SPR_CONTROLS ? 4 * altered[at + 4] : type == SPR_SYNC ? 4 : arg);
    }
    ASSERT_LE(at + 8, altered.size());
    altered[at + 4] ^= 0x5A;
    ASSERT_TRUE(testutil::WriteBytes(dir + "/data/spr/altered.spr", altered));
    // A cut copy: its stream ends at step 3000, long before its lap does.
    std::vector<uint8_t> cut(original.begin(), original.begin() + long(at));
    for (const uint8_t b : {uint8_t(3000 & 0xFF), uint8_t(3000 >> 8), uint8_t(SPR_END), uint8_t(0)}) cut.push_back(b);
    ASSERT_TRUE(testutil::WriteBytes(dir + "/data/spr/cut.spr", cut));

    struct Case {
        const char* replay;
        int code;
        std::vector<std::string> lines;  // in this order, each whole
    } const cases[] = {
        // Pinned: the generated lap's time, which the README shows.
        {HOT_LAP_REPLAY_NAME, HLVC_VERIFIED,
         {"Hot-lap check of velkorring_hotlap", "  track:  velkorring", "  stored lap: 2:02.16",
          "  verified lap: 2:02.16", "  lap data: data/raf/hlvc.raf", "  exit code 1: lap verified"}},
        {"altered", HLVC_OUT_OF_SYNC,
         {"replay OOS error", "Hot-lap check of altered", "  stored lap: 2:02.16", "  lap data: none written",
          "  exit code 10: the replay went out of sync"}},
        // The replay ends with no verdict of the check.
        {"cut", HLVC_ENDED,
         {"Hot-lap check of cut", "  stored lap: 2:02.16", "  lap data: none written",
          "  exit code 13: the replay ended"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replay);
        const std::string out = dir + "/out.txt";
        // Well within the test's time in the sanitizer build on a busy
        // machine (about 1 s in the plain build).
        ASSERT_EQ(RunVkrCapturing(VKR_PROGRAM, {std::string("/hlvc=") + c.replay}, dir, out, 50000), c.code);
        std::vector<std::string> lines;
        {
            const std::string text = testutil::ReadText(out);
            size_t from = 0;
            for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
                lines.push_back(text.substr(from, end - from));
        }
        auto next = lines.begin();
        for (const std::string& line : c.lines) {
            next = std::find(next, lines.end(), line);
            ASSERT_NE(next, lines.end()) << "\"" << line << "\" in\n" << testutil::ReadText(out);
        }
        // The account is the log's too.
        const std::vector<std::string> log = LogLines(dir + "/deb.log");
        EXPECT_TRUE(Contains(log, c.lines.back()));
        EXPECT_EQ(log.back(), "EXIT");
    }
    EXPECT_EQ(testutil::ReadBytes(replay), original) << "the generated replay is only read";
    EXPECT_TRUE(fs::is_symlink(replay));
}

TEST(Program, DedicatedHostsRunWithoutGraphicsUntilTerminated) {
    struct Case {
        const char* mode;
        int signal;
        const char* window;  // the log line of the window, or null for none
    };
    const Case cases[] = {
        {"nogfx", SIGTERM, "main window for the host status"},
        {"invisible", SIGINT, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Folder f;
        plat::Process p;
        KillOnExit guard{&p};
        ASSERT_TRUE(Start(&p, VKR_PROGRAM, "VKR", {std::string("/dedicated=") + c.mode}, f.dir));
        ASSERT_TRUE(WaitForText(f.log(), "entry screen"));
        plat::SleepMs(100);  // still running: a host does not end by itself
        ASSERT_EQ(kill(p.pid, 0), 0);
        kill(p.pid, c.signal);
        EXPECT_EQ(plat::WaitProcess(&p, 10000), 0);
        std::vector<std::string> log = LogLines(f.log());
        EXPECT_FALSE(Contains(log, "preinit d3d"));
        EXPECT_FALSE(Contains(log, "human system"));
        EXPECT_FALSE(Contains(log, "main window for the game"));
        EXPECT_EQ(Contains(log, "no main window"), c.window == nullptr);
        if (c.window) { EXPECT_TRUE(Contains(log, c.window)); }
        std::vector<std::string> steps = Steps(log);
        std::vector<std::string> tail(steps.end() - static_cast<long>(kShutDownSteps.size()), steps.end());
        EXPECT_EQ(tail, kShutDownSteps);
        EXPECT_TRUE(fs::exists(f.dir + "/cfg.txt"));  // options saved on the way out
    }
}

TEST(Program, SigtermEndsAStayingInstanceThroughTheOrderlyExit) {
    Folder f;
    EnvVar stay("VKR_HEADLESS_STAY", "1");
    // The options are saved on the way out: a value read at start comes back.
    ASSERT_TRUE(testutil::WriteText(f.dir + "/cfg.txt", "Max FPS 60\n"));
    plat::Process p;
    KillOnExit guard{&p};
    ASSERT_TRUE(Start(&p, VKR_PROGRAM, "VKR", {}, f.dir));
    ASSERT_TRUE(WaitForText(f.log(), "entry screen"));
    kill(p.pid, SIGTERM);
    EXPECT_EQ(plat::WaitProcess(&p, 10000), 0);
    std::vector<std::string> log = LogLines(f.log());
    EXPECT_TRUE(Contains(log, "signal 15: closing"));
    EXPECT_EQ(log.back(), "EXIT");
    EXPECT_NE(testutil::ReadText(f.dir + "/cfg.txt").find("\nMax FPS 60\n"), std::string::npos);
}

TEST(Program, SecondInstanceHandsItsReplayToTheRunningMainLoop) {
    TempDir d;
    const std::string dir = fs::absolute(d.path()).string();
    const std::string prog = dir + "/prog";
    AddRequiredContent(prog);
    fs::create_directories(dir + "/elsewhere");
    fs::copy_file(VKR_PROGRAM, prog + "/VKR");
    std::vector<uint8_t> replay = {'V', 'K', 'R', 'S', 'P', 'R', 0, 251, 9, 8, 7};
    ASSERT_TRUE(testutil::WriteBytes(dir + "/elsewhere/Quick Lap.spr", replay));

    EnvVar stay("VKR_HEADLESS_STAY", "1");
    plat::Process first;
    KillOnExit guard{&first};
    ASSERT_TRUE(Start(&first, prog + "/VKR", "VKR", {}, prog));
    ASSERT_TRUE(WaitForText(prog + "/deb.log", "entry screen"));

    // The second start copies the file into the first one's folder, hands
    // it over and ends at once.
    EXPECT_EQ(RunVkr(prog + "/VKR", "VKR", {dir + "/elsewhere/Quick Lap.spr"}, dir + "/elsewhere"), 0);
    EXPECT_EQ(testutil::ReadBytes(prog + "/data/spr/Quick Lap.spr"), replay);
    EXPECT_TRUE(WaitForText(prog + "/deb.log", "replay to open : Quick Lap"));

    // A plain second start in the same folder runs as an instance of its
    // own (it takes no hand-overs) and is warned about the first. The
    // first's log stays whole: the second adds its lines after it, or
    // writes the log it is given.
    {
        EnvVar go("VKR_HEADLESS_STAY", "0");
        EXPECT_EQ(RunVkr(prog + "/VKR", "VKR", {"/log=second.log"}, prog), 0);
        std::vector<std::string> second = LogLines(prog + "/second.log");
        EXPECT_TRUE(Contains(second, "Warning : Another instance of VKR is running"));
        EXPECT_EQ(second.back(), "EXIT");
        EXPECT_EQ(RunVkr(prog + "/VKR", "VKR", {}, prog), 0);
        std::vector<std::string> log = LogLines(prog + "/deb.log");
        EXPECT_EQ(log.front().rfind("VKR : ", 0), 0u) << "the first's lines from its start";
        EXPECT_TRUE(Contains(log, "replay to open : Quick Lap"));
        EXPECT_TRUE(Contains(log, "Warning : Another instance of VKR is running"));
    }
    EXPECT_EQ(kill(first.pid, 0), 0);  // the first still runs
    kill(first.pid, SIGTERM);
    EXPECT_EQ(plat::WaitProcess(&first, 10000), 0);
    EXPECT_EQ(LogLines(prog + "/deb.log").back(), "EXIT");
}
