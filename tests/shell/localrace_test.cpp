// A single-player session set up by commands alone: "/sp" on the entry
// screen, the world loaded over the following frames, "/join" and "/ai"
// in the selected car, "/ready" into the game view, Escape out of the race
// and "/cancel" out of the session.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/carcatalogue.h"
#include "car/tyre_curve.h"
#include "car/vehicleclass.h"
#include "race/gameview.h"
#include "race/session.h"
#include "shell/commands.h"
#include "shell/entryscreen.h"
#include "shell/handover.h"
#include "shell/localrace.h"
#include "shell/mainloop.h"
#include "shell/namefiles.h"
#include "shell/process.h"
#include "shell/services.h"
#include "support/datalinks.h"
#include "support/testutil.h"
#include "world/world.h"

namespace {

class LocalRaceTest : public ::testing::Test {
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
        RootProcess = CreateEntryScreen();
        EntryScreenHeadlessFrames = 0;
        SafeCopy(Options.selectedCar, CarName(0), sizeof Options.selectedCar);
        RaceLengthByte = 1;
    }
    void TearDown() override {
        LocalRaceClose();
        for (int i = 0; i < 3 && LocalRaceScreen(); ++i) Turn();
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
        ProgramTimeMs += 20;
        ScaledFrameTimeMs = 20;
        RootProcess = RootProcess->frame(RootProcess);
    }

    testutil::TempDir temp_;
    std::string home_;
    int32_t graphics_ = 0;
};

TEST_F(LocalRaceTest, CommandsSetUpARaceAndLeaveIt) {
    Turn();
    ASSERT_TRUE(EntryScreenIsIdle());
    EXPECT_EQ(Run("/ready"), "Command is for race setup screen");
    EXPECT_EQ(Run("/sp"), "");
    ASSERT_NE(LocalRaceScreen(), nullptr);
    EXPECT_FALSE(EntryScreenIsIdle());
    EXPECT_EQ(Run("/sp"), "Command is for entry screen only");
    for (int i = 0; i < 2000 && !SetupScreenIsIdle(); ++i) Turn();
    ASSERT_TRUE(SetupScreenIsIdle()) << "the track loaded";
    ASSERT_NE(CurrentRace, nullptr);
    EXPECT_EQ(CurrentRace->laps, 1);
    EXPECT_EQ(Run("/join"), "");
    EXPECT_EQ(Run("/ai AI 5"), "");
    EXPECT_EQ(Run("/ai"), "");
    ASSERT_EQ(CurrentRace->playerCount, 3);
    EXPECT_EQ(CurrentRace->players[0].desc.kind, PLAYER_LOCAL);
    EXPECT_STREQ(CurrentRace->players[1].desc.name, "AI 5");
    EXPECT_STREQ(CurrentRace->players[2].desc.name, "AI 1") << "the first name no player has";
    EXPECT_EQ(Run("/join"), "Driver already in race");
    EXPECT_EQ(Run("/ready"), "");
    ASSERT_NE(CurrentGameView, nullptr);
    ASSERT_NE(CurrentGameView->ownCar, nullptr);
    const uint32_t before = CurrentRace->stepCounter;
    for (int i = 0; i < 10; ++i) Turn();
    EXPECT_EQ(CurrentRace->stepCounter - before, 20u) << "the session's screen runs the view";
    // Escape leaves the race; the session stays with its players.
    ActiveScreen->key(ActiveScreen, 27);
    Turn();
    EXPECT_EQ(CurrentGameView, nullptr);
    EXPECT_TRUE(SetupScreenIsIdle());
    EXPECT_EQ(CurrentRace->playerCount, 3);
    EXPECT_EQ(Run("/cancel"), "");
    Turn();
    EXPECT_EQ(LocalRaceScreen(), nullptr);
    EXPECT_EQ(CurrentRace, nullptr);
    EXPECT_EQ(CurrentWorld, nullptr);
    Turn();
    EXPECT_TRUE(EntryScreenIsIdle());
}

}  // namespace
