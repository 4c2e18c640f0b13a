#include "base/cmdline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/debuglog.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/version.h"
#include "net/sessionstatus.h"
#include "platform/clock.h"
#include "platform/handover.h"
#include "platform/process.h"
#include "platform/system.h"
#include "race/gameview.h"
#include "remote/dexlink.h"
#include "screens/trackselect.h"
#include "shell/handover.h"
#include "shell/messages.h"
#include "shell/process.h"
#include "support/session_helpers.h"
#include "support/testutil.h"

namespace fs = std::filesystem;
using testutil::TempDir;

namespace {

// Puts the working folder back when a test changed it.
struct CwdGuard {
    fs::path saved = fs::current_path();
    ~CwdGuard() { fs::current_path(saved); }
};

// A clean start: defaults of every setting the command line touches.
void Fresh() {
    ResetCommandLine();
    Options = OptionValues();
    Options.mpRules = 0xFFFFF;
    JoinPassword[0] = 0;
    RaceLengthByte = 0;
    GraphicsEnabled = 1;
    DedicatedMode = 0;
    ClearShownMessages();
    SetQuestionBoxAnswer(0);
}

std::string Parse(const char* line) {
    Fresh();
    ParseCommandLine(line);
    return StartMode == START_ERROR ? std::string(CommandLineErrorText) : std::string();
}

std::string Abs(const TempDir& d) { return fs::absolute(d.path()).string(); }

std::vector<uint8_t> FileBytes(const char* magic, int version, size_t body) {
    std::vector<uint8_t> b(magic, magic + 6);
    b.push_back(static_cast<uint8_t>(version >> 8));
    b.push_back(static_cast<uint8_t>(version & 255));
    for (size_t i = 0; i < body; ++i) b.push_back(static_cast<uint8_t>(i * 7));
    return b;
}

}  // namespace

TEST(CommandLine, GoodLinesSetTheirValues) {
    EXPECT_EQ(Parse("/host=My Host/pass=abc/maxguests=8/adminslots=8"), "");
    EXPECT_EQ(StartMode, START_HOST);
    EXPECT_STREQ(Options.gameName, "My Host");
    EXPECT_STREQ(Options.gamePass, "abc");
    EXPECT_EQ(Options.maxConns, 9);
    EXPECT_EQ(Options.adminSlots, 7);
    EXPECT_EQ(uint32_t(Options.mpRules), 0xFFFFFu);

    // Race length bytes; comments after values; values trimmed, line ends dropped.
    EXPECT_EQ(Parse("/laps=250 // a comment\n// another one\n/qual=20"), "");
    EXPECT_EQ(RaceLengthByte, 115);
    EXPECT_EQ(QualifyingMinutes, 20);
    EXPECT_EQ(Parse("/hours=2"), "");
    EXPECT_EQ(RaceLengthByte, 192);
    EXPECT_EQ(Parse("/laps=100"), "");
    EXPECT_EQ(RaceLengthByte, 100);

    EXPECT_EQ(Parse("/mp=192.168.1.20 63392/pass=secret"), "");
    EXPECT_EQ(StartMode, START_JOIN);
    EXPECT_STREQ(Options.serverIp, "192.168.1.20");
    EXPECT_STREQ(Options.serverPort, "63392");
    EXPECT_EQ(Options.addressName, 0);
    EXPECT_EQ(Options.windowedLink, 0);
    EXPECT_STREQ(JoinPassword, "secret");

    EXPECT_EQ(Parse("/JOIN=Some^dHost/admin="), "");  // word case ignored, escapes decoded
    EXPECT_STREQ(Options.serverName, "Some\\Host");
    EXPECT_EQ(Options.addressName, 1);

    EXPECT_EQ(Parse("/host=x/cars=ALL-ROAD/vote=no/cruise=yes/usemaster=hidden/pps=12"), "");
    EXPECT_EQ(uint32_t(Options.mpRules), 0xFF880u);
    EXPECT_EQ(Options.mpFlags, (35 & ~1) | 512);
    EXPECT_EQ(Options.packsPerSec, 6);  // lowered while the master server is used
    EXPECT_EQ(Parse("/usemaster=no/pps=12"), "");
    EXPECT_EQ(Options.packsPerSec, 12);

    EXPECT_EQ(Parse("/weather=9/dedicated=nogfx/start=random/autokick=ban/player=abcdefghijklmnopqrstuvwxyz"),
              "");
    EXPECT_EQ(SelectedWeather, 3);
    EXPECT_EQ(DedicatedMode, 2);
    EXPECT_EQ(GraphicsEnabled, 0);
    EXPECT_EQ(Options.raceStart, 3);
    EXPECT_EQ(Options.autoKick, 2);
    EXPECT_STREQ(Options.plyName, "abcdefghijklmnopqrstuvw");
    EXPECT_STREQ(LastShownMessage(), "Player name truncated to 23 chars");

    EXPECT_EQ(Parse("/host=0123456789012345678901234567890123456789"), "");
    EXPECT_STREQ(Options.gameName, "0123456789012345678901234567890");
    EXPECT_STREQ(LastShownMessage(), "Host name truncated to 31 chars");

    // The remote control server opens on the port it is given.
    const std::string port = std::to_string(testutil::FreePort());
    EXPECT_EQ(Parse(("/dexlink=" + port).c_str()), "");
    EXPECT_TRUE(Dexlink::State.open);
    EXPECT_EQ(std::string(Dexlink::State.port), port);
    Dexlink::Close();

    EXPECT_EQ(Parse("/hlvc=hot lap"), "");
    EXPECT_EQ(StartMode, START_CHECK_REPLAY);
    EXPECT_STREQ(HotLapCheckReplay, "hot lap");
    EXPECT_EQ(GraphicsEnabled, 0);
}

