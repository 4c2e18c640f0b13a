// The game setup screen driven by commands alone, as a script or a remote
// control program drives it: "/sp" on the entry screen, then "/join",
// "/ai" and "/ready" that wait, in order, until the screen can take them,
// the race in the game view, Escape out of it and "/cancel" out of the
// setup.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base/cmdline.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/carcatalogue.h"
#include "car/tyre_curve.h"
#include "car/vehicleclass.h"
#include "net/joinscreen.h"
#include "net/mpscreens.h"
#include "race/gameview.h"
#include "race/session.h"
#include "screens/setupscreen.h"
#include "shell/commands.h"
#include "shell/entryscreen.h"
#include "shell/escmenu.h"
#include "shell/mainloop.h"
#include "shell/namefiles.h"
#include "shell/process.h"
#include "shell/services.h"
#include "shell/window.h"
#include "support/datalinks.h"
#include "support/testutil.h"
#include "world/world.h"

namespace {

class SetupCommands : public ::testing::Test {
protected:
    void SetUp() override {
        char here[4096];
        home_ = getcwd(here, sizeof here) ? here : ".";
        ASSERT_EQ(chdir(temp_.path().c_str()), 0);
        testutil::LinkGeneratedData(testutil::DataRoot());
        BuildSinCosTables();
        BuildAxisCurves();
        InitVehicleClasses();
        InitGripTable();
        SetDefaultDriverNames();
        graphics_ = GraphicsEnabled;
        GraphicsEnabled = 0;
        ResetScreenProcesses();
        ResetMainLoop();
        ResetCommandState();
        RootProcess = CreateEntryScreen(nullptr);
        EntryScreenHeadlessFrames = 0;
        SafeCopy(Options.selectedCar, CarName(0), sizeof Options.selectedCar);
        RaceLengthByte = 1;
    }
    void TearDown() override {
        if (CurrentSetup) Terminate(&CurrentSetup->head);
        for (int i = 0; i < 3 && CurrentSetup; ++i) Turn();
        if (RootProcess) Terminate(RootProcess);
        Turn();
        GraphicsEnabled = graphics_;
        RaceLengthByte = 0;
        ASSERT_EQ(chdir(home_.c_str()), 0);
    }
    static std::string Run(const char* line) {
        LastCommandErrorText[0] = 0;
        DoCommand(0, line, CMD_SOURCE_SCRIPT);
        return LastCommandErrorText;
    }
    // One frame of the main loop's root screen.
    static void Turn() {
        if (!RootProcess) return;
        ProgramTimeMs += 20;
        ScaledFrameTimeMs = 20;
        RootProcess = RootProcess->frame(RootProcess);
    }

    testutil::TempDir temp_;
    std::string home_;
    int32_t graphics_ = 0;
};

TEST_F(SetupCommands, CommandsWaitForTheScreenInOrderAndStartARace) {
    Turn();
    ASSERT_TRUE(EntryScreenIsIdle());
    EXPECT_EQ(Run("/ready"), "Command is for race setup screen");
    EXPECT_EQ(Run("/sp"), "");
    ASSERT_NE(CurrentSetup, nullptr);
    EXPECT_FALSE(EntryScreenIsIdle());
    EXPECT_EQ(Run("/sp"), "Command is for entry screen only");
    // While the track loads the grid commands wait, and so does the car
    // chosen between them: each driver gets the car chosen before it.
    EXPECT_EQ(Run("/join"), "");
    EXPECT_EQ(Run("/ai AI 5"), "");
    EXPECT_EQ(Run(std::string("/car ").append(CarCode(1)).c_str()), "");
    EXPECT_EQ(Run("/ai"), "");
    EXPECT_EQ(Run("/ready"), "");
    EXPECT_EQ(QueuedSetupCommandCount(), 5);
    for (int i = 0; i < 4000 && !CurrentGameView; ++i) Turn();
    ASSERT_NE(CurrentGameView, nullptr) << "the race started";
    EXPECT_EQ(QueuedSetupCommandCount(), 0);
    ASSERT_NE(CurrentRace, nullptr);
    ASSERT_EQ(CurrentRace->playerCount, 3);
    EXPECT_EQ(CurrentRace->players[0].desc.kind, PLAYER_LOCAL);
    EXPECT_STREQ(CurrentRace->players[1].desc.name, "AI 5");
    EXPECT_STREQ(CurrentRace->players[1].carInfo.carName, CarName(0));
    EXPECT_STREQ(CurrentRace->players[2].carInfo.carName, CarName(1));
    EXPECT_EQ(CurrentRace->laps, 1);
    ASSERT_NE(CurrentGameView->ownCar, nullptr);
    const uint32_t before = CurrentRace->stepCounter;
    for (int i = 0; i < 10; ++i) Turn();
    EXPECT_EQ(CurrentRace->stepCounter - before, 20u) << "the setup screen runs the view";
    // Escape brings up the in-race menu; Shift + X ends the race after its
    // countdown, and the setup stays with its players.
    ActiveScreen->key(ActiveScreen, 27);
    Turn();
    ASSERT_NE(CurrentEscMenu, nullptr);
    ShiftDown = 1;
    ActiveScreen->key(ActiveScreen, 'X');
    ShiftDown = 0;
    for (int i = 0; i < 200 && CurrentGameView; ++i) Turn();
    EXPECT_EQ(CurrentGameView, nullptr);
    EXPECT_EQ(CurrentEscMenu, nullptr);
    EXPECT_TRUE(SetupScreenIsIdle());
    EXPECT_EQ(CurrentRace->playerCount, 3);
    EXPECT_EQ(Run("/cancel"), "");
    Turn();
    EXPECT_EQ(CurrentSetup, nullptr);
    EXPECT_EQ(CurrentRace, nullptr);
    Turn();
    EXPECT_TRUE(EntryScreenIsIdle());
}

}  // namespace

