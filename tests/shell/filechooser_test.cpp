// The file chooser: its rows and scroll bar, the selected entry, the sort
// buttons, the name length limit and opening over a screen that has one.
#include <gtest/gtest.h>

#include <string>

#include "base/services.h"
#include "shell/filechooser.h"
#include "shell/messages.h"
#include "shell/uicolours.h"
#include "support/testutil.h"
#include "ui_fixture.h"

using testutil::ClickButton;
using testutil::FindButton;

namespace {

std::string g_chosen;
int g_row = -1;
void Chosen(ScreenProcess*, const char* name, int row) {
    g_chosen = name;
    g_row = row;
}

class Chooser : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        g_chosen.clear();
        g_row = -1;
        pattern = dir.path() + "/*.jpg";
    }
    void Files(int n, const char* stem = "skin") {
        for (int i = 0; i < n; ++i) testutil::WriteText(dir.file(stem + std::to_string(10 + i) + ".jpg"), "x");
    }
    ScreenProcess* Open(const char* select = nullptr, int maxName = 16) {
        ScreenProcess* c = OpenFileChooser(Owner(), Chosen, pattern.c_str(), "Skins", maxName, select, 0, nullptr);
        ui.Frame();
        return c;
    }
    testutil::TempDir dir;
    std::string pattern;
};

TEST_F(Chooser, ThirtySixRowsFitWithoutAScrollBarAndMoreGetOne) {
    Files(36);
    Open("skin12");
    const UiButton* row = FindButton("skin10");
    ASSERT_NE(row, nullptr) << testutil::AllButtons();
    EXPECT_FLOAT_EQ(row->left, 0.2f);
    EXPECT_FLOAT_EQ(row->top, -0.875f);
    EXPECT_EQ(FindButton("skin45")->top, -0.875f + 35 * 0.05f);
    bool bar = false;
    for (int i = 0; i < FrameButtonCount(); ++i) {
        const UiButton* b = FrameButton(i);
        bar |= b->kind == BUTTON_KIND_LIST_AREA;
        if (b->owner == nullptr && b->top == row->top && b->left == 0.75f) {
            EXPECT_FLOAT_EQ(b->right, 0.95f);
        }
    }
    EXPECT_FALSE(bar);
    // The named entry is selected from the first frame, without scrolling.
    EXPECT_EQ(FindButton("skin12")->textColour, &InterfaceColours.textSelected);
    EXPECT_EQ(row->textColour, &InterfaceColours.textUnselected);
    ASSERT_TRUE(ClickButton("skin44"));
    EXPECT_EQ(g_chosen, "skin44");
    EXPECT_EQ(g_row, 34);
    ui.Frame();
    EXPECT_EQ(Owner()->child, nullptr);

    Files(1, "zz");
    Open();
    bar = false;
    for (int i = 0; i < FrameButtonCount(); ++i) bar |= FrameButton(i)->kind == BUTTON_KIND_LIST_AREA;
    EXPECT_TRUE(bar);
    EXPECT_EQ(FindButton("zz10"), nullptr);  // the 37th row is below the page
}

TEST_F(Chooser, ANameAsLongAsTheLimitIsRefusedAndTheChooserStays) {
    testutil::WriteText(dir.file("abcdefgh.jpg"), "x");
    testutil::WriteText(dir.file("abcdefg.jpg"), "x");
    Open(nullptr, 8);
    ASSERT_TRUE(ClickButton("abcdefgh"));
    EXPECT_EQ(g_row, -1);
    EXPECT_STREQ(LastShownMessage(), "Name is too long");
    ui.Frame();
    EXPECT_NE(Owner()->child, nullptr);
    ASSERT_TRUE(ClickButton("abcdefg"));
    EXPECT_EQ(g_chosen, "abcdefg");
}

TEST_F(Chooser, OpeningOverAnOpenChooserGivesTheOneThatIsUp) {
    Files(2);
    ScreenProcess* first = Open();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(OpenFileChooser(Owner(), Chosen, pattern.c_str(), "Other", 16, nullptr, 1, nullptr), first);
    // The sort buttons and the back button.
    ASSERT_TRUE(ClickButton("date"));
    EXPECT_EQ(reinterpret_cast<FileChooser*>(first)->sortByDate, 1);
    ui.Frame();
    EXPECT_EQ(FindButton("date")->textColour, &InterfaceColours.textSelected);
    ASSERT_TRUE(ClickButton("back"));
    ui.Frame();
    EXPECT_EQ(Owner()->child, nullptr);
    EXPECT_TRUE(g_chosen.empty());
}

}  // namespace