TEST(CommandLine, RefusalsGiveTheirExactTexts) {
    const std::string p47 = NumberedMessage(47);
    const std::string p40 = NumberedMessage(40);
    const std::string long97(97, 'a');
    struct Case {
        std::string line, error;
    } cases[] = {
        {"host=x", "Invalid command line"},
        {"/pass=abc", "Command /pass : Use after /host /mp /join"},
        {"/host=a/settings=b.txt", "Command /settings : Must be first in list"},
        {"/join=a/host=b", "Command /host : Cannot be used with /join"},
        {"/laps=3/host=b", "Command /host : Must be before /laps"},
        {"/laps=3/laps=4", "Command /laps : Found more than once"},
        {"/laps=1001", "Command /laps : Out of bounds"},
        {"/hours=0", "Command /hours : Out of bounds"},
        {"/pps=2", "Command /pps : Out of bounds"},
        {"/maxguests=0", "Command /maxguests : Out of bounds"},
        {"/dexlink=65536", "Command /dexlink : Port out of bounds"},
        {"/vote=maybe", "Command /vote : Unknown option"},
        {"/dedicated=sometimes", "Command /dedicated : Unknown option"},
        {"/mp=8.8.8.8 63392", "Command /mp : " + p47},
        {"/mp=172.32.0.1 63392", "Command /mp : " + p47},
        {"/mp=10.0.0.1", "Command /mp : " + std::string(NumberedMessage(42))},
        {"/mp=10.0.0.1 123456", "Command /mp : " + p47},
        {"/join=" + std::string(32, 'j'), "Command /join : " + std::string(NumberedMessage(48))},
        {"/cars=ALL-", "Command /cars : " + p47},
        {"/cars=XR", "Command /cars : " + p47},
        {"/laps=", "Command /laps : " + p40},
        {"/laps=" + long97, "Command /laps : " + std::string(NumberedMessage(48))},
        {"/host=x/pass=0123456789abcdef", "Command /pass : Password is too long"},
        {"/track=ZZ1", "Command /track : Unknown track"},
        {"/ip=0123456789abcdef", "Command /ip : IP address is too long"},
        {"/port=123456", "Command /port : Port is too long"},
        {"/welcome=missing.txt", "Command /welcome : " + std::string(NumberedMessage(49))},
        {"/mprdir=..", "Command /mprdir : Could not create the folder"},
        {"/lytdir=a\\b", "Command /lytdir : Could not create the folder"},
        {"/port=abc", "Command /port : Port out of bounds"},
        {"/port=99999", "Command /port : Port out of bounds"},
        {"/port=0", "Command /port : Port out of bounds"},
        {"/port=-1", "Command /port : Port out of bounds"},
        {"/dexlink=abc", "Command /dexlink : Port out of bounds"},
        {"/dexlink=70000", "Command /dexlink : Port out of bounds"},
        {"/dexlink=12ab", "Command /dexlink : Port out of bounds"},
        // The refused word is named as it was typed.
        {"/laps=3/nosuch=1", "Command 2 is invalid : /nosuch"},
        {"/laps", "Command 1 is invalid : /laps"},
        {"/" + long97 + "=1", "Command 1 is invalid : /" + long97.substr(0, 40)},
        {"/laps=3 //x\n laps=4", "Command 2 is invalid"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parse(c.line.c_str()), c.error) << c.line;
        EXPECT_EQ(StartMode, START_ERROR) << c.line;
    }
    // An error ends the parse: nothing after it is applied.
    Parse("/laps=1001/qual=99");
    EXPECT_NE(QualifyingMinutes, 99);
}