namespace {

// Typed before a session is open, the track words set what the next one
// starts with, as the command line's options do: the setup screen that
// "/sp" opens has that track (loaded in place of the one that was) and
// those laps, and the race is run on them.
TEST_F(SetupCommands, TrackAndLapsTypedWithNoSessionSetTheNextOne) {
    Turn();
    ASSERT_EQ(Run("/sp"), "");
    for (int i = 0; i < 2000 && !(SetupScreenIsIdle() && CurrentWorld && !CurrentWorld->IsLoading()); ++i) Turn();
    ASSERT_NE(CurrentWorld, nullptr);
    ASSERT_EQ(CurrentWorld->configuration, 1);
    EXPECT_EQ(Run("/cancel"), "");
    for (int i = 0; i < 5 && !EntryScreenIsIdle(); ++i) Turn();
    ASSERT_TRUE(EntryScreenIsIdle());
    ASSERT_NE(CurrentWorld, nullptr) << "the world stays loaded";

    EXPECT_EQ(Run("/track VE2"), "");
    EXPECT_EQ(Run("/laps 7"), "");
    EXPECT_EQ(Run("/laps 1001"), "Parameter is not valid");
    EXPECT_EQ(Run("/sp"), "");
    ASSERT_NE(CurrentSetup, nullptr);
    EXPECT_EQ(Run("/join"), "");
    EXPECT_EQ(Run("/ready"), "");
    for (int i = 0; i < 4000 && !CurrentGameView; ++i) Turn();
    ASSERT_NE(CurrentGameView, nullptr) << "the race started";
    ASSERT_NE(CurrentWorld, nullptr);
    EXPECT_EQ(CurrentWorld->configuration, 2);
    char code[16];
    FormatSessionTrackCode(code, sizeof code);
    EXPECT_STREQ(code, "VE2");
    EXPECT_EQ(CurrentRace->laps, 7);
}

}  // namespace

namespace {

// "/mp" typed on the entry screen joins as the command line's option does:
// the multiplayer menu opens, with the join screen for that host over it.
TEST_F(SetupCommands, AJoinTypedOnTheEntryScreenOpensTheMultiplayerMenuAndItsJoin) {
    Turn();
    ASSERT_TRUE(EntryScreenIsIdle());
    EXPECT_EQ(Run("/mp 127.0.0.1 63999"), "");
    Turn();
    ASSERT_NE(CurrentMultiplayerScreen, nullptr);
    ASSERT_NE(JoinScreenProcess(), nullptr);
    EXPECT_EQ(CurrentMultiplayerScreen->head.child, JoinScreenProcess());
    EXPECT_STREQ(JoinSettings.hostIp, "127.0.0.1");
    EXPECT_STREQ(JoinSettings.hostPort, "63999");
    EXPECT_EQ(StartMode, START_NORMAL) << "the menu opens once";
    // Before any connect starts: the join and the menu close.
    Terminate(JoinScreenProcess());
    Turn();
    EXPECT_EQ(JoinScreenProcess(), nullptr);
    MultiplayerMenuChoice(&CurrentMultiplayerScreen->head, MP_CHOICE_BACK);
    for (int i = 0; i < 5 && CurrentMultiplayerScreen; ++i) Turn();
    EXPECT_EQ(CurrentMultiplayerScreen, nullptr);
    EXPECT_TRUE(EntryScreenIsIdle());
}

}  // namespace
