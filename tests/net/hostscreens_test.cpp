// The screens of running a host, read back and clicked as a person would:
// the multiplayer menu, the start-new-host form with its estimate, the host
// options screen, the ban editor and the replay skins screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/cmdline.h"
#include "base/options.h"
#include "base/services.h"
#include "car/carcatalogue.h"
#include "net/bans.h"
#include "net/flow.h"
#include "net/hosting_standin.h"
#include "net/hostsettings.h"
#include "net/joinscreen.h"
#include "net/mpscreens.h"
#include "net/netupdate.h"
#include "net/session.h"
#include "net/skindownload.h"
#include "http_fixture.h"
#include "platform/wallclock.h"
#include "race/services.h"
#include "race/session.h"
#include "shell/services.h"
#include "screens/setupscreen.h"
#include "shell/buttons.h"
#include "shell/dialogs.h"
#include "shell/entryscreen.h"
#include "shell/helpscreen.h"
#include "shell/mainloop.h"
#include "shell/process.h"
#include "net/hostlist.h"
#include "support/fakemaster.h"
#include "support/frametext.h"
#include "support/rootscreen.h"
#include "support/netslots.h"
#include "support/session_helpers.h"
#include "support/testutil.h"

namespace {

using testutil::ClickButton;
using testutil::FindButton;
using testutil::FindButtonContaining;

class HostScreens : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui.Ready());
        root.Install();
        ResetHostingCalls();
        ResetLocalSession();
        ClearSkinDownloads();
        std::filesystem::create_directories("data/misc");
        std::strcpy(Options.gameName, "Night Races");
        Options.connToMaster = 0;
        BanList.count = 0;
    }
    void TearDown() override {
        if (root.head.child) RemoveSub(&root.head, "test");
        ui.Frame();
        for (int i = 0; i < 8; ++i) testutil::SetConnectSlotBusy(i, false);
        if (Session.multiplayer) CloseMultiplayerSession();
        ResetHostNetwork();
        ResetLocalSession();
        plat::SetTestWallClock(false);
        StartMode = START_NORMAL;
        DedicatedMode = 0;
        BanList.count = 0;
    }
    void Open(ScreenProcess* screen) {
        ASSERT_NE(screen, nullptr);
        AddSub(&root.head, screen);
        ui.Frame(2);
    }
    bool Click(const std::string& caption, int mouseButton = 1) {
        const bool found = ClickButton(caption, mouseButton);
        ui.Frame();
        return found;
    }
    // The arrow ("<" 0, ">" 1) of the number row with that label.
    static UiButton* Arrow(const std::string& label, int up) {
        const UiButton* row = FindButton(label);
        if (!row) return nullptr;
        for (int i = 0; i < FrameButtonCount(); ++i) {
            UiButton* b = FrameButton(i);
            if (b->top == row->top && b->owner && testutil::ButtonText(*b) == (up ? "\x9B" : "\x8B")) return b;
        }
        return nullptr;
    }
    void ClickArrow(const std::string& label, int up) {
        UiButton* b = Arrow(label, up);
        ASSERT_NE(b, nullptr) << label << "\n" << testutil::AllButtons();
        testutil::Click(b);
        ui.Frame();
    }
    static bool Shows(const std::string& caption) { return FindButtonContaining(caption) != nullptr; }

    testutil::HeadlessInterface ui;
    testutil::RootScreen root{};
};

// ---- The multiplayer menu ----------------------------------------------------------------------

