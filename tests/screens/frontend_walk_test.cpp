// The road a new user takes, headless and driven only by clicks on the
// screens' own buttons and by keys: from a fresh data folder the first-run
// wizard (once), the entry screen, single player on VE1, a car from the
// garage, three computer drivers, GO, one lap at a raised game speed to the
// results, and back to the setup screen; the same race started by an
// autoexec script with no click.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/text.h"
#include "car/carcatalogue.h"
#include "frontend_fixture.h"
#include "screens/trackselect.h"
#include "shell/messages.h"
#include "support/testutil.h"

namespace {

std::string LastMessages(int n) {
    std::string all;
    for (int i = ShownMessageCount() - n; i < ShownMessageCount(); ++i)
        if (i >= 0) all += std::string(ShownMessage(i)) + "\n";
    return all;
}

using frontfix::FrontEnd;
using testutil::FindButton;
using testutil::FrameText;

constexpr int KEY_F3 = 114;

// The button with an owner under the point, the top-most.
const UiButton* ButtonAt(float x, float y) {
    for (int i = FrameButtonCount() - 1; i >= 0; --i) {
        const UiButton* b = FrameButton(i);
        if (b->owner && x >= b->left && x <= b->right && y >= b->top && y <= b->bottom) return b;
    }
    return nullptr;
}

// The race's results once every driver is in.
int ConfirmedResults() {
    const RaceSession* race = CurrentRace;
    if (!race) return 0;
    int n = 0;
    for (int i = 0; i < race->resultCount; ++i)
        if (race->results[i].flags & RESULT_CONFIRMED) ++n;
    return n;
}

TEST_F(FrontEnd, ANewUserGoesThroughTheWizardOnceAndRacesThreeComputerDriversForALap) {
    ASSERT_TRUE(Options.welcomeU) << "a fresh folder";
    StartProgram();
    // The intro loads the selected track, then the wizard's first page.
    ASSERT_TRUE(FramesUntil([] { return CurrentWizard != nullptr; }));
    ASSERT_NE(CurrentWorld, nullptr);
    EXPECT_FALSE(CurrentWorld->IsLoading());
    FrameText text;
    ui.Frame();
    ASSERT_TRUE(Click("next")) << testutil::AllButtons();
    // The agreement: the help text's topic, no buttons of its own.
    text.Clear();
    ui.Frame();
    EXPECT_TRUE(text.Has("Agreement")) << text.All();
    EXPECT_TRUE(text.Has("without any warranty")) << text.All();
    EXPECT_TRUE(FindButton("exit") && FindButton("agree"));
    ASSERT_TRUE(Click("agree"));
    ui.Frame();
    ASSERT_TRUE(Click("next"));  // the garage
    ui.Frame();
    ASSERT_TRUE(Click("next"));  // the controls
    text.Clear();
    ui.Frame();
    EXPECT_TRUE(text.Has("5 Tips")) << text.All();
    EXPECT_TRUE(text.Has("force feedback steering wheel")) << text.All();
    ASSERT_TRUE(Click("GO"));
    // The entry screen, and the options saved with the wizard done.
    ASSERT_TRUE(FramesUntil([] { return CurrentEntryScreen != nullptr && !CurrentWizard; }, 10));
    EXPECT_FALSE(Options.welcomeU);
    EXPECT_TRUE(std::filesystem::exists("cfg.txt"));
    ui.Frame();
    for (const char* row : {"Training", "Multiplayer", "Single Player", "Hot Lapping", "Replays", "Options", "exit"})
        EXPECT_NE(FindButton(row), nullptr) << row << "\n" << testutil::AllButtons();

    // Single player: the track is loaded, so the setup screen opens.
    ASSERT_TRUE(Click("Single Player"));
    ASSERT_NE(CurrentSetup, nullptr);
    ASSERT_TRUE(FramesUntil([] { return CurrentRace && CurrentRace->playerCount == 1; }, 200));
    EXPECT_EQ(CurrentRace->players[0].desc.kind, PLAYER_LOCAL) << "the user joins the new grid";
    // VE1: the track selection through the session, Grand Prix chosen, once
    // the world's meshes are built (the button tells the progress till then).
    ASSERT_TRUE(FramesUntil([] { return CurrentWorld && CurrentWorld->loadState == 0; }, 2000));
    ui.Frame();
    ASSERT_TRUE(Click("Track")) << testutil::AllButtons();
    ASSERT_NE(CurrentTrackSelect, nullptr);
    ui.Frame();
    ASSERT_TRUE(Click("Grand Prix")) << testutil::AllButtons();
    ui.Frame();
    ASSERT_TRUE(Click("OK"));
    ASSERT_TRUE(FramesUntil([] { return !CurrentTrackSelect; }, 200));
    char code[16];
    FormatSessionTrackCode(code, sizeof code);
    EXPECT_STREQ(code, "VE1");
    // The user watches: the driver leaves the grid. A car in the garage.
    ui.Frame();
    ASSERT_TRUE(Click("spectate"));
    ASSERT_TRUE(FramesUntil([] { return CurrentRace->playerCount == 0; }, 50));
    ui.Frame();
    ASSERT_TRUE(Click("Garage"));
    ASSERT_TRUE(FramesUntil([] { return CurrentSetup->head.child != nullptr; }, 50)) << "the garage opened";
    ui.Frame();
    ASSERT_TRUE(Click("Car"));
    ui.Frame();
    const char* car = CarName(CarCatalogue.order[4]);
    ASSERT_TRUE(Click(car)) << testutil::AllButtons();
    EXPECT_STREQ(Options.selectedCar, car);
    ui.Frame();
    ASSERT_TRUE(Click("spectate"));  // out of the garage, still watching
    ui.Frame();
    // Three computer drivers, each clicked in once the last has joined.
    for (int n = 1; n <= 3; ++n) {
        ui.Frame();
        ASSERT_TRUE(Click("add AI driver")) << n;
        ASSERT_TRUE(FramesUntil([n] { return CurrentRace->playerCount == n && !SetupScreenBusy(); }, 100)) << n;
    }
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(CurrentRace->players[i].carInfo.carName, car);
    // A race of one lap: the race length's left arrow.
    for (int tries = 0; CurrentRace->laps > 1 && tries < 10; ++tries) {
        ui.Frame();
        const UiButton* less = ButtonAt(0.35f, 0.875f);
        ASSERT_NE(less, nullptr) << testutil::AllButtons();
        testutil::Click(less);
        FramesUntil([] { return false; }, 3);
    }
    EXPECT_EQ(CurrentRace->laps, 1);
    ui.Frame();
    ASSERT_TRUE(Click("GO"));
    ASSERT_TRUE(FramesUntil([] { return CurrentGameView != nullptr; }, 50));
    EXPECT_EQ(CurrentRace->laps, 1);
    EXPECT_EQ(CurrentRace->carsReady, 1) << "every car was made";
    // Shift + F3 doubles the game speed: eight times as fast.
    for (int i = 0; i < 3; ++i) {
        ShiftKey(KEY_F3);
        ui.Frame();
    }
    ASSERT_TRUE(FramesUntil([] { return SimSpeedFactor == 8.0f; }, 20));
    text.Clear();
    ASSERT_TRUE(FramesUntil([] { return ConfirmedResults() == 3; }, 4000, 100)) << "the three drivers finished";
    // The results: the winner is told on screen, the race keeps the table.
    ui.Frame();
    const std::string winner = CurrentRace->results[0].name;
    EXPECT_TRUE(text.Has(winner + " won the race")) << text.All();
    EXPECT_FALSE(text.Has("car error"));
    EXPECT_LE(CurrentRace->results[0].totalTime, CurrentRace->results[1].totalTime);
    EXPECT_LE(CurrentRace->results[1].totalTime, CurrentRace->results[2].totalTime);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(CurrentRace->results[i].laps, 1);
    // Back to the setup screen, which shows the grid again.
    EndRace();
    ui.Frame();
    EXPECT_NE(FindButton("GO"), nullptr) << testutil::AllButtons();
    EXPECT_EQ(CurrentRace->playerCount, 3);
    // Leaving the setup saves its grid, which the next setup loads.
    ASSERT_TRUE(Click("back"));
    ASSERT_TRUE(FramesUntil([] { return CurrentSetup == nullptr; }, 10));
    EXPECT_TRUE(std::filesystem::exists("data/grids/cfg.vov"));
    ui.Frame();
    ASSERT_TRUE(Click("Single Player"));
    ASSERT_NE(CurrentSetup, nullptr);
    EXPECT_EQ(CurrentRace->playerCount, 3) << "the grid of the last race";
    ASSERT_EQ(CurrentWizard, nullptr);
    // It races again as it is.
    ASSERT_TRUE(FramesUntil([] { return !SetupScreenBusy(); }, 100));
    ui.Frame();
    ASSERT_TRUE(Click("GO"));
    EXPECT_TRUE(FramesUntil([] { return CurrentGameView != nullptr; }, 50)) << LastMessages(4);
}

TEST_F(FrontEnd, AnAutoexecScriptStartsTheSameRaceWithoutAClick) {
    Options.welcomeU = 0;
    testutil::WriteText("data/script/autoexec.vkr",
                        "/sp\n/track VE1\n/laps 1\n/car " + std::string(CarCode(CarCatalogue.order[4])) +
                            "\n/ai\n/ai\n/ai\n/ready\n");
    StartProgram();
    ASSERT_TRUE(FramesUntil([] { return CurrentGameView != nullptr; }, 2000)) << "the race started by itself";
    ASSERT_EQ(CurrentRace->playerCount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(CurrentRace->players[i].desc.kind, PLAYER_LOCAL_AI);
        EXPECT_STREQ(CurrentRace->players[i].carInfo.carName, CarName(CarCatalogue.order[4]));
    }
    EXPECT_EQ(CurrentRace->laps, 1);
    char code[16];
    FormatSessionTrackCode(code, sizeof code);
    EXPECT_STREQ(code, "VE1");
    EXPECT_EQ(QueuedSetupCommandCount(), 0);
}

}  // namespace