TEST(CommandLine, CfgFileHoldsFurtherItems) {
    CwdGuard guard;
    TempDir d;
    fs::current_path(d.path());
    testutil::WriteText("good.txt", "/maxguests=4 // four guests\n/laps=5\n");
    testutil::WriteText("again.txt", "/laps=5\n/host=x\n");
    testutil::WriteText("bad.txt", "laps=5");
    testutil::WriteText("empty.txt", "");
    testutil::WriteText("long.txt", "/laps=5//" + std::string(4100, 'x'));
    testutil::WriteText("second.txt", "/qual=5/qual=6");

    EXPECT_EQ(Parse("/host=h/cfg=good.txt"), "");
    EXPECT_EQ(Options.maxConns, 5);
    EXPECT_EQ(RaceLengthByte, 5);

    EXPECT_EQ(Parse("/laps=3/cfg=again.txt"), "Command /laps : Found more than once");
    EXPECT_EQ(Parse("/cfg=again.txt/laps=3"), "Command /cfg : Must be at end of command line");
    EXPECT_EQ(Parse("/cfg=bad.txt"), "Command /cfg : File is not valid");
    EXPECT_EQ(Parse("/cfg=empty.txt"), "Command /cfg : File is empty");
    EXPECT_EQ(Parse("/cfg=long.txt"), "Command /cfg : File is too long");
    EXPECT_EQ(Parse("/cfg=none.txt"), "Command /cfg : File not found (none.txt)");
    EXPECT_EQ(Parse("/cfg=0123456789012345678901234567890.txt"), "Command /cfg : File name is too long");
    // The items of the file are counted from 1 again.
    EXPECT_EQ(Parse("/laps=1/cfg=second.txt"), "Command /qual : Found more than once");
    testutil::WriteText("third.txt", "/qual=5/what=1");
    EXPECT_EQ(Parse("/laps=1/cfg=third.txt"), "Command 2 is invalid : /what");
}

TEST(CommandLine, SettingsNamesTheOptionsFileAndComesOnlyBeforeItIsRead) {
    CwdGuard guard;
    TempDir d;
    fs::current_path(d.path());
    Fresh();
    if (!OptionsFileWasRead()) {  // only in a process of its own
        ParseCommandLine("/settings=opts.cfg");
        EXPECT_STREQ(CommandLineErrorText, "Command /settings : File name must end .txt");
        EXPECT_FALSE(OptionsFileWasRead());
        // The file is read at once, and the options after it override it.
        testutil::WriteText("MyOpts.TXT", "Max Conns 10\nAdmin Slots 5\nPacks Per Sec 5\n");
        Fresh();
        ParseCommandLine("/settings=MyOpts.TXT/adminslots=2");
        EXPECT_EQ(StartMode, START_NORMAL) << CommandLineErrorText;
        EXPECT_STREQ(OptionsFileName(), "MyOpts.TXT");
        EXPECT_TRUE(OptionsFileWasRead());
        EXPECT_EQ(Options.maxConns, 10);
        EXPECT_EQ(Options.adminSlots, 2);
        EXPECT_EQ(Options.packsPerSec, 5);
    }
    EXPECT_EQ(Parse("/settings=other.txt"), "Command /settings : Already read");
}