TEST_F(HostScreens, TheMenuOffersTheWaysInAndWaitsForItsConnectsBeforeItCloses) {
    ASSERT_TRUE(AllocHostList(2));  // a list from an earlier visit
    Open(CreateMultiplayerScreen(&root.head));
    for (const char* caption : {"Display list of hosts", "Join specific host", "Start new host", "Find user online"})
        EXPECT_NE(FindButton(caption), nullptr) << caption << "\n" << testutil::AllButtons();
    ASSERT_TRUE(Click("Join specific host"));
    ASSERT_NE(JoinScreenProcess(), nullptr);
    EXPECT_EQ(CurrentMultiplayerScreen->head.child, JoinScreenProcess());
    EXPECT_EQ(JoinScreenState(), JOIN_FORM) << "it asks for the host";
    Terminate(JoinScreenProcess());
    ui.Frame(2);
    ASSERT_EQ(JoinScreenProcess(), nullptr);

    testutil::SetConnectSlotBusy(2, true);
    testutil::SetConnectSlotBusy(5, true);
    ASSERT_TRUE(Click("back"));
    EXPECT_NE(FindButton("Closing 2 connects"), nullptr) << testutil::AllButtons();
    EXPECT_EQ(FindButton("Start new host"), nullptr) << "the menu is gone while it closes";
    testutil::SetConnectSlotBusy(2, false);
    ui.Frame();
    EXPECT_NE(FindButton("Closing 1 connect"), nullptr);
    testutil::SetConnectSlotBusy(5, false);
    ui.Frame(2);
    EXPECT_EQ(root.head.child, nullptr);
    EXPECT_EQ(CurrentMultiplayerScreen, nullptr);
    EXPECT_EQ(HostList.capacity, 0) << "the host list goes with the menu";
}

// The join form counts the stored host passwords and forgets them all
// when the user says yes.
TEST_F(HostScreens, TheJoinFormClearsTheStoredHostPasswordsWhenAsked) {
    std::filesystem::remove("data/misc/ssp.bin");
    ClearStoredPasswords();
    StorePassword(StoredPasswordKey(false, "", "192.168.1.20", "29999"), "first");
    StorePassword(StoredPasswordKey(true, "Night Races", "", ""), "second");
    ClearStoredPasswords();  // the screen reads them from their file
    ASSERT_NE(OpenJoinScreen(&root.head, "", "", "", JOIN_KIND_HOST, 0), nullptr);
    ui.Frame(2);
    EXPECT_EQ(StoredPasswords.count, 2);
    ASSERT_TRUE(Click("clear all passwords (2)")) << testutil::AllButtons();
    EXPECT_TRUE(Shows("Clear all stored host passwords?")) << testutil::AllButtons();
    ASSERT_TRUE(Click("yes")) << testutil::AllButtons();
    ui.Frame();
    EXPECT_TRUE(Shows("clear all passwords (0)")) << testutil::AllButtons();
    LoadStoredPasswords();
    EXPECT_EQ(StoredPasswords.count, 0) << "the file is empty too";
    Terminate(JoinScreenProcess());
    ui.Frame(2);
}

TEST_F(HostScreens, HighResolutionSkinsStandOnlyWhenTheirHelpIsAccepted) {
    Options.autoGetSkins = 1;
    Open(CreateMultiplayerScreen(&root.head));
    ASSERT_TRUE(Click("1024"));
    ui.Frame();
    EXPECT_EQ(HostingCalls.confirmsOpened, 1);
    EXPECT_STREQ(HostingCalls.lastConfirmTopic, "skin_info");
    EXPECT_EQ(Options.autoGetSkins, 1) << "declined: back to 512";
    HostingCalls.confirmAccepted = true;
    ASSERT_TRUE(Click("1024"));
    ui.Frame();
    EXPECT_EQ(Options.autoGetSkins, 2);
    ASSERT_TRUE(Click("256"));
    EXPECT_EQ(Options.helmetSkins, 1) << "the lower resolution is taken at once";
    EXPECT_EQ(HostingCalls.confirmsOpened, 2);
}

TEST_F(HostScreens, ADedicatedHostsMenuHasNoWaysIn) {
    DedicatedMode = 2;
    Open(CreateMultiplayerScreen(&root.head));
    EXPECT_NE(FindButton("Multiplayer", BUTTON_KIND_TITLE), nullptr);
    EXPECT_EQ(FindButton("Start new host"), nullptr);
    EXPECT_EQ(FindButton("Display list of hosts"), nullptr);
}

