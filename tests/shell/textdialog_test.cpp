// The text dialog with its file list: saving over a file asks first, rows
// fill the line, loading refuses missing files, rename and delete, paging,
// function-key texts, the colour picker, and typed names kept inside their
// folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/files.h"
#include "shell/namefiles.h"
#include "shell/textdialog.h"
#include "shell/textentry.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "support/testutil.h"
#include "ui_fixture.h"

using testutil::ClickButton;
using testutil::FindButton;
using testutil::FrameText;
using testutil::TypeChars;

namespace {

std::string g_confirmed;
int g_value = -1;
int g_calls = 0;
void Confirmed(ScreenProcess*, const char* text, int value) {
    g_confirmed = text;
    g_value = value;
    ++g_calls;
}

class TextDialogTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        g_confirmed.clear();
        g_value = -1;
        g_calls = 0;
        format = dir.path() + "/%s.set";
    }
    void File(const std::string& name) { testutil::WriteText(dir.file(name + ".set"), "x"); }
    void Open(int mode, const char* initial = nullptr, int maxLength = 32) {
        AskText(Owner(), Confirmed, "Setup name", maxLength, 7, initial, 0, mode, format.c_str());
        ui.Frame();
    }
    testutil::TempDir dir;
    std::string format;
};

TEST_F(TextDialogTest, SavingOverAnExistingFileAsksFirst) {
    for (const char* n : {"spa", "spain", "monza"}) File(n);
    Open(TEXT_DIALOG_SAVE);
    TypeChars("spa");
    ui.Frame();
    // The file of that name is shown selected, those it begins others too.
    EXPECT_EQ(FindButton("spa")->textColour, &InterfaceColours.textSelected);
    EXPECT_EQ(FindButton("spain")->textColour, &InterfaceColours.textUnselected);
    EXPECT_EQ(FindButton("monza")->textColour, &InterfaceColours.bigText);
    FrameText text;
    ASSERT_TRUE(ClickButton("OK"));
    ui.Frame();
    EXPECT_TRUE(text.Has("Overwrite existing file?"));
    EXPECT_EQ(g_calls, 0);
    ASSERT_TRUE(ClickButton("no"));  // back to editing
    ui.Frame();
    EXPECT_EQ(TextDialog.state, TEXT_STATE_EDITING);
    TypeChars("\r");  // asks again
    ui.Frame();
    TypeChars("y");
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_confirmed, "spa");
    EXPECT_EQ(g_value, 7);
    // A name that is no file is saved without a question; an empty one not.
    Open(TEXT_DIALOG_SAVE);
    TypeChars("\r");
    EXPECT_EQ(TextDialog.state, TEXT_STATE_NO_NAME);
    TypeChars(" ");
    TypeChars("imola\r");
    EXPECT_EQ(g_confirmed, "imola");
}

TEST_F(TextDialogTest, AClickedFileFillsTheLineAndASecondClickConfirms) {
    File("dry");
    File("wet");
    Open(TEXT_DIALOG_PICK);
    ASSERT_TRUE(ClickButton("wet"));
    EXPECT_STREQ(TextEntry::text, "wet");
    EXPECT_EQ(g_calls, 0);
    ui.Frame();
    ASSERT_TRUE(ClickButton("wet"));
    EXPECT_EQ(g_confirmed, "wet");
}

TEST_F(TextDialogTest, LoadingNeedsAFileThatExists) {
    FrameText text;
    Open(TEXT_DIALOG_LOAD);
    EXPECT_EQ(TextDialog.state, TEXT_STATE_NO_FILES);
    ui.Frame();
    EXPECT_TRUE(text.Has("No files to load"));
    ASSERT_TRUE(ClickButton("OK"));
    EXPECT_EQ(g_calls, 0);
    EXPECT_FALSE(TextDialog.up);
    ui.Frame();

    File("hotlap");
    Open(TEXT_DIALOG_LOAD);
    TypeChars("hotlop\r");
    EXPECT_EQ(TextDialog.state, TEXT_STATE_NOT_FOUND);
    TypeChars(" ");  // the notice closes
    TextEntry::OnKey(VK_BACK);
    TextEntry::OnKey(VK_BACK);
    TypeChars("ap\r");
    EXPECT_EQ(g_confirmed, "hotlap");
}

