// Widget rows and standard buttons: the layouts, the options of a value
// row, scroll bars, text fields and the standard handlers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/language.h"
#include "base/options.h"
#include "shell/helpscreen.h"
#include "shell/rows.h"
#include "shell/uicolours.h"
#include "ui_fixture.h"

using testutil::ButtonText;
using testutil::ClickButton;
using testutil::FindButton;

namespace {

const char* kA = "first";
const char* kB = "second";
const char* kC = "third";
const char* const* kCaptions[3] = {&kA, &kB, &kC};

TEST_F(UiTest, ValueRowOrdersItsOptionsByModeAndClearsTheChosenOneInMode2) {
    static int value = 1;
    value = 1;
    static int mode = 1;
    mode = 1;
    Show([](ScreenProcess* o) {
        TitleBar("Options", 5, 0);
        ValueRow(o, "Level", 0.0f, &value, 3, kCaptions, RecordClick, 7, mode);
    });
    // Mode 1 lists the options right to left: 2, 1, 0.
    const UiButton* left = FindButton("third");
    const UiButton* right = FindButton("first");
    ASSERT_TRUE(left && right) << testutil::AllButtons();
    EXPECT_FLOAT_EQ(left->left, RowLayout[5].valueLeft);
    EXPECT_FLOAT_EQ(right->right, RowLayout[5].valueRight);
    EXPECT_EQ(FindButton("second")->textColour, &InterfaceColours.textSelected);
    EXPECT_EQ(left->textColour, &InterfaceColours.textUnselected);
    // The row's help button opens the help screen of its topic with the
    // label as its title; its back button closes it.
    ASSERT_TRUE(ClickButton("?"));
    ASSERT_NE(CurrentHelpScreen, nullptr);
    EXPECT_EQ(Owner()->child, &CurrentHelpScreen->head);
    EXPECT_STREQ(CurrentHelpScreen->title, "Level");
    ui.Frame();
    ASSERT_TRUE(ClickButton("back"));
    ui.Frame();
    EXPECT_EQ(CurrentHelpScreen, nullptr);
    EXPECT_EQ(Owner()->child, nullptr);
    ui.Frame();
    ASSERT_TRUE(ClickButton("third"));
    EXPECT_EQ(value, 2);
    EXPECT_EQ(Clicks().size(), 1u);  // the change handler of an option not chosen
    ui.Frame();
    mode = 2;
    ui.Frame();
    ASSERT_TRUE(ClickButton("third"));  // the chosen one again: cleared
    EXPECT_EQ(value, -1);
    EXPECT_EQ(Clicks().size(), 1u);
}

TEST_F(UiTest, ChoiceAndSwitchRowsCycleAndToggle) {
    static int index = 2;
    static uint32_t flags = 0x10;
    index = 2;
    flags = 0x10;
    const char* off = "off";
    const char* on = "on";
    static const char* const* switchCaptions[2];
    switchCaptions[0] = &off;
    switchCaptions[1] = &on;
    Show([](ScreenProcess* o) {
        LabelValueRow(o, "Weather", -0.2f, &index, 3, kCaptions, RecordClick, 0);
        ToggleRow(o, "Lights", 0.0f, &flags, 0x3, switchCaptions, nullptr);
    });
    EXPECT_EQ(FindButton("?"), nullptr);  // no help topic, no help button
    ASSERT_TRUE(ClickButton("third"));
    EXPECT_EQ(index, 0);  // from count - 1 back to 0
    EXPECT_EQ(Clicks().size(), 1u);
    ui.Frame();
    ASSERT_TRUE(ClickButton("off"));
    EXPECT_EQ(flags, 0x13u);
    ui.Frame();
    EXPECT_NE(FindButton("on"), nullptr);
}

TEST_F(UiTest, ScrollBarsHaveTheirArrowsAndTrackByHeight) {
    static int first = 0;
    struct Case {
        float height;
        int upArrows, tracks;
        float downTop;  // from the bar's top
    };
    const Case cases[] = {{0.06f, 0, 0, 0.0f}, {0.1f, 1, 0, 0.05f}, {0.3f, 1, 1, 0.26f}};
    for (const Case& c : cases) {
        Show([c](ScreenProcess* o) { ListRow(o, -0.5f, 0.4f, 0.0f, 0.425f, c.height, &first, 3, 9); });
        int up = 0, track = 0;
        const UiButton* down = nullptr;
        for (int i = 0; i < FrameButtonCount(); ++i) {
            const UiButton* b = FrameButton(i);
            up += b->kind == BUTTON_KIND_SCROLL_UP;
            track += b->kind == BUTTON_KIND_SCROLL_TRACK;
            if (b->kind == BUTTON_KIND_SCROLL_DOWN) down = b;
        }
        EXPECT_EQ(up, c.upArrows) << c.height;
        EXPECT_EQ(track, c.tracks) << c.height;
        ASSERT_NE(down, nullptr);
        EXPECT_NEAR(down->top, c.downTop, 1e-6f) << c.height;
        EXPECT_FLOAT_EQ(down->bottom, c.height);
    }
    // The down arrow scrolls, not past the last page.
    first = 5;
    testutil::Click(0.41f, 0.29f);
    EXPECT_EQ(first, 6);
    ui.Frame();
    testutil::Click(0.41f, 0.29f);
    EXPECT_EQ(first, 6);
}

TEST_F(UiTest, RowsUseTheLastTitleBarsLayout) {
    SelectRowLayout(0);
    Show([](ScreenProcess* o) { StepperRow(o, "Laps", "5", 0.0f, 10, RecordClick, 0); });
    EXPECT_FLOAT_EQ(FindButton("Laps")->left, RowLayout[0].labelLeft);
    Show([](ScreenProcess* o) { TitleBar("Race", 9, 0); });
    EXPECT_EQ(static_cast<uint32_t>(Options.screenFlags) >> 31, 1u);
    EXPECT_FLOAT_EQ(MessageAreaTop, -0.85f);
    // The layout stays until the next title bar, in any screen.
    Show([](ScreenProcess* o) { StepperRow(o, "Laps", "5", 0.0f, 10, RecordClick, 0); });
    EXPECT_FLOAT_EQ(FindButton("Laps")->left, RowLayout[9].labelLeft);
    ASSERT_TRUE(ClickButton("5"));
    ui.Frame();
    ASSERT_TRUE(ClickButton("\x9B"));
    ASSERT_EQ(Clicks().size(), 2u);
    EXPECT_EQ(Clicks()[0].b, 12);
    EXPECT_EQ(Clicks()[1].b, 11);
    // Without a handler the stepper is greyed and takes no clicks.
    Show([](ScreenProcess* o) { StepperRow(o, "Laps", "5", 0.0f, 10, nullptr, 0); });
    EXPECT_EQ(FindButton("5")->textColour, &InterfaceColours.textUnavailable);
    EXPECT_EQ(FindButton("5")->owner, nullptr);
}

TEST_F(UiTest, ATextFieldTakesTheTextOnlyWhenConfirmed) {
    static char name[16] = "Anna";
    std::strcpy(name, "Anna");
    Show([](ScreenProcess* o) { TextFieldRow(o, "Name", 0.0f, name, sizeof name, 0, BUTTON_KIND_TEXT_FIELD, RecordClick); });
    ASSERT_TRUE(ClickButton("Anna"));
    ui.Frame();
    testutil::TypeChars("belle\x1b");  // typed, then cancelled
    ui.Frame();
    EXPECT_STREQ(name, "Anna");
    EXPECT_TRUE(Clicks().empty());
    ASSERT_TRUE(ClickButton("Anna"));
    ui.Frame();
    testutil::TypeChars("bella\r");
    EXPECT_STREQ(name, "Annabella");
    // The handler runs once the text is in the buffer.
    ASSERT_EQ(Clicks().size(), 1u);
    ui.Frame();
    EXPECT_NE(FindButton("Annabella"), nullptr);
}

TEST_F(UiTest, ValueRowArrowsStepByTheFormatAndStopAtTheLimits) {
    static float grip = 1.0f;
    grip = 1.0f;
    SelectRowLayout(5);
    Show([](ScreenProcess* o) { FineValueRow(o, "%.2f g", 0.0f, &grip, 0.5f, 1.5f, RecordClick); });
    // fine down, coarse down, coarse up, fine up, in that order left to right
    std::vector<const UiButton*> arrows;
    for (int i = 0; i < FrameButtonCount(); ++i)
        if (FrameButton(i)->kind == BUTTON_KIND_FLOAT_UP || FrameButton(i)->kind == BUTTON_KIND_FLOAT_DOWN)
            arrows.push_back(FrameButton(i));
    ASSERT_EQ(arrows.size(), 4u);
    struct Step {
        int arrow;
        float expected;
    };
    // A coarse step lands on the coarse grid (1.01 up to 1.1).
    const Step steps[] = {{3, 1.01f}, {2, 1.10f}, {0, 1.09f}, {1, 1.00f}, {2, 1.10f}, {2, 1.20f},
                          {2, 1.30f}, {2, 1.40f}, {2, 1.50f}, {2, 1.50f}};
    for (const Step& st : steps) {
        testutil::Click(arrows[st.arrow]);
        EXPECT_NEAR(grip, st.expected, 1e-5f) << st.arrow;
        ui.Frame();
    }
    EXPECT_EQ(Clicks().size(), 10u);
    // The label shows the value with the format; the field the same digits.
    EXPECT_NE(FindButton("1.50 g"), nullptr);
    EXPECT_NE(FindButton("1.50"), nullptr);
}

TEST_F(UiTest, ColourRowsAddTheirSideButtonsForFlaggedEntries) {
    static const uint8_t flags[2] = {0, 1};
    static const ColourRowEntries entries = {2, kCaptions, flags};
    SelectRowLayout(6);
    Show([](ScreenProcess* o) {
        float y = 0.0f;
        ColourRow(o, &entries, -0.5f, 0.5f, &y, 9, RecordClick);
        EXPECT_FLOAT_EQ(y, 2 * RowLayout[6].rowHeight);
    });
    // first, X; second, X, REV, Y (values 4 i + 4 .. 7)
    ASSERT_EQ(FrameButtonCount(), 6);
    const int values[6] = {4, 6, 8, 10, 9, 11};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(FrameButton(i)->value, values[i]) << i;
    EXPECT_EQ(FrameButton(4)->textColour, &InterfaceColours.textSelected);
    EXPECT_FLOAT_EQ(FrameButton(2)->right, 0.5f - 0.1f - 0.03f);
}

}  // namespace