TEST_F(HostScreens, StartedToHostTheProgramOpensItsHostAtOnceAndGoesToTheSetup) {
    const uint16_t port = testutil::FreePort();
    ASSERT_NE(port, 0);
    std::snprintf(Options.gamePort, sizeof Options.gamePort, "%u", unsigned(port));
    Options.mpRules = 0x3;
    Options.mpFlags = 32;
    Options.packsPerSec = 5;
    // What the command line set for the next session: its track and laps.
    SelectTrackFromCommandLine(0, 2, 0);
    RaceLengthByte = 6;
    StartMode = START_HOST;
    Open(CreateMultiplayerScreen(&root.head));
    ui.Frame(2);
    RaceLengthByte = 0;
    EXPECT_EQ(StartMode, START_NORMAL);
    ASSERT_TRUE(Session.multiplayer);
    EXPECT_TRUE(IsLiveMultiplayerHost());
    EXPECT_EQ(Session.carMask, 0x3u);
    EXPECT_EQ(Session.sessionFlags, 32u);
    EXPECT_EQ(Session.packetRate, 5);
    EXPECT_EQ(Session.masterReports, 0) << "a local host is not listed";
    EXPECT_EQ(CurrentStartNewHost, nullptr);
    ASSERT_NE(CurrentSetup, nullptr) << "the game setup screen holds the session";
    char code[16];
    FormatSessionTrackCode(code, sizeof code);
    EXPECT_STREQ(code, "VE2");
    EXPECT_EQ(Session.raceLaps, 6);
    EXPECT_NE(CurrentRace, nullptr) << "the host's race object";
    EXPECT_TRUE(Session.started) << "the session's clock runs";
}

// A guest whose first synchronisation failed is back at the menu: the menu
// joins the host it last joined again, by itself after its pause.
TEST_F(HostScreens, AfterAFailedFirstSynchronisationTheMenuJoinsTheSameHostAgain) {
    Open(CreateMultiplayerScreen(&root.head));
    EXPECT_EQ(JoinScreenProcess(), nullptr) << "no request, no join";
    JoinSettings.byHostName = 0;
    std::strcpy(JoinSettings.hostIp, "192.168.7.31");
    std::strcpy(JoinSettings.hostPort, "29341");
    std::strcpy(JoinSettings.password, "kerb");
    JoinSettings.hostName[0] = 0;
    ReconnectRequested = true;
    ui.Frame();
    ASSERT_NE(JoinScreenProcess(), nullptr);
    EXPECT_EQ(CurrentMultiplayerScreen->head.child, JoinScreenProcess());
    EXPECT_EQ(JoinScreenKind(), JOIN_KIND_RECONNECT);
    EXPECT_EQ(JoinScreenState(), JOIN_FORM) << "it waits before it starts";
    EXPECT_STREQ(JoinSettings.hostIp, "192.168.7.31");
    EXPECT_STREQ(JoinSettings.hostPort, "29341");
    EXPECT_STREQ(JoinSettings.password, "kerb");
    EXPECT_FALSE(ReconnectRequested) << "one request, one join";
    Terminate(JoinScreenProcess());
    ui.Frame(2);
    EXPECT_EQ(JoinScreenProcess(), nullptr) << "the join left is not started again";
}

// The program closing ends the menu; it ends the program unless a host
// restart was asked for already.
TEST_F(HostScreens, TheMenuClosesWithTheProgramAndKeepsARestartAskedFor) {
    const struct {
        int32_t before, after;
    } cases[] = {{0, -1}, {2, 2}};
    for (const auto& c : cases) {
        Open(CreateMultiplayerScreen(&root.head));
        ASSERT_NE(CurrentMultiplayerScreen, nullptr);
        HostRestartState = c.before;
        CloseAllScreens = 1;
        ui.Frame(2);
        CloseAllScreens = 0;
        EXPECT_EQ(HostRestartState, c.after) << c.before;
        EXPECT_EQ(CurrentMultiplayerScreen, nullptr) << c.before;
        EXPECT_EQ(root.head.child, nullptr);
        HostRestartState = 0;
    }
}

