// The options screen's frame: the tab column, its arrows with their wrap
// and the tabs left out during replays, "OK", and the files written when
// the screen closes.
#include <gtest/gtest.h>

#include <string>

#include "race/gameview.h"
#include "screens/optview.h"
#include "shell/dialogs.h"
#include "shell/entryscreen.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "options_fixture.h"
#include "support/testutil.h"

using testutil::FindButton;

namespace {

class OptionsFrame : public OptionsTest {
protected:
    void TearDown() override {
        GameMode = 0;
        OptionsTest::TearDown();
    }
    int TabButtons() {
        int n = 0;
        for (int i = 0; i < FrameButtonCount(); ++i)
            n += FrameButton(i)->kind == BUTTON_KIND_LARGE && FrameButton(i)->left == -0.95f &&
                 FrameButton(i)->right == -0.7f;
        return n;
    }
};

TEST_F(OptionsFrame, TabButtonsOpenTheirTabAndTheArrowsWrapAround) {
    Open(OPTIONS_TAB_AUDIO);
    EXPECT_NE(FindButton("Options - Audio", BUTTON_KIND_TITLE), nullptr) << testutil::AllButtons();
    EXPECT_EQ(OptionsOpenTab, OPTIONS_TAB_AUDIO);
    EXPECT_EQ(TabButtons(), 9);
    EXPECT_EQ(FindButton("Audio")->textColour, &InterfaceColours.textSelected);
    EXPECT_EQ(FindButton("Misc")->textColour, &InterfaceColours.bigText);
    // Clicking the tab that is shown keeps the same tab screen.
    ScreenProcess* audio = Tab();
    ASSERT_TRUE(Click("Audio"));
    ui.Frame();
    EXPECT_EQ(Tab(), audio);
    // "previous" from Audio wraps to Misc; "next" from Misc back to Audio.
    struct Step {
        const char* arrow;
        int tab;
    } steps[] = {{"\xB9", OPTIONS_TAB_MISC}, {"\xBA", OPTIONS_TAB_AUDIO}, {"\xBA", OPTIONS_TAB_SCREEN}};
    for (const Step& s : steps) {
        ASSERT_TRUE(Click(s.arrow));
        ui.Frame();
        EXPECT_EQ(OptionsOpenTab, s.tab) << s.arrow;
        EXPECT_EQ(Options.options, s.tab);
    }
    EXPECT_NE(FindButton("Options - Screen", BUTTON_KIND_TITLE), nullptr);
}

TEST_F(OptionsFrame, EveryTabOpensWithItsTitleAndClosesWithTheScreen) {
    const char* titles[OPTIONS_TABS] = {"Options - Audio",   "Options - Screen", "Options - Graphics",
                                        "Options - View",    "Options - Display", "Options - Driver",
                                        "Options - Controls", "Options - Game",   "Options - Misc"};
    for (int tab = 1; tab <= OPTIONS_TABS; ++tab) {
        Open(tab);
        EXPECT_NE(FindButton(titles[tab - 1], BUTTON_KIND_TITLE), nullptr) << tab << "\n" << testutil::AllButtons();
        EXPECT_EQ(OptionsOpenTab, tab);
        ASSERT_TRUE(Click("OK", 1));
        ui.Frame();
        EXPECT_EQ(root.head.child, nullptr) << tab;
        EXPECT_EQ(OptionsOpenTab, 0);
    }
}

TEST_F(OptionsFrame, DuringAReplayTheDriverAndControlsTabsAreLeftOut) {
    GameMode = GAME_REPLAY;
    Open(OPTIONS_TAB_CONTROLS);  // remembered: opens as Audio
    EXPECT_EQ(OptionsOpenTab, OPTIONS_TAB_AUDIO);
    EXPECT_EQ(Options.options, OPTIONS_TAB_AUDIO);
    EXPECT_EQ(TabButtons(), 7);
    EXPECT_EQ(FindButton("Driver"), nullptr);
    // The Game button moved up two places, under Display.
    EXPECT_FLOAT_EQ(FindButton("Game")->top, -0.75f + 0.125f * 5);
    ASSERT_TRUE(Click("Display"));
    ui.Frame();
    ASSERT_TRUE(Click("\xBA"));  // next from Display skips to Game
    ui.Frame();
    EXPECT_EQ(OptionsOpenTab, OPTIONS_TAB_GAME);
    ASSERT_TRUE(Click("\xB9"));  // and back
    ui.Frame();
    EXPECT_EQ(OptionsOpenTab, OPTIONS_TAB_DISPLAY);
}

TEST_F(OptionsFrame, NothingOfTheFrameIsDrawnWhileATabHasADialogOpen) {
    Open(OPTIONS_TAB_AUDIO);
    ShowMessage(Tab(), "Hello");
    ui.Frame();
    EXPECT_EQ(FindButton("Audio"), nullptr);
    EXPECT_EQ(FindButton("\xBA"), nullptr);
    EXPECT_EQ(FindButton("OK", BUTTON_KIND_CORNER), nullptr);
    EXPECT_NE(FindButton("OK"), nullptr);  // the dialog's own
    // While a mirror is adjusted only the tab column goes.
    testutil::PressKey(VK_RETURN);
    ui.Frame();
    MirrorAdjustSelection = 1;
    ui.Frame();
    EXPECT_EQ(FindButton("Audio"), nullptr);
    EXPECT_NE(FindButton("\xBA"), nullptr);
    EXPECT_NE(FindButton("OK", BUTTON_KIND_CORNER), nullptr);
    MirrorAdjustSelection = MIRROR_ADJUST_NONE;
}

TEST_F(OptionsFrame, ClosingWritesTheOptionsFileWithTheTabToReopenAt) {
    Open(OPTIONS_TAB_AUDIO);
    ASSERT_TRUE(Click("Game"));
    ui.Frame();
    EXPECT_EQ(InputModeDepth(), 1);
    EXPECT_EQ(DialogLayer, 1);
    ASSERT_TRUE(Click("OK"));
    ui.Frame();
    EXPECT_EQ(root.head.child, nullptr);
    EXPECT_EQ(OptionsOpenTab, 0);
    EXPECT_EQ(InputModeDepth(), 0);
    EXPECT_EQ(DialogLayer, 0);
    EXPECT_EQ(ActiveScreen, &root.head);
    Restart();
    EXPECT_EQ(Options.options, OPTIONS_TAB_GAME);
    // Escape on the tab closes the screen as well.
    Open(OPTIONS_TAB_GAME);
    ASSERT_NE(Tab(), nullptr);
    testutil::PressKey(VK_ESCAPE);
    ui.Frame(2);
    EXPECT_EQ(root.head.child, nullptr);
    EXPECT_EQ(OptionsOpenTab, 0);
}

TEST_F(OptionsFrame, TheEntryScreenOpensTheOptionsOnShiftO) {
    ScreenProcess* entry = CreateEntryScreen(nullptr);
    RootProcess = entry;
    ui.Frame();
    plat::PostWindowEvent(plat::WM_KEYDOWN_MSG, VK_SHIFT);
    testutil::PressKey('O');
    plat::PostWindowEvent(plat::WM_KEYUP_MSG, VK_SHIFT);
    ui.Frame(2);
    EXPECT_NE(OptionsScreenOpen(), nullptr);
    EXPECT_EQ(entry->child, OptionsScreenOpen());
    ASSERT_TRUE(Click("OK"));
    ui.Frame();
    EXPECT_EQ(OptionsScreenOpen(), nullptr);
    // The entry screen ends without the credits.
    Terminate(entry);
    HostRestartState = -1;
    EXPECT_EQ(entry->frame(entry), nullptr);
    HostRestartState = 0;
    RootProcess = &root.head;
    SetActiveScreen(&root.head);
}

}  // namespace
