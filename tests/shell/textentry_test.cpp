// The text entry: fixed prefixes, the byte limits with colour codes and
// commands, word moves, copy and paste with their attributes, file-name
// mode, double-byte refusals and the input method's composition fed by the
// window's text-editing messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/clipboard.h"
#include "platform/input_method.h"
#include "shell/charset.h"
#include "shell/glyphcache.h"
#include "shell/messagelist.h"
#include "shell/textdialog.h"
#include "shell/textentry.h"
#include "shell/window.h"
#include "ui_fixture.h"

namespace {

using TE = TextEntry;

void Type(const char* text) {
    for (const char* p = text; *p; ++p) TE::OnKey(static_cast<uint8_t>(*p));
}

void Keys(std::initializer_list<int> keys) {
    for (int k : keys) TE::OnKey(k);
}

class Entry : public UiTest {};

TEST_F(Entry, AFixedPrefixCannotBeDeletedOrEnteredAndLeadingSpacesAreDropped) {
    TE::Begin(96, "/", -1, ENTRY_PLAIN);
    EXPECT_EQ(TE::fixedPrefix, 1);
    Keys({VK_BACK, SC_HOME, SC_LEFT, ' '});
    EXPECT_STREQ(TE::text, "/");
    Type("kick Max");
    Keys({SC_HOME, VK_BACK, SC_DELETE});
    EXPECT_STREQ(TE::text, "/ick Max");
    EXPECT_EQ(TE::cursor, 1);
}

TEST_F(Entry, TheByteLimitCountsColourCodesAndCommandsStopAt63Bytes) {
    // Every change of colour costs two bytes of the 95.
    TE::Begin(96, nullptr, 0, ENTRY_PLAIN);
    int typed = 0;
    for (;; ++typed) {
        TE::colour = typed % 2 ? 1 : 2;
        if (!TE::InsertTyped('a')) break;
    }
    EXPECT_EQ(typed, 31);  // 31 x 3 bytes; the next change of colour would need 96
    EXPECT_EQ(static_cast<int>(std::strlen(TE::text)), 93);
    EXPECT_EQ(std::string(TE::text, 6), "^2a^1a");
    EXPECT_EQ(TE::remaining, 2);
    // Letters of the last colour need no code: two more fit, then none.
    TE::colour = 2;
    EXPECT_EQ(TE::InsertTyped('b') + TE::InsertTyped('b'), 2);
    EXPECT_EQ(TE::InsertTyped('b'), 0);
    EXPECT_EQ(static_cast<int>(std::strlen(TE::text)), 95);

    struct Case {
        const char* start;
        int length;  // bytes the line holds after 100 more letters
    };
    const Case cases[] = {{"/say ", 63}, {"/ME ", 95}, {"", 95}, {"/", 63}};
    for (const Case& c : cases) {
        TE::Begin(96, nullptr, 0, ENTRY_PLAIN);
        Type(c.start);
        for (int i = 0; i < 100; ++i) TE::InsertTyped('x');
        EXPECT_EQ(static_cast<int>(std::strlen(TE::text)), c.length) << c.start;
    }
}

TEST_F(Entry, WordMovesAndDeletesStopAtBlanks) {
    TE::Begin(96, nullptr, 0, ENTRY_PLAIN);
    Type("fast red car");
    CtrlDown = 1;
    TE::OnKey(SC_LEFT);  // from the end of "car" to its start
    EXPECT_EQ(TE::cursor, 9);
    TE::OnKey(SC_LEFT);  // from the start of a word to the start of the one before
    EXPECT_EQ(TE::cursor, 5);
    TE::OnKey(SC_RIGHT);
    EXPECT_EQ(TE::cursor, 9);
    TE::OnKey(SC_HOME);
    TE::OnKey(SC_DELETE);  // up to and including the next blank
    EXPECT_STREQ(TE::text, "red car");
    TE::OnKey(SC_END);
    TE::OnKey(127);  // Ctrl+Backspace: back to the blank
    EXPECT_STREQ(TE::text, "red ");
    CtrlDown = 0;
}

TEST_F(Entry, PastingWhatWasCopiedKeepsItsColoursAndOtherTextIsTypedPlain) {
    TE::Begin(96, nullptr, 0, ENTRY_PLAIN);
    TE::colour = 1;
    Type("hot");
    TE::OnKey(SC_COPY);
    char clip[32];
    ASSERT_TRUE(plat::ClipboardGetText(clip, sizeof clip));
    EXPECT_STREQ(clip, "hot");  // plain, without codes
    TE::Begin(96, nullptr, 0, ENTRY_PLAIN);
    TE::colour = 4;
    TE::OnKey(SC_PASTE);
    EXPECT_STREQ(TE::text, "^1hot");
    plat::ClipboardSetText("lap");
    TE::OnKey(SC_PASTE);
    EXPECT_STREQ(TE::text, "^1hot^4lap");
    // A chat line that holds only "/" does not take a second one.
    TE::Begin(96, "/", -1, ENTRY_PLAIN);
    plat::ClipboardSetText("/join");
    TE::OnKey(SC_PASTE);
    EXPECT_STREQ(TE::text, "/join");
}

TEST_F(Entry, FileNamesDropALeadingDotAndEscapeTheCharactersAFileCannotHold) {
    TE::Begin(32, nullptr, 0, ENTRY_FILE_NAME);
    Type(".best:lap?");
    EXPECT_STREQ(TE::text, "best^clap^q");
    // Trim drops blanks and dots after the prefix and blanks at the end.
    TE::Begin(32, "  .. race  ", 0, ENTRY_FILE_NAME);
    TE::Trim();
    EXPECT_STREQ(TE::text, "race");
}

TEST_F(Entry, ADoubleByteCharacterIsRefusedInSimpleMode) {
    // The Japanese code page's first lead byte.
    const CodePageTable* jp = CodePageAt(4);
    ASSERT_NE(jp, nullptr);
    int lead = 0;
    for (int b = 128; b < 256 && !lead; ++b)
        if (jp->Entry(static_cast<uint8_t>(b)).flags & CP_LEAD_EXTRA) lead = b;
    ASSERT_NE(lead, 0);
    TypingCodePage = 4;
    TE::Begin(32, nullptr, 0, ENTRY_SIMPLE);
    EXPECT_EQ(TE::InsertTyped(lead), 0);
    EXPECT_EQ(TE::Length(), 0);
    // In plain mode the lead waits for its trail and the pair is one character.
    TE::Begin(32, nullptr, 0, ENTRY_PLAIN);
    TE::InsertTyped(lead);
    TE::InsertTyped(0x80);
    EXPECT_EQ(TE::Length(), 1);
    EXPECT_EQ(TE::chars[0].trail, 0x80);
    EXPECT_EQ(std::string(TE::text).substr(0, 2), "^J");
    TypingCodePage = 0;
}

TEST_F(Entry, AComposingInputMethodShowsAtTheCursorAndItsResultIsTyped) {
    static char line[32] = "";
    line[0] = 0;
    AskText(Owner(), [](ScreenProcess*, const char* text, int) { std::strcpy(line, text); }, "Name", 32, 0, "ab", 0,
            TEXT_DIALOG_PLAIN, nullptr);
    TE::OnKey(SC_LEFT);
    testutil::FrameText text;
    // The window back-end's text-editing event, as the window queue gives it.
    plat::SetComposition("xy", 1);
    ui.Frame();  // the message arrives after the frame is drawn
    text.Clear();
    ui.Frame();
    EXPECT_TRUE(ImeCompositionShown());
    // The line with the composition at its cursor, the cursor (white) after
    // the composition's own cursor.
    EXPECT_NE(text.All().find("ax\n|\nyb\n"), std::string::npos) << text.All();
    EXPECT_STREQ(TE::text, "ab");
    plat::SetCompositionResult("\xc3\xa9");  // U+00E9 in code page 1252: one byte
    ui.Frame();
    EXPECT_FALSE(ImeCompositionShown());
    EXPECT_STREQ(TE::text, "a\xe9" "b");
    testutil::TypeChars("\r");
    EXPECT_STREQ(line, "a\xe9" "b");
    // Without an input context the message says which call found none.
    plat::SetInputContextAvailable(false);
    plat::SetComposition("z", 1);
    ui.Frame();
    EXPECT_STREQ(MessageLines[MessageCount - 1].text, "UpdateComposition : Could not get input context");
}

}  // namespace
