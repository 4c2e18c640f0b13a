// Screen processes and the main loop over them, the message lists, and the
// window's input dispatch with injected messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/window_events.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"
#include "shell/namefiles.h"
#include "shell/process.h"
#include "shell/window.h"

namespace {

// A screen that records what reached it and ends itself the usual way.
struct TestScreen {
    ScreenProcess head;
    std::vector<int> keys;
    std::vector<MouseEvent> mice;
    int frames = 0;
    bool freed = false;
    bool refuseToEnd = false;
};

ScreenProcess* TestFrame(ScreenProcess* p) {
    TestScreen* s = reinterpret_cast<TestScreen*>(p);
    if (!p->alive && !s->refuseToEnd) {
        s->freed = true;
        return nullptr;
    }
    ++s->frames;
    if (ProcessPrologue(p) && p->child) RunSub(p);
    return p;
}
void TestKey(ScreenProcess* p, int key) {
    reinterpret_cast<TestScreen*>(p)->keys.push_back(key);
    DefaultProcessKey(p, key);
}
void TestMouse(ScreenProcess* p, MouseEvent* e) { reinterpret_cast<TestScreen*>(p)->mice.push_back(*e); }

void Make(TestScreen* s, ScreenProcess* parent, int rawKeys) {
    InitProcess(&s->head, parent, TestFrame, TestKey, TestMouse, nullptr, rawKeys, 0);
    if (parent) AddSub(parent, &s->head);
    SetActiveScreen(&s->head);
}

void NoSleep(uint32_t ms) { plat::AdvanceTestClock(ms); }

class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetTestClock(true, 5000);
        SetLoopSleepFunction(NoSleep);
        ResetMainLoop();
        ResetScreenProcesses();
        ResetMessageLists();
        ResetWindowInput();
        Options = OptionValues{};
        GraphicsEnabled = 1;
        NetDebugMessages = 0;
        CreateMainWindow(0);
        StartProgramClocks();
    }
    void TearDown() override {
        DestroyMainWindow();
        SetLoopSleepFunction(nullptr);
        plat::SetTestClock(false);
        ResetScreenProcesses();
    }
};

std::string Line(int i) { return MessageLines[i].text; }

void Key(int key) {
    plat::PostWindowEvent(plat::WM_KEYDOWN_MSG, key);
    plat::PostWindowEvent(plat::WM_KEYUP_MSG, key);
}

}  // namespace

TEST_F(Shell, EscapeEndsAScreenAndItsParentTakesTheNextKeys) {
    TestScreen root, child;
    Make(&root, nullptr, 1);
    Make(&child, &root.head, 1);
    RootProcess = &root.head;
    Key(VK_ESCAPE);
    MainLoopTurn();  // the key arrives after the frame
    EXPECT_EQ(child.keys, std::vector<int>{VK_ESCAPE});
    EXPECT_EQ(ActiveScreen, &root.head);
    MainLoopTurn();  // the parent's RunSub collects the ended child
    EXPECT_TRUE(child.freed);
    EXPECT_EQ(root.head.child, nullptr);
    Key('A');
    MainLoopTurn();
    EXPECT_EQ(root.keys, std::vector<int>{'A'});
}

TEST_F(Shell, AddSubEndsTheOldChildAndReportsIt) {
    TestScreen root, first, second, stubborn;
    Make(&root, nullptr, 1);
    Make(&first, &root.head, 1);
    Make(&second, &root.head, 1);
    EXPECT_TRUE(first.freed);
    EXPECT_EQ(root.head.child, &second.head);
    EXPECT_EQ(Line(0), "AddSub : removed subprocess");
    EXPECT_EQ(MessageLines[0].colour.r, 200);
    // A child that does not free itself stays and is reported as an error.
    stubborn.refuseToEnd = true;
    Make(&stubborn, &second.head, 1);
    RemoveSub(&second.head, "Terminate");
    EXPECT_EQ(second.head.child, &stubborn.head);
    EXPECT_EQ(Line(1), "Terminate : failed to remove subprocess");
    EXPECT_EQ(MessageLines[1].colour.r, 250);
}