TEST(CommandLine, FileAndFolderOptions) {
    CwdGuard guard;
    TempDir d;
    fs::current_path(d.path());
    fs::create_directories("data");
    testutil::WriteText("welcome.txt", std::string(250, 'w'));
    testutil::WriteText("tracks.txt", "XY1\n");

    EXPECT_EQ(Parse("/host=h/welcome=welcome.txt/tracks=tracks.txt/mprdir=mymprs/lytdir=mylyts"), "");
    EXPECT_EQ(std::string(HostWelcomeText), std::string(199, 'w'));
    EXPECT_STREQ(HostTracksFile, "tracks.txt");
    EXPECT_TRUE(fs::is_directory("data/mymprs"));
    EXPECT_STREQ(MprFilePattern, "data\\mymprs\\%s.mpr");
    EXPECT_STREQ(MprListPattern, "data\\mymprs\\*.mpr");
    EXPECT_STREQ(LayoutFilePattern, "data\\mylyts\\%s.lyt");
    EXPECT_STREQ(LayoutListPattern, "data\\mylyts\\%s_*.lyt");
    EXPECT_FALSE(fs::exists("data/mymprs/file.fl"));
    // A folder that is there but cannot be written in is refused.
    fs::create_directories("data/stuck/file.fl");
    EXPECT_EQ(Parse("/mprdir=stuck"), "Command /mprdir : Could not create the folder");
    EXPECT_EQ(EnsureDataFolder("stuck"), 1);
    EXPECT_EQ(EnsureDataFolder("mymprs"), 0);

    // The player's name names the player's file: no folders in it.
    EXPECT_EQ(Parse("/player=..\\..\\Evil:Name"), "");
    EXPECT_STREQ(Options.plyName, "....EvilName");

    testutil::WriteText("mine.log", "old text\n");
    EXPECT_EQ(Parse("/log=mine.log"), "");
    EXPECT_STREQ(LogFileName(), "mine.log");
    std::string log = testutil::ReadText("mine.log");
    EXPECT_EQ(log.find("old text"), std::string::npos);
    EXPECT_NE(log.find(ProgramVersionText), std::string::npos);
    SetLogFileName("");
}

TEST(Link, DecodesIntoOptionsAndRefusesConnectionsAndFiles) {
    CwdGuard guard;
    TempDir d;
    const std::string dir = Abs(d);
    const std::string program = dir + "/VKR ";

    auto Link = [&](const char* link, std::string* text) {
        Fresh();
        char arg[512];
        std::snprintf(arg, sizeof arg, "%s", link);
        int r = HandleUrlOrFileArgument((program + link).c_str(), arg);
        *text = arg;
        return r;
    };
    std::string text;
    ASSERT_EQ(Link("VKR://join=My%20Host", &text), 1);
    EXPECT_EQ(text, "/join=My Host");
    EXPECT_TRUE(PendingLink);
    EXPECT_EQ(fs::current_path(), fs::path(dir));
    ParseCommandLine(text.c_str());
    EXPECT_EQ(StartMode, START_JOIN);
    EXPECT_STREQ(Options.serverName, "My Host");
    EXPECT_FALSE(PendingLink);  // lives only during the parse

    ASSERT_EQ(Link("vkr:///join=x/player=Me", &text), 1);
    EXPECT_EQ(text, "/join=x/player=Me");

    const char* refused[] = {"mp=10.0.0.1 1", "dexlink=3000", "cfg=x.txt", "settings=x.txt", "log=deb.log",
                             "welcome=w.txt", "tracks=t.txt", "mprdir=m",  "lytdir=l",       "hlvc=r"};
    for (const char* option : refused) {
        std::string link = std::string("VKR://host=h/") + option;
        ASSERT_EQ(Link(link.c_str(), &text), 1);
        ParseCommandLine(text.c_str());
        std::string word(option, std::strchr(option, '=') - option);
        EXPECT_EQ(std::string(CommandLineErrorText),
                  "Command /" + word + " : Cannot be initialised by a URL");
    }
    EXPECT_FALSE(fs::exists(dir + "/data"));

    // Without a link the same options are taken.
    const std::string port = std::to_string(testutil::FreePort());
    EXPECT_EQ(Parse(("/dexlink=" + port).c_str()), "");
    EXPECT_TRUE(Dexlink::State.open);
    Dexlink::Close();

    ClearShownMessages();
    EXPECT_EQ(Link("VKR://join=100%", &text), ARGUMENT_REFUSED);
    EXPECT_STREQ(LastShownMessage(), "Error: VKR was unable to interpret the request");
}

TEST(Link, PercentDecoding) {
    struct Case {
        const char* in;
        bool ok;
        const char* out;
    } cases[] = {
        {"a%20b", true, "a b"},   {"%41%42c", true, "ABc"}, {"%2f%2F", true, "//"},
        {"%e9", true, "\xe9"},    {"plain", true, "plain"}, {"", true, ""},
        {"%", false, nullptr},    {"ab%4", false, nullptr}, {"%G1", false, nullptr},
        {"%1G", false, nullptr},  {"%00x", false, nullptr}, {"%20%", false, nullptr},
        {"%%41", false, nullptr},
    };
    for (const Case& c : cases) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s", c.in);
        EXPECT_EQ(PercentDecode(buf), c.ok) << c.in;
        EXPECT_STREQ(buf, c.ok ? c.out : c.in) << c.in;  // a refused text is left whole
    }
}