// ---- The start-new-host form --------------------------------------------------------------------

TEST_F(HostScreens, TheFormEstimatesTheUploadAndAsksBeforeExceedingIt) {
    Options.maxConns = 8;
    Options.carsPerGuest = 2;
    Options.carsPerHost = 1;
    Options.carsInRace = 20;
    Options.packsPerSec = 4;
    Options.modemType = MODEM_CABLE_128;
    Open(OpenStartNewHost(&root.head));
    for (const char* line : {"Available upload 16.0 KB/sec", "Upload per car 384 bytes/sec",
                             "Number of cars to upload 91", "Required upload 34.1 KB/sec", "Available upload exceeded",
                             "128 kbits/sec upload", "512 / 128 cable"})
        EXPECT_TRUE(Shows(line)) << line << "\n" << testutil::AllButtons();
    testutil::FrameText text;
    ASSERT_TRUE(Click("OK"));
    ui.Frame();
    EXPECT_TRUE(text.Has("Maximum bandwidth may be exceeded")) << text.All();
    EXPECT_TRUE(text.Has("Are you sure you wish to proceed?"));
    ASSERT_TRUE(Click("no"));
    EXPECT_EQ(CurrentStartNewHost->state, START_HOST_FORM);

    // A custom upload: below 16 kbits no estimate.
    Options.modemType = MODEM_CUSTOM;
    std::strcpy(Options.uploadBandwidth, "8");
    ui.Frame();
    EXPECT_TRUE(Shows("Upload at least 16 kbits"));
    std::strcpy(Options.uploadBandwidth, "1000");
    ui.Frame();
    EXPECT_TRUE(Shows("Available upload 125.0 KB/sec"));
    EXPECT_TRUE(Shows("Required upload 34.1 KB/sec"));
}

TEST_F(HostScreens, TheFormsRowsKeepTheirLimits) {
    Options.packsPerSec = 12;
    Options.maxConns = 5;
    Options.adminSlots = 3;
    Open(OpenStartNewHost(&root.head));
    EXPECT_TRUE(Shows("Max guests :"));
    ASSERT_TRUE(Click("internet"));
    EXPECT_EQ(Options.connToMaster, 1);
    EXPECT_EQ(Options.packsPerSec, 6) << "a listed host sends at most 6 a second";
    ClickArrow("Max guests :", 0);
    EXPECT_EQ(Options.maxConns, 4);
    EXPECT_EQ(Options.adminSlots, 2);
    ClickArrow("Admin slots :", 1);
    EXPECT_EQ(Options.adminSlots, 2) << "no more than connections - 2";
    ClickArrow("Smoothness (packets per sec) :", 1);
    EXPECT_EQ(Options.packsPerSec, 6);
    ClickArrow("Max (real + AI) in race :", 0);
    EXPECT_EQ(Options.carsInRace, 3);
    // The cars' toggles: every car off leaves the form refusing to start.
    Options.mpRules = 1 << 4;
    ui.Frame();
    ASSERT_TRUE(Click(CarCode(4)));
    EXPECT_EQ(Options.mpRules, 0);
    testutil::FrameText text;
    ASSERT_TRUE(Click("OK"));
    ui.Frame();
    EXPECT_TRUE(text.Has("At least one car model must be allowed")) << text.All();
}