TEST_F(Shell, CloseRequestUnwindsTheChainAndEndsTheLoop) {
    TestScreen root, child, grandchild;
    Make(&root, nullptr, 1);
    Make(&child, &root.head, 1);
    Make(&grandchild, &child.head, 1);
    RootProcess = &root.head;
    plat::PostWindowEvent(plat::WM_CLOSE_MSG);
    MainLoopTurn();
    EXPECT_EQ(CloseAllScreens, 1);
    for (int i = 0; i < 10 && !QuitFlag; ++i) MainLoopTurn();
    EXPECT_TRUE(QuitFlag);
    EXPECT_TRUE(root.freed && child.freed && grandchild.freed);
}

TEST_F(Shell, ModeStacksDropPushesPastTheirDepth) {
    for (int i = 1; i <= 16; ++i) PushScreenMode(static_cast<uint32_t>(i));
    EXPECT_EQ(ScreenModeDepth(), 15);
    EXPECT_EQ(TopScreenMode(), 15u);
    for (int i = 0; i < 20; ++i) PopScreenMode();
    EXPECT_EQ(ScreenModeDepth(), 0);
    // A mode 1 on top stays on top.
    PushScreenMode(1);
    InsertScreenMode(3);
    EXPECT_EQ(TopScreenMode(), 1u);
    EXPECT_EQ(ScreenModeDepth(), 2);
    RemoveScreenMode();
    EXPECT_EQ(TopScreenMode(), 1u);
    EXPECT_EQ(ScreenModeDepth(), 1);
    for (int i = 0; i < 16; ++i) PushInputMode(7);
    EXPECT_EQ(InputModeDepth(), 15);
    for (int i = 0; i < 16; ++i) PopInputMode();
    EXPECT_EQ(TopInputMode(), 0);
}

TEST_F(Shell, FullListPushesItsFirstLineIntoTheHistory) {
    const Colour grey = {148, 148, 148, 0};
    for (int i = 0; i < 21; ++i) Msg(("line " + std::to_string(i)).c_str(), grey);
    EXPECT_EQ(MessageCount, 20);
    EXPECT_EQ(Line(0), "line 1");
    EXPECT_EQ(Line(19), "line 20");
    EXPECT_STREQ(MessageHistory[MESSAGE_LINES - 1].text, "line 0");
    ClearMessageLines();
    EXPECT_EQ(MessageCount, 0);
    EXPECT_STREQ(MessageHistory[MESSAGE_LINES - 1].text, "line 20");
    EXPECT_STREQ(MessageHistory[0].text, "line 1");
}

TEST_F(Shell, ChatLinesNamesMeLinesAndFilter) {
    const Colour green = {0, 255, 0, 0};
    AddChatLine("hello", green, 0, "Max^9Power");
    EXPECT_EQ(Line(0), "^7Max^7Power ^7: ^8hello");
    EXPECT_EQ(MessageLines[0].textStart, std::strlen("^7Max^7Power ^7: ^8"));
    AddChatLine("/ME waves", green, 0, "Max");
    EXPECT_EQ(Line(1), "Max ^8waves");
    EXPECT_EQ(MessageLines[1].colour.g, 255);
    EXPECT_EQ(MessageLines[1].colour.b, 0);
    AddChatLine("/kick Max", green, 0, "Max");
    EXPECT_EQ(MessageCount, 2);
    // A source with no connection record is dropped.
    AddMessage("ghost", green, 3);
    EXPECT_EQ(MessageCount, 2);
    MessageFilter = 1;
    AddChatLine("quiet", green, 0, "Max");
    Msg("system", green);
    EXPECT_EQ(MessageCount, 3);
    EXPECT_EQ(Line(2), "system");
    MessageFilter = 2;
    Msg("nothing", green);
    EXPECT_EQ(MessageCount, 3);
}