TEST(Link, ProgramFolderComesFromTheCommandLine) {
    CwdGuard guard;
    ClearShownMessages();
    char arg[64] = "VKR://join=x";
    EXPECT_EQ(HandleUrlOrFileArgument("VKR://join=x", arg), ARGUMENT_REFUSED);
    EXPECT_STREQ(LastShownMessage(), "Error: Path is too short");
    std::snprintf(arg, sizeof arg, "VKR://join=x");
    EXPECT_EQ(HandleUrlOrFileArgument("/tmp/VKR\tVKR://join=x", arg), ARGUMENT_REFUSED);
    EXPECT_STREQ(LastShownMessage(), "Error: Path space not found");
    std::snprintf(arg, sizeof arg, "VKR://join=x");
    EXPECT_EQ(HandleUrlOrFileArgument("VKR VKR://join=x", arg), ARGUMENT_REFUSED);
    EXPECT_STREQ(LastShownMessage(), "Error: VKR folder error");
    std::snprintf(arg, sizeof arg, "VKR://join=x");
    EXPECT_EQ(HandleUrlOrFileArgument("/no/such/folder/VKR VKR://join=x", arg), ARGUMENT_REFUSED);
    EXPECT_STREQ(LastShownMessage(), "Error: Could not change to VKR folder");

    // Arguments that are not links or files of ours leave start-up to go on.
    char other[] = "notes.txt";
    EXPECT_EQ(HandleUrlOrFileArgument("/x/VKR notes.txt", other), 1);
    char option[] = "/host=x";
    EXPECT_EQ(HandleUrlOrFileArgument("/x/VKR /host=x", option), 1);
}

