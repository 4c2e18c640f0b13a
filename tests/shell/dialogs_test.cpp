// Dialogs over a screen: messages, yes/no questions answered with keys and
// clicks, choices, the chat line's refusals and a dialog's width.
#include <gtest/gtest.h>

#include <string>

#include "devices/vr.h"
#include "shell/dialogs.h"
#include "shell/messagelist.h"
#include "shell/textdialog.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "ui_fixture.h"

using testutil::ClickButton;
using testutil::FindButton;
using testutil::FrameText;
using testutil::PressKey;

namespace {

int g_answers = 0;
int g_a = 0, g_b = 0;
void Answer(ScreenProcess*, int a, int b) {
    ++g_answers;
    g_a = a;
    g_b = b;
}

class Dialogs : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        g_answers = g_a = g_b = 0;
    }
};

TEST_F(Dialogs, AMessageWithoutAScreenGoesToTheMessageListInTheErrorColour) {
    ShowMessage(nullptr, "Track file damaged");
    ASSERT_EQ(MessageCount, 1);
    EXPECT_STREQ(MessageLines[0].text, "Track file damaged");
    EXPECT_EQ(MessageLines[0].colour.r, 250);
    EXPECT_EQ(MessageLines[0].colour.g, 140);
    // Over a screen it is a dialog with one OK, which Space closes.
    FrameText text;
    ShowMessage(Owner(), "Replay saved");
    ui.Frame();
    EXPECT_TRUE(text.Has("Replay saved"));
    EXPECT_NE(FindButton("OK"), nullptr);
    EXPECT_EQ(DialogLayer, 2);
    EXPECT_EQ(DialogOpen, 2);
    // A second message while it is up becomes a message line.
    ShowMessage(Owner(), "Second");
    EXPECT_STREQ(MessageLines[1].text, "Second");
    PressKey(VK_SPACE);
    ui.Frame();
    EXPECT_EQ(Owner()->child, nullptr);
    EXPECT_EQ(DialogLayer, 0);
    EXPECT_EQ(DialogOpen, 0);
    EXPECT_EQ(ActiveScreen, Owner());
}

TEST_F(Dialogs, AYesNoQuestionIsAnsweredWithKeysOrButtons) {
    struct Case {
        int key;  // 0: click "yes"
        int answers;
    };
    const Case cases[] = {{VK_ESCAPE, 0}, {'N', 0}, {'Y', 1}, {VK_RETURN, 1}, {0, 1}};
    for (const Case& c : cases) {
        g_answers = 0;
        AskYesNo(Owner(), Answer, "Delete the lap?", nullptr, 5, 6, MESSAGE_MODE_NORMAL);
        ui.Frame();
        ASSERT_NE(FindButton("no"), nullptr);
        if (c.key)
            PressKey(c.key);
        else
            ASSERT_TRUE(ClickButton("yes"));
        EXPECT_EQ(g_answers, c.answers) << c.key;
        EXPECT_EQ(Owner()->child, nullptr);
        ui.Frame();
    }
    EXPECT_EQ(g_a, 5);
    EXPECT_EQ(g_b, 6);
    // Mode 2 reads "cancel" and "OK"; a caller with a dialog gets no second one.
    AskYesNo(Owner(), Answer, "Restart?", nullptr, 0, 0, MESSAGE_MODE_OK_CANCEL);
    ui.Frame();
    EXPECT_NE(FindButton("cancel"), nullptr);
    EXPECT_EQ(FindButton("yes"), nullptr);
}

const char* kRed = "red";
const char* kBlue = "blue";
const char* kGreen = "green";
const char* const* kColours[3] = {&kRed, &kBlue, &kGreen};

TEST_F(Dialogs, AChoiceConfirmsOnTheFirstOrSecondClickByHowItOpened) {
    AskChoice(Owner(), Answer, "Car colour", kColours, 3, 42, -2);
    ui.Frame();
    ASSERT_TRUE(ClickButton("blue"));
    EXPECT_EQ(g_answers, 1);
    EXPECT_EQ(g_a, 42);
    EXPECT_EQ(g_b, 1);
    ui.Frame();

    // Opened with none selected: Enter does nothing, a click selects, a
    // second click confirms.
    AskChoice(Owner(), Answer, "Car colour", kColours, 3, 42, -1);
    ui.Frame();
    PressKey(VK_RETURN);
    EXPECT_TRUE(ChoiceDialogUp());
    ASSERT_TRUE(ClickButton("green"));
    EXPECT_EQ(ChoiceDialogSelected(), 2);
    ui.Frame();
    EXPECT_EQ(FindButton("green")->textColour, &InterfaceColours.textSelected);
    ASSERT_TRUE(ClickButton("green"));
    EXPECT_EQ(g_answers, 2);
    EXPECT_EQ(g_b, 2);
    ui.Frame();

    // Esc cancels without a call.
    AskChoice(Owner(), Answer, "Car colour", kColours, 3, 42, 0);
    ui.Frame();
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(ChoiceDialogUp());
    EXPECT_EQ(g_answers, 2);
}

TEST_F(Dialogs, TheChatLineIsRefusedWhileADialogIsUpOrAViewResetCountsDown) {
    FrameText text;
    PressKey('T');
    ui.Frame();
    EXPECT_TRUE(text.Has("Enter message"));
    EXPECT_EQ(DialogOpen, 1);
    EXPECT_EQ(Owner()->child, &TextDialog.head);
    PressKey(VK_ESCAPE);
    ui.Frame();
    EXPECT_EQ(Owner()->child, nullptr);

    ShowMessage(Owner(), "Busy");
    ui.Frame();
    OpenChatEntry(Owner(), nullptr);
    EXPECT_FALSE(TextDialog.up);
    PressKey(VK_RETURN);
    ui.Frame();

    VrState.resetCountdown = 3;
    OpenChatEntry(Owner(), nullptr);
    EXPECT_FALSE(TextDialog.up);
    VrState.resetCountdown = 0;

    // A screen that takes characters has no chat line.
    Owner()->rawKeys = 0;
    OpenChatEntry(Owner(), nullptr);
    EXPECT_FALSE(TextDialog.up);
}

TEST_F(Dialogs, ALongMessageWidensTheDialogUpToItsLimit) {
    auto boxWidth = [&](const std::string& message) {
        ShowMessage(Owner(), message.c_str());
        ui.Frame();
        const UiButton* box = FrameButton(0);
        const float width = box->right - box->left;
        PressKey(VK_RETURN);
        ui.Frame();
        return width;
    };
    EXPECT_FLOAT_EQ(boxWidth("Short"), 0.84f);
    const float wider = boxWidth("A message that needs more room");
    EXPECT_GT(wider, 0.84f);
    EXPECT_LT(wider, 1.38f);
    EXPECT_FLOAT_EQ(boxWidth(std::string(120, 'W')), 1.38f);
}

}  // namespace