TEST_F(Shell, HiddenLinesAreRecalledOlderAndNewer) {
    const Colour grey = {148, 148, 148, 0};
    Msg("first", grey);
    MsgSource2("/help", grey);
    AddChatLine("third", grey, 0, "Ann");
    EXPECT_EQ(MessageLines[1].flags & MESSAGE_HIDDEN, MESSAGE_HIDDEN);
    char text[64] = "unchanged";
    uint8_t page = 9;
    int seq = GetOlderMessage(text, -1, sizeof text, &page);
    EXPECT_STREQ(text, "third");  // without the sender's prefix
    seq = GetOlderMessage(text, seq, sizeof text, &page);
    EXPECT_STREQ(text, "/help");
    const int helpSeq = seq;
    seq = GetOlderMessage(text, seq, sizeof text, &page);
    EXPECT_STREQ(text, "first");
    EXPECT_EQ(GetOlderMessage(text, seq, sizeof text, &page), seq);  // nothing older
    EXPECT_STREQ(text, "first");
    EXPECT_EQ(GetNewerMessage(text, seq, sizeof text, &page), helpSeq);
    EXPECT_STREQ(text, "/help");
    GetNewerMessage(text, helpSeq, sizeof text, &page);
    EXPECT_EQ(GetNewerMessage(text, GetNewerMessage(text, helpSeq, sizeof text, &page), sizeof text, &page),
              -1);
    EXPECT_STREQ(text, "");

    // Network debug lines only while they are on.
    NetDebugMsg("net", grey);
    EXPECT_EQ(MessageCount, 3);
    NetDebugMessages = 1;
    NetDebugMsgF("lag %d", 250, grey);
    EXPECT_EQ(Line(3), "lag 250");
    NetDebugMessages = 0;
}

TEST_F(Shell, RawKeyScreensGetKeysAndTextScreensGetCharactersOnce) {
    TestScreen raw;
    Make(&raw, nullptr, 1);
    Key('K');
    Key(VK_LEFT);
    Key(VK_PRIOR);
    PumpWindowMessages();
    EXPECT_EQ(raw.keys, (std::vector<int>{'K', SC_LEFT, SC_PAGE_UP}));

    TestScreen text;
    Make(&text, nullptr, 0);
    Key('K');
    plat::PostWindowEvent(plat::WM_KEYDOWN_MSG, VK_SHIFT);
    Key('K');
    plat::PostWindowEvent(plat::WM_KEYUP_MSG, VK_SHIFT);
    Key(VK_DELETE);
    PumpWindowMessages();
    EXPECT_EQ(text.keys, (std::vector<int>{'k', 'K', SC_DELETE}));
}

TEST_F(Shell, AltCodesGiveOnePrintableCharacter) {
    struct Case {
        std::vector<int> digits;
        std::vector<int> received;
    };
    const Case cases[] = {
        {{'6', '5'}, {'A'}},
        {{'1', '2', '7'}, {}},          // 127 is not printable
        {{'2', '3', '3', '9'}, {233}},  // a fourth digit is dropped
    };
    for (const Case& c : cases) {
        TestScreen text;
        Make(&text, nullptr, 0);
        plat::PostWindowEvent(plat::WM_KEYDOWN_MSG, VK_MENU);
        for (int d : c.digits) Key(d);
        plat::PostWindowEvent(plat::WM_KEYUP_MSG, VK_MENU);
        PumpWindowMessages();
        EXPECT_EQ(text.keys, c.received);
    }
}

TEST_F(Shell, MouseEventsAndTheWheelOutsideTheClient) {
    TestScreen s;
    Make(&s, nullptr, 1);
    plat::PostWindowEvent(plat::WM_MOUSEMOVE_MSG, 0, 100 | (200 << 16));
    plat::PostWindowEvent(plat::WM_MOUSEMOVE_MSG, 0, 130 | (190 << 16));  // only the last move counts
    plat::PostWindowEvent(plat::WM_LBUTTONDOWN_MSG, 1, 130 | (190 << 16));
    PumpWindowMessages();
    ASSERT_EQ(s.mice.size(), 2u);
    EXPECT_EQ(s.mice[0].dx, 130);
    EXPECT_NEAR(PointerX, 2.0f * 130 / ClientWidth - 1.0f, 1e-6);
    EXPECT_EQ(s.mice[1].press, 1);
    EXPECT_EQ(s.mice[1].leftDown, 1);
    plat::PostWindowEvent(plat::WM_MOUSEWHEEL_MSG, -120, 5000 | (10 << 16));
    PumpWindowMessages();
    EXPECT_EQ(s.mice.size(), 2u);
    plat::PostWindowEvent(plat::WM_MOUSEWHEEL_MSG, -120, 10 | (10 << 16));
    PumpWindowMessages();
    ASSERT_EQ(s.mice.size(), 3u);
    EXPECT_EQ(s.mice[2].wheel, 2);
}

