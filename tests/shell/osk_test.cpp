// The on-screen keyboard: latched modifiers and the key presses it puts
// into the program's own window queue, AltGr, layouts and dead keys.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/window_events.h"
#include "shell/osk.h"
#include "shell/textdialog.h"
#include "shell/textentry.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "ui_fixture.h"

using testutil::FindButton;

namespace {

class Keyboard : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        OskShown = 1;
        ui.Frame();
    }
    void TearDown() override {
        SetKeyboardLayoutId(LAYOUT_US);
        UiTest::TearDown();
    }
    // Clicks a key, handling the window queue one message at a time and
    // keeping the keyboard messages that reach it.
    std::vector<std::pair<int, int>> ClickKey(const UiButton* key) {
        std::vector<std::pair<int, int>> keys;
        if (!key) return keys;
        testutil::PostClick((key->left + key->right) * 0.5f, (key->top + key->bottom) * 0.5f);
        plat::WindowEvent e;
        while (plat::PeekWindowEvent(&e)) {
            if (e.message == plat::WM_KEYDOWN_MSG || e.message == plat::WM_KEYUP_MSG)
                keys.push_back({e.message == plat::WM_KEYDOWN_MSG ? 1 : 0, static_cast<int>(e.wParam)});
            MainWndProc(e.message, e.wParam, e.lParam);
        }
        return keys;
    }
};

TEST_F(Keyboard, ALatchedShiftGoesDownAndUpAroundTheKeyAndThenLetsGo) {
    ASSERT_NE(FindButton("shift"), nullptr) << testutil::AllButtons();
    EXPECT_TRUE(ClickKey(FindButton("shift")).empty());  // a latch sends nothing
    EXPECT_EQ(ShiftLatch, 1);
    ui.Frame();
    // The letter keys show their shifted characters now.
    const UiButton* a = FindButton("A", BUTTON_KIND_PRESS_BUTTON);
    ASSERT_NE(a, nullptr);
    const std::vector<std::pair<int, int>> expected = {{1, VK_SHIFT}, {1, 'A'}, {0, VK_SHIFT}, {0, 'A'}};
    EXPECT_EQ(ClickKey(a), expected);
    EXPECT_EQ(ShiftLatch, 0);
    EXPECT_EQ(OskHeldKey, 0);
    // The screen took the key as a key press with Shift held.
    ASSERT_FALSE(screen.keys.empty());
    EXPECT_EQ(screen.keys.back(), 'A');
    EXPECT_EQ(ShiftDown, 0);
}

TEST_F(Keyboard, AltGrLatchesCtrlAndAltAndASecondClickLetsBothGo) {
    SetKeyboardLayoutId(LAYOUT_UK);
    ui.Frame();
    const UiButton* altGr = FindButton("alt gr");
    ASSERT_NE(altGr, nullptr);
    ClickKey(altGr);
    EXPECT_TRUE(CtrlLatch && AltLatch);
    ui.Frame();
    EXPECT_EQ(FindButton("alt gr")->textColour, &InterfaceColours.bigText);
    ClickKey(FindButton("alt gr"));
    EXPECT_FALSE(CtrlLatch || AltLatch);
    // A named key sends itself with the latched modifiers around it.
    ui.Frame();
    ClickKey(FindButton("ctrl"));
    ui.Frame();
    const std::vector<std::pair<int, int>> expected = {{1, VK_CONTROL}, {1, VK_F1 + 1}, {0, VK_CONTROL}, {0, VK_F1 + 1}};
    EXPECT_EQ(ClickKey(FindButton("f2")), expected);
    EXPECT_EQ(CtrlLatch, 0);
}

TEST_F(Keyboard, AGermanLayoutHasTheKeyBesideShiftAndYAndZExchanged) {
    const float usZ = FindButton("z", BUTTON_KIND_PRESS_BUTTON)->top;
    EXPECT_EQ(FindButton("<", BUTTON_KIND_PRESS_BUTTON), nullptr);
    // A change of layout rebuilds the keys at the next frame that shows them.
    SetKeyboardLayoutId(LAYOUT_GERMAN);
    ui.Frame();
    const UiButton* iso = FindButton("<", BUTTON_KIND_PRESS_BUTTON);
    ASSERT_NE(iso, nullptr);
    EXPECT_EQ(iso->value, 0xE2);
    EXPECT_FLOAT_EQ(FindButton("y", BUTTON_KIND_PRESS_BUTTON)->top, usZ);
    EXPECT_LT(FindButton("z", BUTTON_KIND_PRESS_BUTTON)->top, usZ);
    EXPECT_NE(FindButton("\xDF", BUTTON_KIND_PRESS_BUTTON), nullptr);  // sharp s
}

TEST_F(Keyboard, ADeadKeyIsRedAndCombinesWithTheNextKeyAsTheKeyboardWould) {
    SetKeyboardLayoutId(LAYOUT_FRENCH);
    static std::string typed;
    typed.clear();
    AskText(Owner(), [](ScreenProcess*, const char* text, int) { typed = text; }, "Name", 32, 0, nullptr, 0,
            TEXT_DIALOG_PLAIN, nullptr);
    ui.Frame();
    const UiButton* circumflex = FindButton("^", BUTTON_KIND_PRESS_BUTTON);
    ASSERT_NE(circumflex, nullptr) << testutil::AllButtons();
    EXPECT_EQ(circumflex->value3 & 1, 1);  // drawn red
    // The screen takes characters: the window makes them from the keys.
    auto click = [](const char* caption) { testutil::Click(FindButton(caption, BUTTON_KIND_PRESS_BUTTON)); };
    click("^");
    click("e");
    click("t");
    EXPECT_STREQ(TextEntry::text, "\xEAt");
    // A dead key before a key it does not combine with gives both (the
    // caret written as its code).
    click("^");
    click("t");
    EXPECT_STREQ(TextEntry::text, "\xEAt^^t");
    // Space reaches a screen that takes characters as a typed character.
    click(" ");
    EXPECT_STREQ(TextEntry::text, "\xEAt^^t ");
    testutil::TypeChars("\r");
    EXPECT_EQ(typed, "\xEAt^^t");  // confirming trims the blank at the end
}

}  // namespace