TEST_F(HostScreens, TheFormRefusesSettingsNoHostCanRun) {
    Open(OpenStartNewHost(&root.head));
    const struct {
        const char* what;
        void (*set)();
        const char* refusal;
    } cases[] = {
        {"a modified host without a password", [] { HostModifiedCars = 1; }, "Modified host needs a password"},
        {"no name", [] { Options.gameName[0] = 0; }, "Host name must not be empty"},
        {"a dedicated host and no guest cars",
         [] {
             Options.dedicatedHost = 1;
             Options.carsPerGuest = 0;
         },
         "Host or guest drivers must be allowed"},
        {"neither host nor guest cars",
         [] {
             Options.carsPerGuest = 0;
             Options.carsPerHost = 0;
         },
         "Host or guest drivers must be allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const OptionValues kept = Options;
        c.set();
        testutil::FrameText text;
        StartNewHost(&CurrentStartNewHost->head, 1);
        ui.Frame(2);
        EXPECT_TRUE(text.Has(c.refusal)) << text.All();
        EXPECT_EQ(CurrentStartNewHost->state, START_HOST_FORM);
        ASSERT_TRUE(Click("OK")) << "the message closes";
        Options = kept;
        HostModifiedCars = 0;
    }
    EXPECT_FALSE(Session.multiplayer);
}

// ---- The host options screen ---------------------------------------------------------------------

TEST_F(HostScreens, TheHostOptionsShowTheBansAndConnectToTheMasterServer) {
    sessionfix::LiveHost(true);
    plat::SetTestWallClock(true, plat::UtcToFileTime(2024, 3, 1, 12, 0, 0, 0));
    AddBan("speeder", 2);
    AddBan("rammer", 0);
    Options.connToMaster = 1;
    // A master server that is not there: nothing listens on its port.
    {
        fakemaster::FakeMaster gone;
        gone.Name();
    }
    Open(OpenHostOptions(&root.head));
    EXPECT_NE(FindButton("Night Races", BUTTON_KIND_TITLE), nullptr);
    EXPECT_TRUE(Shows("2 banned"));
    EXPECT_TRUE(Shows("Not connected to master"));
    EXPECT_TRUE(Shows("Host name :")) << "the names while not connected";
    EXPECT_TRUE(Shows("Max guests :")) << "the settings rows of a running host";
    ASSERT_TRUE(Click("connect"));
    EXPECT_TRUE(Shows("Connecting to master server"));
    for (int i = 0; i < 3000 && !CurrentHelpScreen; ++i) {
        plat::SleepMs(1);  // the registration thread
        ui.Frame();
    }
    ASSERT_NE(CurrentHelpScreen, nullptr) << "no master server to reach: its help under the message";
    EXPECT_STREQ(CurrentHelpScreen->title, "Could not connect to master server");
    EXPECT_EQ(CurrentHostOptions->state, 0);
    Terminate(&CurrentHelpScreen->head);
    ui.Frame();
    ui.Frame();
    ASSERT_TRUE(Click("edit bans"));
    EXPECT_NE(CurrentBanEditor, nullptr);
    std::filesystem::remove("data/misc/bans.ban");
}

TEST_F(HostScreens, ARunningHostsFlagsAndCarsGoToTheSessionAtOnce) {
    sessionfix::LiveHost(true);
    Options.mpFlags = 0;
    Options.mpRules = 1 << 3;
    Options.dedicatedHost = 1;
    Open(OpenHostOptions(&root.head));
    ClearOutgoingBundle();
    ASSERT_TRUE(Click(CarCode(3)));
    EXPECT_EQ(Options.mpRules, 1) << "none left: the first car again";
    EXPECT_EQ(Session.carMask, 1u);
    int length = 0;
    ASSERT_EQ(BundleMessageCount(), 1);
    const uint8_t* mask = BundleMessage(0, &length);
    EXPECT_EQ(std::vector<uint8_t>(mask, mask + length), (std::vector<uint8_t>{53, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_TRUE(Shows("Dedicated : no host cars"));
    ASSERT_TRUE(Click("[yes]"));
    EXPECT_EQ(Options.dedicatedHost, 1) << "a running host shows its dedicated row, it does not change it";
    Options.dedicatedHost = 0;
}

// ---- The ban editor ---------------------------------------------------------------------------------

TEST_F(HostScreens, TheBanEditorShowsWhatIsLeftAndChangesIt) {
    const uint64_t start = plat::UtcToFileTime(2024, 3, 1, 12, 0, 0, 0);
    plat::SetTestWallClock(true, start);
    AddBan("racer", 0);
    AddBan("crasher", 0);
    BanList.bans[1].hours = 5;
    SaveBans();
    plat::AdvanceTestWallClock(30ull * 10000000ull);
    Open(OpenBanEditor(&root.head));
    EXPECT_NE(FindButton("Ban Editor", BUTTON_KIND_TITLE), nullptr);
    EXPECT_NE(FindButton("11:59"), nullptr) << testutil::AllButtons();
    EXPECT_NE(FindButton("4:59"), nullptr);
    // ">" on the first: a day longer.
    UiButton* longer = nullptr;
    for (int i = 0; i < FrameButtonCount(); ++i)
        if (testutil::ButtonText(*FrameButton(i)) == ">" && !longer) longer = FrameButton(i);
    ASSERT_NE(longer, nullptr);
    testutil::Click(longer);
    ui.Frame();
    EXPECT_NE(FindButton("1 day 11:59"), nullptr) << testutil::AllButtons();
    // "<" on the second: never below nothing.
    UiButton* shorter = nullptr;
    int seen = 0;
    for (int i = 0; i < FrameButtonCount(); ++i)
        if (testutil::ButtonText(*FrameButton(i)) == "<" && seen++ == 1) shorter = FrameButton(i);
    ASSERT_NE(shorter, nullptr);
    testutil::Click(shorter);
    ui.Frame();
    EXPECT_NE(FindButton("0:00"), nullptr);
    EXPECT_EQ(BanList.bans[1].hours, 0u);
    // Changes are saved when the editor closes.
    ASSERT_TRUE(Click("back"));
    ui.Frame();
    BanList.count = 0;
    LoadBans();
    ASSERT_EQ(BanList.count, 1) << "the run-out ban is gone with the next load";
    EXPECT_EQ(BanList.bans[0].hours, 36u);
    std::filesystem::remove("data/misc/bans.ban");
}

TEST_F(HostScreens, SixtyOneBansTakeTwoPagesAndAddBanAsksForTheName) {
    plat::SetTestWallClock(true, plat::UtcToFileTime(2024, 3, 1, 12, 0, 0, 0));
    for (int i = 0; i < 61; ++i) {
        BanList.bans[i] = BanRecord{};
        std::snprintf(BanList.bans[i].userName, BAN_NAME_BYTES, "user%02d", i);
        BanList.bans[i].time = plat::WallFileTimeNow();
        BanList.bans[i].hours = 48;
    }
    BanList.count = 61;
    SaveBans();
    Open(OpenBanEditor(&root.head));
    EXPECT_NE(FindButton("user59"), nullptr);
    EXPECT_EQ(FindButton("user60"), nullptr);
    ASSERT_TRUE(Click("\x9B"));
    EXPECT_NE(FindButton("user60"), nullptr);
    EXPECT_EQ(FindButton("user00"), nullptr);
    ASSERT_TRUE(Click("\x9B"));
    EXPECT_NE(FindButton("user60"), nullptr) << "not past the last ban";
    ASSERT_TRUE(Click("del"));
    EXPECT_EQ(BanList.count, 60);
    ASSERT_TRUE(Click("add ban"));
    ui.Frame();
    testutil::TypeChars("newbie");
    testutil::PressKey(13);
    ui.Frame(2);
    EXPECT_EQ(BanList.count, 61);
    EXPECT_STREQ(BanList.bans[60].userName, "newbie");
    EXPECT_EQ(BanList.bans[60].hours, 12u);
    std::filesystem::remove("data/misc/bans.ban");
}

// ---- The replay skins screen ---------------------------------------------------------------------------

TEST_F(HostScreens, AReplaysMissingSkinIsAskedForOnceAlwaysIsChosen) {
    httpfix::Server server([](const std::string&) { return httpfix::Reply{"", true}; });
    std::snprintf(Options.skinServer, sizeof Options.skinServer, "%s", server.Address().c_str());
    AddReplaySkin("XRG", "blue_flash");
    Options.replaySkins = 1;
    Open(OpenReplaySkins(&root.head));
    EXPECT_TRUE(Shows("One of the skins in the replay has not been found on your computer"));
    EXPECT_TRUE(Shows("Would you like to download the missing skin?"));
    ASSERT_TRUE(Click("always"));
    ui.Frame();
    EXPECT_EQ(Options.replaySkins, 2);
    SkinDownloadInfo queued[2];
    ASSERT_EQ(ListSkinDownloads(queued, 2), 1);
    EXPECT_STREQ(queued[0].carCode, "XRG");
    EXPECT_STREQ(queued[0].skinName, "blue_flash");
    // The download runs against a server that takes the connection and
    // never answers.
    ui.Frame();
    EXPECT_TRUE(SkinDownloadRunning());
    EXPECT_TRUE(Shows("Downloading Skin : XRG_blue_flash ^8(1/1)"));
    ClearSkinDownloads();
    ui.Frame(2);
    EXPECT_EQ(CurrentReplaySkins, nullptr) << "nothing left to download";
    // The next replay's skins download without a question.
    ClearReplaySkins();
    AddReplaySkin("HEL", "gold");
    Open(OpenReplaySkins(&root.head));
    EXPECT_EQ(FindButton("yes"), nullptr);
    ASSERT_EQ(ListSkinDownloads(queued, 2), 1);
    EXPECT_STREQ(queued[0].carCode, "HEL");
    ClearSkinDownloads();
    Options.skinServer[0] = 0;
}

TEST_F(HostScreens, AReplaysSkinListBecomesTheSessionsWithoutNamesThatLeaveTheSkinsFolder) {
    // Five entries of a replay's list: two plain, one reaching up, one
    // with a folder, then the end of the list before a last plain one.
    uint8_t entries[6 * 20] = {};
    const char* names[] = {"XRG_blue", "../../cfg", "skins/XRT_red", "HEL_gold", "", "XRT_after_end"};
    for (int i = 0; i < 6; ++i) std::memcpy(entries + i * 20, names[i], std::strlen(names[i]));
    PrepareReplaySkins(entries, 6);
    ASSERT_EQ(Session.replaySkins.count, 2);
    EXPECT_STREQ(Session.replaySkins.entries[0].name, "XRG_blue");
    EXPECT_STREQ(Session.replaySkins.entries[1].name, "HEL_gold");
    // Neither is on disk: both are missing, and the screen asks in the plural.
    EXPECT_EQ(MissingReplaySkins(), 2);
    Options.replaySkins = 1;
    Open(OpenReplaySkins(&root.head));
    EXPECT_TRUE(Shows("Some of the skins in the replay have not been found on your computer"));
    // A full 20-byte name has no end within its entry and is dropped.
    std::memset(entries, 'A', 20);
    PrepareReplaySkins(entries, 1);
    EXPECT_EQ(Session.replaySkins.count, 0);
}

TEST_F(HostScreens, SeveralMissingSkinsAreAskedForInThePluralAndNClosesTheScreen) {
    AddReplaySkin("XRG", "blue");
    AddReplaySkin("XRT", "red");
    Options.replaySkins = 1;
    Open(OpenReplaySkins(&root.head));
    EXPECT_TRUE(Shows("Some of the skins in the replay have not been found on your computer"));
    EXPECT_TRUE(Shows("Would you like to download the missing skins?"));
    testutil::PressKey('N');
    ui.Frame(2);
    EXPECT_EQ(CurrentReplaySkins, nullptr);
    EXPECT_EQ(ListSkinDownloads(nullptr, 0), 0);
    EXPECT_EQ(Options.replaySkins, 1);
}

}  // namespace