TEST(CommandLine, CarListsAndFileTypes) {
    struct Case {
        const char* list;
        int ok;
        uint32_t mask;
    } lists[] = {
        {"ALL-ROAD", 1, 0xFF880},
        {"por+MEL", 1, 0x3},
        {"road-POR+TMO", 1, 0x77E | (1u << 18)},
        {"COMPACT+formula", 1, 0x3801C},
        {"QPR rest", 1, 1u << 19},
        {"ALL+", 0, 0},
        {"-ALL", 0, 0},
        {"POR-POR", 0, 0},
        {"XR", 0, 0},
        {"ABCDEFGH", 0, 0},
        {"XYZ", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : lists) {
        uint32_t mask = 12345;
        EXPECT_EQ(ParseCarList(c.list, &mask), c.ok) << c.list;
        EXPECT_EQ(mask, c.ok ? c.mask : 12345u) << c.list;
    }
    struct Type {
        const char* name;
        int type;
    } types[] = {{"race.spr", 1}, {"RACE.MPR", 2}, {"\"my car.Set\"", 3}, {"x.lyt ", 4}, {"x.txt", 0},
                 {"pr", 0},       {"", 0}};
    for (const auto& t : types)
        EXPECT_EQ(FileTypeFromExtension(t.name, static_cast<int>(std::strlen(t.name))), t.type) << t.name;
}

TEST(StatusFile, HostAndGuestFilesAreOwnerOnly) {
    CwdGuard guard;
    TempDir d;
    fs::current_path(d.path());
    Fresh();
    Options.gamePort[0] = 0;
    std::snprintf(Options.gamePort, sizeof Options.gamePort, "63392");
    std::snprintf(Options.gameName, sizeof Options.gameName, "My Host");
    std::snprintf(Options.gamePass, sizeof Options.gamePass, "abc");
    Options.maxConns = 9;
    Options.connToMaster = 2;
    Options.mpRules = 0x5;
    SetSessionTrack("xyland", 1, 1, 0);

    // A live host in a race, listed online, with one guest.
    ResetLocalSession();
    sessionfix::LiveHost(true);
    Session.online = true;
    GameMode = GAME_LIVE;
    sessionfix::Connection(1, 7, "Bad", "Bad\npass=x");
    Session.qualifyingMinutes = 10;
    Session.raceLaps = 105;
    WriteStatusFile();
    EXPECT_EQ(testutil::ReadText("host63392.txt"),
              std::string("vkr=") + ProgramVersionText +
                  "\nstatus=ingame\nguests=1\nmaxguests=8\nhost=My Host\npass=abc\nusemaster=hidden\n"
                  "trackcfg=XY1R\ncars=10100000000000000000\nqual=10\nlaps=150\nconn=HOST\nconn=Badpass=x\n");
    EXPECT_EQ(fs::status("host63392.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists("host63392.txt.tmp"));

    Session.raceLaps = 193;
    Session.online = false;
    WriteStatusFile();
    EXPECT_EQ(testutil::ReadText("host63392.txt"),
              std::string("vkr=") + ProgramVersionText + "\nstatus=offline\n");
    Session.online = true;
    WriteStatusFile();
    EXPECT_NE(testutil::ReadText("host63392.txt").find("\nhours=3\n"), std::string::npos);

    // A port text that is not a number names no file.
    std::snprintf(Options.gamePort, sizeof Options.gamePort, "../x");
    WriteStatusFile();
    EXPECT_FALSE(fs::exists("host../x.txt"));
    std::snprintf(Options.gamePort, sizeof Options.gamePort, "63392");

    Session.mprPlayback = true;
    DeleteStatusFile();
    EXPECT_TRUE(fs::exists("host63392.txt"));
    Session.mprPlayback = false;
    DeleteStatusFile();
    EXPECT_FALSE(fs::exists("host63392.txt"));

    // A guest of a host, between races.
    sessionfix::Guest(1);
    GameMode = 0;
    std::snprintf(Session.joinedHost, sizeof Session.joinedHost, "Far Host");
    WriteStatusFile();
    EXPECT_EQ(testutil::ReadText("guest.txt"),
              std::string("vkr=") + ProgramVersionText + "\nstatus=online\njoined=Far Host\n");
    EXPECT_EQ(fs::status("guest.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    Session.mprPlayback = true;
    fs::remove("guest.txt");
    WriteStatusFile();
    EXPECT_FALSE(fs::exists("guest.txt"));
    ResetLocalSession();
    GameMode = 0;
}

TEST(FileArgument, IsCheckedAndCopiedUnderItsPlainName) {
    CwdGuard guard;
    TempDir d;
    const std::string dir = Abs(d);
    fs::create_directories(dir + "/data/setups");
    fs::create_directories(dir + "/data/spr");
    fs::create_directories(dir + "/in/deep");
    fs::current_path(dir);
    auto Open = [&](const std::string& file) {
        ClearShownMessages();
        char arg[600];
        std::snprintf(arg, sizeof arg, "%s", file.c_str());
        return HandleUrlOrFileArgument((dir + "/VKR " + file).c_str(), arg);
    };
    const std::string in = dir + "/in/deep/";
    testutil::WriteBytes(in + "short.set", {'Q', 'X', 'S'});
    testutil::WriteBytes(in + "wrong.set", FileBytes("VKRLYT", 251, 10));
    testutil::WriteBytes(in + "newer.set", FileBytes("QXSETT", 252, 10));
    struct Case {
        std::string file, message;
    } refusals[] = {
        {in + "short.set", "Error: SET file is too short"},
        {in + "wrong.set", "Error: SET file of unknown format"},
        {in + "newer.set", "Error: SET file was made by a later version"},
        {"in/deep/none.lyt", "Error: Could not open LYT file"},
        {"in/deep/" + std::string(260, 'n') + ".spr", "Error: SPR file name is too long"},
        {in + std::string(70, 'n') + ".spr", "Error: SPR file name is too long"},
    };
    testutil::WriteBytes(in + std::string(70, 'n') + ".spr", FileBytes("VKRSPR", 251, 4));
    for (const Case& c : refusals) {
        EXPECT_EQ(Open(c.file), ARGUMENT_REFUSED) << c.file;
        EXPECT_EQ(std::string(LastShownMessage()), c.message) << c.file;
    }
    EXPECT_TRUE(fs::is_empty(dir + "/data/setups"));
    EXPECT_TRUE(fs::is_empty(dir + "/data/spr"));

    // Seven bytes are too short; a header of eight without a body is not.
    std::vector<uint8_t> header = FileBytes("QXSETT", 251, 0);
    ASSERT_EQ(header.size(), 8u);
    testutil::WriteBytes(in + "seven.set", std::vector<uint8_t>(header.begin(), header.end() - 1));
    EXPECT_EQ(Open(in + "seven.set"), ARGUMENT_REFUSED);
    EXPECT_EQ(std::string(LastShownMessage()), "Error: SET file is too short");
    testutil::WriteBytes(in + "XRA_header.set", header);
    EXPECT_EQ(Open(in + "XRA_header.set"), ARGUMENT_DONE);
    EXPECT_EQ(std::string(LastShownMessage()), "Copied file: data/setups/XRA_header.set");
    EXPECT_EQ(testutil::ReadBytes(dir + "/data/setups/XRA_header.set"), header);
    fs::remove(dir + "/data/setups/XRA_header.set");

    // A good setup lands in data/setups under its own name, whatever
    // folders the argument named.
    testutil::WriteBytes(in + "XRA_fast.set", FileBytes("QXSETT", 251, 112));
    EXPECT_EQ(Open("\"" + dir + "/in/../in/deep/XRA_fast.set\""), ARGUMENT_DONE);
    EXPECT_EQ(std::string(LastShownMessage()), "Copied file: data/setups/XRA_fast.set");
    EXPECT_EQ(testutil::ReadBytes(dir + "/data/setups/XRA_fast.set"), FileBytes("QXSETT", 251, 112));
    EXPECT_EQ(fs::current_path(), fs::path(dir));

    // The same bytes again: nothing to do.
    EXPECT_EQ(Open(in + "XRA_fast.set"), ARGUMENT_DONE);
    EXPECT_EQ(std::string(LastShownMessage()), "No need to save: The same file already exists");
    // Different bytes: asked; no keeps the old file, yes replaces it.
    testutil::WriteBytes(in + "XRA_fast.set", FileBytes("QXSETT", 250, 112));
    EXPECT_EQ(Open(in + "XRA_fast.set"), ARGUMENT_DONE);
    EXPECT_EQ(std::string(LastShownMessage()),
              "A different file with the same name already exists: Overwrite the existing file?");
    EXPECT_EQ(testutil::ReadBytes(dir + "/data/setups/XRA_fast.set"), FileBytes("QXSETT", 251, 112));
    SetQuestionBoxAnswer(1);
    EXPECT_EQ(Open(in + "XRA_fast.set"), ARGUMENT_DONE);
    EXPECT_EQ(testutil::ReadBytes(dir + "/data/setups/XRA_fast.set"), FileBytes("QXSETT", 250, 112));
    SetQuestionBoxAnswer(0);

    // A replay with no running instance: this start opens it. Lying there
    // already, byte for byte, it is not copied again.
    testutil::WriteBytes(in + "Fast Lap.spr", FileBytes("VKRSPR", 251, 64));
    ReplayArgumentName[0] = 0;
    EXPECT_EQ(Open(in + "Fast Lap.spr"), 1);
    EXPECT_STREQ(ReplayArgumentName, "Fast Lap");
    EXPECT_EQ(ReplayArgumentType, FILE_TYPE_SPR);
    EXPECT_EQ(ShownMessageCount(), 0);
    auto copied = fs::last_write_time(dir + "/data/spr/Fast Lap.spr");
    EXPECT_EQ(Open(in + "Fast Lap.spr"), 1);
    EXPECT_EQ(fs::last_write_time(dir + "/data/spr/Fast Lap.spr"), copied);
}

namespace {

#ifdef VKR_HANDOVER_HELPER
// Starts the helper as the running instance of folder and waits until it
// listens (the test's working folder becomes folder).
bool StartInstance(plat::Process* p, const std::string& folder, const char* mode) {
    const char* args[] = {VKR_HANDOVER_HELPER, mode, "10000", nullptr};
    if (!plat::StartProcess(p, VKR_HANDOVER_HELPER, args, folder.c_str())) return false;
    fs::current_path(folder);
    uint32_t start = plat::TimeMs();
    while (!plat::HandOverInstanceRunning()) {
        if (static_cast<uint32_t>(plat::TimeMs() - start) > 5000) return false;
        plat::SleepMs(5);
    }
    return true;
}
#endif

}  // namespace

TEST(HandOver, BetweenTwoProcesses) {
#ifndef VKR_HANDOVER_HELPER
    GTEST_SKIP() << "the helper program is not built";
#else
    CwdGuard guard;
    TempDir a;
    TempDir b;
    const std::string dirA = Abs(a);
    const std::string dirB = Abs(b);
    fs::create_directories(dirA + "/data/spr");
    fs::create_directories(dirA + "/data/setups");
    testutil::WriteBytes(dirB + "/My Replay.spr", FileBytes("VKRSPR", 251, 40));
    testutil::WriteBytes(dirB + "/XRA_b.set", FileBytes("QXSETT", 251, 112));
    auto Open = [&](const std::string& file) {
        ClearShownMessages();
        char arg[600];
        std::snprintf(arg, sizeof arg, "%s", file.c_str());
        return HandleUrlOrFileArgument((dirA + "/VKR " + file).c_str(), arg);
    };

    // In the entry screen the running instance takes the replay.
    plat::Process p;
    ASSERT_TRUE(StartInstance(&p, dirA, "entry"));
    fs::current_path(dirB);
    EXPECT_FALSE(plat::HandOverInstanceRunning());  // another folder sees no instance
    EXPECT_EQ(Open(dirB + "/My Replay.spr"), ARGUMENT_DONE);
    EXPECT_EQ(ShownMessageCount(), 0) << LastShownMessage();
    EXPECT_EQ(plat::WaitProcess(&p, 5000), 0);
    EXPECT_EQ(testutil::ReadText(dirA + "/received.txt"), "1 0 My Replay\n");
    EXPECT_TRUE(fs::exists(dirA + "/data/spr/My Replay.spr"));

    // Elsewhere it refuses, and says so.
    ASSERT_TRUE(StartInstance(&p, dirA, "busy"));
    EXPECT_EQ(Open(dirB + "/My Replay.spr"), ARGUMENT_REFUSED);
    EXPECT_STREQ(LastShownMessage(), "Error: VKR is not in the entry screen");
    EXPECT_EQ(plat::WaitProcess(&p, 5000), 0);
    EXPECT_EQ(testutil::ReadText(dirA + "/received.txt"), "0 0 \n");

    // A setup is copied and the running instance rereads its setup lists.
    ASSERT_TRUE(StartInstance(&p, dirA, "busy"));
    EXPECT_EQ(Open(dirB + "/XRA_b.set"), ARGUMENT_DONE);
    EXPECT_STREQ(LastShownMessage(), "Copied file: data/setups/XRA_b.set");
    EXPECT_EQ(plat::WaitProcess(&p, 5000), 0);
    EXPECT_EQ(testutil::ReadText(dirA + "/received.txt"), "0 1 \n");

    // A name the receiver cannot read is answered with the atom error.
    ASSERT_TRUE(StartInstance(&p, dirA, "entry"));
    EXPECT_EQ(plat::HandOverSend(FILE_TYPE_SPR, std::string(65, 'x').c_str(), 5000), 4);
    EXPECT_EQ(plat::WaitProcess(&p, 5000), 0);
    // So is one that would lead out of the replay folder.
    ASSERT_TRUE(StartInstance(&p, dirA, "entry"));
    EXPECT_EQ(plat::HandOverSend(FILE_TYPE_MPR, "..\\..\\secret", 5000), 4);
    EXPECT_EQ(plat::WaitProcess(&p, 5000), 0);
    EXPECT_EQ(testutil::ReadText(dirA + "/received.txt"), "0 0 \n");
    EXPECT_FALSE(plat::HandOverInstanceRunning());
    EXPECT_EQ(plat::HandOverSend(FILE_TYPE_SPR, "x", 100), plat::HANDOVER_NO_INSTANCE);
#endif
}

TEST(HandOver, OneListenerPerFolder) {
    CwdGuard guard;
    TempDir a;
    fs::current_path(a.path());
    ASSERT_TRUE(ListenForHandOver());
    EXPECT_TRUE(plat::HandOverInstanceRunning());
    EXPECT_FALSE(PollHandOverRequests());  // nothing waiting: returns at once
    // The socket's name: the user id and the 64-bit FNV-1a hash of the
    // folder's real path, as written down for other programs.
    const std::string real = fs::canonical(".").string();
    char name[96];
    std::snprintf(name, sizeof name, "@vkr-handover-%u-%016llx", unsigned(getuid()),
                  static_cast<unsigned long long>(testutil::Fnv1a(real.data(), real.size())));
    EXPECT_NE(testutil::ReadText("/proc/net/unix").find(name), std::string::npos) << name;
    plat::HandOverStopListening();
    EXPECT_FALSE(plat::HandOverInstanceRunning());
}

TEST(CommandLine, ExitCodeFirstWins) {
    plat::ResetExitCodeForTest();
    ResetScreenProcesses();
    ExitWithCode(3);
    ExitWithCode(5);
    EXPECT_EQ(plat::RequestedExitCode(), 3);
    EXPECT_NE(CloseAllScreens, 0);
    ResetScreenProcesses();
    plat::ResetExitCodeForTest();
}

TEST(CommandLine, VrChoice) {
    struct Case {
        const char* line;
        bool requested;
        int32_t system;
    } cases[] = {{"/vr=rift", true, VR_SYSTEM_RIFT},
                 {"/rift=openvr", true, VR_SYSTEM_OPENVR},
                 {"/vr=off", false, VR_SYSTEM_OPENVR}};
    for (const Case& c : cases) {
        VrRequest = {false, VR_SYSTEM_OPENVR};
        EXPECT_EQ(Parse(c.line), "") << c.line;
        EXPECT_EQ(VrRequest.requested, c.requested) << c.line;
        EXPECT_EQ(VrRequest.system, c.system) << c.line;
    }
    EXPECT_EQ(Parse("/vr=maybe"), "Command /vr : Unknown option");
}
