// The input method through the real window under a private X server: the
// text-editing events SDL gives become the composition the text entry
// shows, and the text that finishes a composition is typed once, as its
// result; without a composition text input is typed as characters.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <memory>

#include "shell/mainloop.h"
#include "shell/process.h"
#include "shell/textdialog.h"
#include "shell/textentry.h"
#include "shell/window.h"
#include "support/frametext.h"
#include "support/realbackends.h"
#include "ui_fixture.h"

namespace {

using TE = TextEntry;

void PushEditing(const char* text, int start) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    std::strncpy(e.edit.text, text, sizeof e.edit.text - 1);
    e.edit.start = start;
    e.edit.length = 0;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void PushInput(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

class DisplayInputMethod : public ::testing::Test {
protected:
    void SetUp() override {
        if (!real.up()) GTEST_SKIP() << real.why();
        ui = std::make_unique<testutil::HeadlessInterface>();
        ASSERT_TRUE(ui->Ready());
        InitProcess(&screen.head, nullptr, UiScreenFrame, UiScreenKey, ProcessButtonsForward, nullptr, 1, 0);
        RootProcess = &screen.head;
        SetActiveScreen(&screen.head);
    }
    void TearDown() override {
        if (screen.head.child) RemoveSub(&screen.head, "test");
        ui.reset();
    }
    testutil::RealBackEnds real;
    std::unique_ptr<testutil::HeadlessInterface> ui;
    UiScreen screen;
};

TEST_F(DisplayInputMethod, TextEditingComposesAndTheTextThatEndsItIsTypedOnce) {
    static char line[32] = "";
    line[0] = 0;
    AskText(&screen.head, [](ScreenProcess*, const char* text, int) { std::strcpy(line, text); }, "Name", 32, 0,
            "ab", 0, TEXT_DIALOG_PLAIN, nullptr);
    ui->Frame();
    TE::OnKey(SC_LEFT);
    testutil::FrameText text;

    // Composing "xy" with its cursor after the x: shown at the entry's
    // cursor, not yet typed.
    PushEditing("xy", 1);
    ui->Frame(2);
    EXPECT_TRUE(ImeCompositionShown());
    EXPECT_NE(text.All().find("ax\n|\nyb\n"), std::string::npos) << text.All();
    EXPECT_STREQ(TE::text, "ab");

    // The composition's end: "é" (U+00E9, one byte of code page 1252) is
    // its result, typed once, not also as a character.
    PushInput("\xc3\xa9");
    ui->Frame();
    EXPECT_FALSE(ImeCompositionShown());
    EXPECT_STREQ(TE::text, "a\xe9" "b");

    // Without a composition the window's text input is typed characters.
    PushInput("z");
    ui->Frame();
    EXPECT_STREQ(TE::text, "a\xe9z" "b");

    // A composition taken back (an empty text) leaves nothing typed.
    PushEditing("q", 1);
    ui->Frame();
    EXPECT_TRUE(ImeCompositionShown());
    PushEditing("", 0);
    ui->Frame();
    EXPECT_FALSE(ImeCompositionShown());
    EXPECT_STREQ(TE::text, "a\xe9z" "b");
    testutil::TypeChars("\r");
    ui->Frame();
    EXPECT_STREQ(line, "a\xe9z" "b");
}

}  // namespace
