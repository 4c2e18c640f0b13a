// The in-race options menu over a race and over a loaded replay: its rows
// by the kind of session, its hot keys, and what it leaves as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frontend_fixture.h"
#include "shell/escmenu.h"
#include "support/testutil.h"

namespace {

using frontfix::FrontEnd;
using testutil::FindButton;
using testutil::FrameText;

class EscMenuTest : public FrontEnd {
protected:
    // A race of two computer drivers started by the autoexec script.
    void StartRace() {
        Options.welcomeU = 0;
        testutil::WriteText("data/script/autoexec.vkr", "/sp\n/laps 1\n/ai\n/ai\n/ready\n");
        StartProgram();
        ASSERT_TRUE(FramesUntil([] { return CurrentGameView != nullptr; }, 2000));
        ui.Frame();
    }
    void Key(int key, bool shift = false) {
        if (shift)
            ShiftKey(key);
        else
            testutil::PressKey(key);
        ui.Frame();
    }
};

TEST_F(EscMenuTest, ALiveRaceOffersItsRowsAndTheLettersActOnlyWithShift) {
    StartRace();
    Key(27);
    ASSERT_NE(CurrentEscMenu, nullptr);
    FrameText text;
    ui.Frame();
    EXPECT_TRUE(text.Has("Escape Menu")) << text.All();
    // No local human: the garage and joining, then the authority's rows.
    for (const char* row : {"Options", "Garage", "Join", "Free view", "Replay", "Start race", "Resume", "end race"})
        EXPECT_NE(FindButton(row), nullptr) << row << "\n" << testutil::AllButtons();
    EXPECT_EQ(FindButton("Spectate"), nullptr);
    EXPECT_EQ(FindButton("Output lap data"), nullptr) << "not in a live race";
    EXPECT_TRUE(text.Has("SHIFT + O")) << text.All();
    // Q and X without Shift leave the menu open; Escape resumes.
    Key('Q');
    Key('X');
    EXPECT_NE(CurrentEscMenu, nullptr);
    EXPECT_NE(CurrentGameView, nullptr);
    Key(27);
    ui.Frame();
    EXPECT_EQ(CurrentEscMenu, nullptr);
    EXPECT_NE(CurrentGameView, nullptr) << "the race goes on";
    // Shift + X ends the race.
    Key(27);
    Key('X', true);
    EXPECT_TRUE(FramesUntil([] { return CurrentGameView == nullptr; }, 200, 20));
}

TEST_F(EscMenuTest, ALoadedReplayOffersATestDriveAndIgnoresShiftQAndShiftR) {
    StartRace();
    Options.sprAutoSave = 2;
    ASSERT_TRUE(FramesUntil([] { return CurrentRace->stepCounter >= 3500; }, 4000, 100));
    EndRace();
    ui.Frame();
    ASSERT_TRUE(Click("back"));
    ASSERT_TRUE(FramesUntil([] { return EntryScreenIsIdle(); }, 20));
    ui.Frame();
    ASSERT_TRUE(Click("Replays"));
    ui.Frame();
    ASSERT_TRUE(Click("play"));
    ASSERT_TRUE(FramesUntil([] { return CurrentGameView != nullptr; }, 200));
    ui.Frame();
    Key(27);
    ASSERT_NE(CurrentEscMenu, nullptr);
    EXPECT_EQ(CurrentEscMenu->kind, ESC_MENU_LOADED_SPR);
    FrameText text;
    ui.Frame();
    EXPECT_TRUE(text.Has("Replay Menu (loaded)")) << text.All();
    EXPECT_NE(FindButton("Test drive"), nullptr) << testutil::AllButtons();
    EXPECT_NE(FindButton("Output lap data"), nullptr);
    EXPECT_EQ(FindButton("Start race"), nullptr);
    EXPECT_EQ(FindButton("Qualify"), nullptr);
    EXPECT_EQ(FindButton("Garage"), nullptr) << "no pits in a replay";
    Key('Q', true);
    Key('R', true);
    EXPECT_NE(CurrentEscMenu, nullptr) << "nothing for them in a loaded replay";
    // "end race" leaves the replay.
    ASSERT_TRUE(Click("end race"));
    EXPECT_TRUE(FramesUntil([] { return CurrentGameView == nullptr; }, 20));
}

TEST(EscMenuLabels, MoreThanSixteenHotKeysReuseTheFirstLabel) {
    EscMenu menu{};
    std::string first;
    for (int i = 0; i < ESC_MENU_LABELS; ++i) {
        const char* label = EscMenuHotKeyLabel(&menu, char('A' + i));
        if (i == 0) first = label;
        EXPECT_EQ(label[std::strlen(label) - 1], char('A' + i));
    }
    EXPECT_EQ(first, "SHIFT + A");
    EXPECT_STREQ(EscMenuHotKeyLabel(&menu, 'Z'), "SHIFT + A");
    EXPECT_EQ(menu.labelCount, ESC_MENU_LABELS);
}

}  // namespace