TEST_F(Shell, FunctionKeyTextsRunThroughTheCommandsAndHotKeys) {
    TestScreen s;
    Make(&s, nullptr, 1);
    RootProcess = &s.head;
    SetDefaultFunctionKeyTexts();
    // Alt+F4 sends slot 23, "/exit": the screens close and the loop ends.
    InjectKey(0, 0, 1, VK_F1 + 3);
    EXPECT_EQ(CloseAllScreens, 1);
    EXPECT_TRUE(s.keys.empty());
    RunMainLoop();
    EXPECT_TRUE(QuitFlag);
    EXPECT_TRUE(s.freed);
    // Ctrl+H clears the message lines; Ctrl combinations other than the
    // hot keys are not passed on.
    ResetScreenProcesses();
    TestScreen t;
    Make(&t, nullptr, 1);
    Msg("something", Colour{1, 2, 3, 0});
    InjectKey(1, 0, 0, 'H');
    EXPECT_EQ(MessageCount, 0);
    InjectKey(1, 0, 0, 'Q');
    InjectKey(1, 0, 0, 'C');
    InjectKey(0, 1, 0, VK_F1);
    EXPECT_EQ(t.keys, (std::vector<int>{SC_COPY, SC_SHIFT_F1}));
}

TEST(KeyNames, BothWays) {
    char text[16];
    KeyCodeToName(-1, text);
    EXPECT_STREQ(text, "[none]");
    KeyCodeToName(259, text);
    EXPECT_STREQ(text, "Left Arrow");
    KeyCodeToName('G', text);
    EXPECT_STREQ(text, "G");
    EXPECT_EQ(KeyNameToCode("F12"), 123);
    EXPECT_EQ(KeyNameToCode("ESC"), 27);
    EXPECT_EQ(KeyNameToCode("F13"), 0);
    EXPECT_FALSE(IsPrintableChar(127));
    EXPECT_TRUE(IsPrintableChar(255));
}

TEST_F(Shell, CtrlShiftF5StepsThroughTheLanguagesBackToEnglish) {
    TestScreen s;
    Make(&s, nullptr, 1);
    InjectKey(1, 1, 0, VK_F1 + 4);
    EXPECT_STREQ(Options.language, LanguageList[1].name);
    std::strcpy(Options.language, LanguageList[LANGUAGE_LIST_COUNT - 1].name);
    InjectKey(1, 1, 0, VK_F1 + 4);
    EXPECT_STREQ(Options.language, "");
    EXPECT_TRUE(s.keys.empty());
}

TEST_F(Shell, WindowStatesPlaceTheClientAndMinimisingStopsDrawing) {
    TestScreen s;
    Make(&s, nullptr, 1);
    RootProcess = &s.head;
    Options.startWindowed = 1;
    Options.window[0] = 80, Options.window[1] = 60, Options.window[2] = 880, Options.window[3] = 660;
    PlaceMainWindow();
    MainLoopTurn();
    EXPECT_EQ(ClientWidth, 800);
    EXPECT_NEAR(InterfaceAspect, 800.0f / 600.0f, 1e-6);
    EXPECT_EQ(NoDraw, 0);

    // Alt+Enter: borderless over the monitor; again: the plain window back.
    InjectKey(0, 0, 1, VK_RETURN);
    MainLoopTurn();
    MainLoopTurn();
    EXPECT_EQ(Options.borderlessWindow, 4);
    EXPECT_EQ(ClientWidth, plat::VirtualScreenRect().width);
    EXPECT_NEAR(WideScreenScale, std::sqrt(1.333f / InterfaceAspect), 1e-6);
    InjectKey(0, 0, 1, VK_RETURN);
    MainLoopTurn();
    MainLoopTurn();
    EXPECT_EQ(Options.borderlessWindow, 0);
    EXPECT_EQ(ClientHeight, 600);

    // Full screen that loses the focus draws nothing until it is back.
    Options.startWindowed = 0;
    plat::PostWindowEvent(plat::WM_ACTIVATE_MSG, 0);
    MainLoopTurn();
    MainLoopTurn();
    EXPECT_EQ(NoDraw, 1);
    plat::PostWindowEvent(plat::WM_ACTIVATE_MSG, 1);
    MainLoopTurn();
    MainLoopTurn();
    EXPECT_EQ(NoDraw, 0);
}