TEST_F(TextDialogTest, RenameRefusesAnExistingNameAndDeleteAsks) {
    for (const char* n : {"one", "two"}) File(n);
    Open(TEXT_DIALOG_PICK, "one");
    ASSERT_TRUE(ClickButton("Rename"));
    EXPECT_EQ(TextDialog.state, TEXT_STATE_RENAMING);
    ui.Frame();
    for (int i = 0; i < 3; ++i) TextEntry::OnKey(VK_BACK);
    TypeChars("two\r");
    EXPECT_EQ(TextDialog.state, TEXT_STATE_EXISTS);
    TypeChars("\r");  // back to renaming
    EXPECT_EQ(TextDialog.state, TEXT_STATE_RENAMING);
    for (int i = 0; i < 3; ++i) TextEntry::OnKey(VK_BACK);
    // A folder in the new name stays in the list's folder: the leading
    // dots are dropped and the separator is kept as its escape.
    TypeChars("../three\r");
    EXPECT_EQ(TextDialog.state, TEXT_STATE_EDITING);
    EXPECT_FALSE(plat::PathExists(dir.file("one.set").c_str()));
    EXPECT_TRUE(plat::PathExists(dir.file("^sthree.set").c_str())) << TextEntry::text;
    EXPECT_FALSE(plat::PathExists((dir.path() + "/../three.set").c_str()));
    ui.Frame();
    ASSERT_TRUE(ClickButton("two"));
    ui.Frame();
    ASSERT_TRUE(ClickButton("Delete"));
    ui.Frame();
    TypeChars("n");
    EXPECT_TRUE(plat::PathExists(dir.file("two.set").c_str()));
    ui.Frame();
    ASSERT_TRUE(ClickButton("Delete"));
    ui.Frame();
    TypeChars("Y");
    EXPECT_FALSE(plat::PathExists(dir.file("two.set").c_str()));
    EXPECT_EQ(g_calls, 0);
}

TEST_F(TextDialogTest, TypedNamesCannotLeaveTheirFolder) {
    char path[256];
    const char* fmt = "data/setups/%s.set";
    struct Case {
        const char* name;
        const char* path;  // null: refused
    };
    const Case cases[] = {{"../../etc/passwd", "data/setups/....etcpasswd.set"},
                          {"..\\..\\boot", "data/setups/....boot.set"},
                          {"a:b*c?", "data/setups/abc.set"},
                          {"..", nullptr},
                          {"/", nullptr}};
    for (const Case& c : cases) {
        const bool ok = TypedNamePath(fmt, c.name, path, sizeof path);
        EXPECT_EQ(ok, c.path != nullptr) << c.name;
        if (ok) {
            EXPECT_STREQ(path, c.path) << c.name;
        }
    }
}

TEST_F(TextDialogTest, PageKeysMoveTheListByFifteenRows) {
    for (int i = 0; i < 40; ++i) File("lap" + std::to_string(100 + i));
    Open(TEXT_DIALOG_PICK);
    ASSERT_EQ(TextDialog.files.count, 40);
    ASSERT_TRUE(ClickButton("name"));  // newest first until told otherwise
    EXPECT_EQ(TextDialog.sortByDate, 0);
    testutil::PressKey(VK_NEXT);
    EXPECT_EQ(TextDialog.firstRow, 15);
    testutil::PressKey(VK_NEXT);
    EXPECT_EQ(TextDialog.firstRow, 24);
    ui.Frame();
    EXPECT_NE(FindButton("lap139"), nullptr);
    EXPECT_EQ(FindButton("lap123"), nullptr);
    // Typing scrolls to the first file that begins with the line.
    TypeChars("lap11");
    EXPECT_EQ(TextDialog.firstRow, 3);
}

TEST_F(TextDialogTest, AFunctionKeyTextIsSentWhenItFitsAndKeptWhenItDoesNot) {
    SafeCopy(FunctionKeyTexts[0], "^2good luck", FUNCTION_KEY_TEXT_BYTES);
    Open(TEXT_DIALOG_PLAIN);
    testutil::PressKey(VK_F1);
    EXPECT_EQ(PendingFunctionKey, 1);
    ui.Frame();
    EXPECT_EQ(g_confirmed, "^2good luck");
    Open(TEXT_DIALOG_PLAIN, nullptr, 6);
    testutil::PressKey(VK_F1);
    ui.Frame();
    EXPECT_EQ(g_calls, 1);
    EXPECT_TRUE(TextDialog.up);
    EXPECT_STREQ(TextEntry::text, "^2goo");
}

TEST_F(TextDialogTest, HoldingCtrlShowsTheColourBoxesAndCtrlDigitsChooseAColour) {
    Open(TEXT_DIALOG_PLAIN);
    auto boxes = [] {
        int n = 0;
        for (int i = 0; i < FrameButtonCount(); ++i) n += FrameButton(i)->kind == BUTTON_KIND_CHECK;
        return n;
    };
    EXPECT_EQ(boxes(), 0);
    plat::PostWindowEvent(plat::WM_KEYDOWN_MSG, VK_CONTROL);
    plat::PostWindowEvent(plat::WM_KEYDOWN_MSG, '3');
    plat::PostWindowEvent(plat::WM_KEYUP_MSG, '3');
    PumpWindowMessages();
    ui.Frame();
    EXPECT_EQ(boxes(), 9);
    EXPECT_EQ(TextEntry::colour, 3);
    EXPECT_STREQ(TextEntry::text, "");
    // The box of colour 3 is the ticked one.
    int ticked = -1;
    for (int i = 0; i < FrameButtonCount(); ++i)
        if (FrameButton(i)->kind == BUTTON_KIND_CHECK && FrameButton(i)->text) ticked = static_cast<int>(FrameButton(i)->value);
    EXPECT_EQ(ticked, 3);
    plat::PostWindowEvent(plat::WM_KEYUP_MSG, VK_CONTROL);
    PumpWindowMessages();
    TypeChars("go");
    EXPECT_STREQ(TextEntry::text, "^3go");
}

}  // namespace
