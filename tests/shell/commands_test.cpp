// The command processor: its words, chat packets, the sources a line may
// come from, scripts, flood limits and key presses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <memory>
#include "base/debuglog.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/carcatalogue.h"
#include "devices/controls.h"
#include "editors/layouteditor.h"
#include "net/flow.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "race/gameview.h"
#include "race/camera.h"
#include "race/gameview_keys.h"
#include "race/race_fixture.h"
#include "race/session.h"
#include "race/viewfiles.h"
#include "scene/hud.h"
#include "shell/command_services_standin.h"
#include "shell/commands.h"
#include "shell/handover.h"
#include "screens/setupscreen.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"
#include "shell/messages.h"
#include "shell/namefiles.h"
#include "shell/process.h"
#include "shell/profile.h"
#include "shell/services.h"
#include "shell/window.h"
#include "support/session_helpers.h"
#include "support/testutil.h"
#include "world/world.h"

namespace {

class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMessageLists();
        ClearShownMessages();
        ResetCommandState();
        ResetCommandServicesStandIn();
        ResetLocalSession();
        ResetWindowInput();
        ResetScreenProcesses();
        Options = OptionValues{};
        Player = PlayerProfile{};
        SetDefaultFunctionKeyTexts();
        CurrentRace = nullptr;
        DedicatedMode = 0;
        GraphicsEnabled = 1;
        RealTimeMs = 100000;
        plat::MakeDirectory("data");
        plat::MakeDirectory("data/script");
        plat::MakeDirectory("data/misc");
    }
    void TearDown() override {
        CurrentRace = nullptr;
        ResetScreenProcesses();
    }
    static void Script(const std::string& name, const std::string& text) {
        ASSERT_TRUE(testutil::WriteText("data/script/" + name + ".vkr", text));
    }
    // Shown as a message, or put on the message lists (hidden lines too).
    static bool Shown(const std::string& text) {
        for (int i = 0; i < ShownMessageCount(); ++i)
            if (text == ShownMessage(i)) return true;
        for (int i = 0; i < MESSAGE_LINES; ++i)
            for (const MessageLine* list : {MessageLines, MessageHistory}) {
                const MessageLine& m = list[i];
                if (m.text[0] && text == m.text + m.textStart) return true;
            }
        return false;
    }
    static int ShownTimes(const std::string& text) {
        int n = 0;
        for (int i = 0; i < ShownMessageCount(); ++i) n += text == ShownMessage(i);
        return n;
    }
    // Lines of the message list that are chat (a name before " : ").
    static int ChatLinesShown() {
        int n = 0;
        for (int i = 0; i < MESSAGE_LINES; ++i)
            n += std::strstr(MessageLines[i].text, " ^7: ^8") != nullptr;
        return n;
    }
};

constexpr float kPi = 3.14159265358979f;

}  // namespace

// Each line runs as a script line (its error is left for the caller) and
// is checked by its answer and what it changed.
TEST_F(Commands, WordsChangeTheirSettingsOrAnswerWithTheirError) {
    struct Case {
        const char* line;
        const char* error;  // "" none
        std::function<bool()> effect;
    };
    auto& S = CommandServicesStandIn;
    TheCustomView.changed = 1;  // saved by "/view save"
    const Case cases[] = {
        {"/horn 3", "", [] { return Player.horn == 2; }},
        {"/HORN 6", "Parameter is not valid", [] { return Player.horn == 2; }},
        {"/horn", "This command needs a parameter", nullptr},
        {"/ff 250", "", [] { return Options.ffStrength == 200.0f; }},
        {"/ff -4", "", [] { return Options.ffStrength == 0.0f; }},
        {"/ff strong", "Parameter is not valid", [] { return Options.ffStrength == 0.0f; }},
        {"/fov 200", "", [] { return GetViewFov(nullptr, nullptr) == 120.0f; }},
        {"/window virtual", "", [] { return PendingWindowState == 5 && Options.startWindowed == 1; }},
        {"/window", "", [] { return PendingWindowState == 3; }},
        {"/window huge", "Parameter is not valid", [] { return PendingWindowState == 3; }},
        {"/view heli", "", [&] { return S.viewMode == 1; }},
        {"/View Custom", "", [&] { return S.viewMode == 4; }},
        {"/view sideways", "Parameter is not valid", [&] { return S.viewMode == 4; }},
        {"/view save", "", [] { return TheCustomView.changed == 0; }},
        {"/ctrlf 3 /echo third", "", [] { return std::string(FunctionKeyTexts[10]) == "/echo third"; }},
        {"/altf 12 hello all", "", [] { return std::string(FunctionKeyTexts[31]) == "hello all"; }},
        {"/ctrlf 13 x", "Parameter is not valid", nullptr},
        {"/altf 2", "This command needs 2 parameters", nullptr},
        {"/key A brake", "", [] { return Controls.buttons[5].key == 'A'; }},
        {"/key p throttle", "P - pause", nullptr},
        {"/key A warp", "Unknown key function", nullptr},
        {"/key AB brake", "Parameter is not valid", nullptr},
        {"/axis spin 3", "Unknown axis function", nullptr},
        {"/axis steer 0", "Parameter is not valid", nullptr},
        {"/axis steer", "This command needs 2 parameters", nullptr},
        {"/invert brake 1", "", [&] { return S.inverted[3] == 1; }},
        {"/invert brake 2", "Parameter is not valid", [&] { return S.inverted[3] == 1; }},
        {"/button gear_9 4", "Unknown button function", nullptr},
        {"/button horn 481", "Parameter is not valid", nullptr},
        {"/echo hello there", "", [] { return std::string(LastShownMessage()) == "hello there"; }},
        {"/aiskill 9", "", [] { return DefaultAISkill == 4 && Shown("/aiskill 5"); }},
        {"/aiskill 0", "", [] { return DefaultAISkill == 0; }},
        {"/head_tilt 5", "", [] { return Options.tiltDpg == 2.0f; }},
        {"/vertical_shift -1", "", [] { return Options.vspg == 0.0f; }},
        {"/wheel_turn 10", "", [&] { return S.wheelTurn == 90.0f; }},
        {"/converge_l 45", "", [&] { return std::fabs(S.convergence[0] - 30 * kPi / 180) < 1e-6f; }},
        {"/showmouse yes", "", [] { return Options.showMouse == 1; }},
        {"/hidetext yes", "", [] { return HudMode == 0; }},
        {"/hidetext maybe", "Parameter is not valid", [] { return HudMode == 0; }},
        {"/shifter sequential", "", [&] { return S.carOptionsChanged == 1; }},
        {"/siren fast", "Driver is not in race", nullptr},
        {"/sp", "Command is for entry screen only", [] { return CurrentSetup == nullptr; }},
        {"/ready", "Command is for race setup screen", [] { return CurrentGameView == nullptr; }},
        {"/o hi", "Dexlink is not open", nullptr},
        {"/cp", "Command is for free view mode", nullptr},
        {"/car XYZ", "Unknown car parameter", nullptr},
        {"/setup a_very_long_name", "Name is too long", nullptr},
        {"/player nobody", "Driver not found", nullptr},
        {"/spr race1", "Command is for entry screen only", nullptr},
        {"/out", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LastCommandErrorText[0] = 0;
        DoCommand(0, c.line, CMD_SOURCE_SCRIPT);
        EXPECT_STREQ(LastCommandErrorText, c.error);
        if (c.effect) EXPECT_TRUE(c.effect());
    }
    // Nothing above was a chat line.
    EXPECT_EQ(ChatLinesShown(), 0);
}

TEST_F(Commands, TypedLinesShowTheirErrorsAndAreEchoed) {
    DoCommand(0, "/horn", CMD_SOURCE_KEYBOARD);
    EXPECT_STREQ(LastCommandErrorText, "");
    EXPECT_STREQ(LastShownMessage(), "This command needs a parameter");
    const Colour c = LastShownColour();
    EXPECT_EQ((std::vector<int>{c.r, c.g, c.b}), (std::vector<int>{250, 140, 120}));
    // The line itself was echoed first as a hidden line.
    EXPECT_TRUE(Shown("/horn"));
    ClearShownMessages();
    DoCommand(0, "/out", CMD_SOURCE_SCRIPT);
    EXPECT_EQ(ShownMessageCount(), 0);
}

TEST_F(Commands, UnknownWordsGoToTheHostInterpreter) {
    // Here: the interpreter's refusal (a numbered message) reaches the caller.
    DoCommand(0, "/laps 1001", CMD_SOURCE_DEXLINK);
    EXPECT_STREQ(LastCommandErrorText, "Parameter is not valid");
    // A word of no table is refused; only "/me" is chat (the network tests
    // read what goes to the guests and to the host).
    DoCommand(0, "/wave", CMD_SOURCE_KEYBOARD);
    EXPECT_TRUE(Shown("Unknown command"));
}

// Lines from guests, remote control programs and the master server may not
// start programs, name files or press keys; those of this computer may.
TEST_F(Commands, ProgramAndFileWordsOnlyForLocalLines) {
    Script("mark", "/echo marked\n");
    const char* const lines[] = {"/exec /bin/touch pwned",
                                 "/wait /bin/touch pwned",
                                 "/log pwned",
                                 "/run mark",
                                 "//mark",
                                 "/savekb pwned",
                                 "/loadkb mark",
                                 "/player mark",
                                 "/lang mark",
                                 "/press F1",
                                 "/say /run mark",
                                 "/spr mark"};
    EntryScreenActive = true;
    for (uint32_t source : {CMD_SOURCE_GUEST, CMD_SOURCE_DEXLINK, CMD_SOURCE_MASTER}) {
        for (const char* line : lines) {
            SCOPED_TRACE(line);
            LastCommandErrorText[0] = 0;
            DoCommand(0, line, source);
            EXPECT_STREQ(LastCommandErrorText, "Command is only for the local user");
        }
    }
    EntryScreenActive = false;
    EXPECT_FALSE(Shown("marked"));
    EXPECT_FALSE(plat::PathExists("pwned"));
    EXPECT_FALSE(plat::PathExists("data/misc/pwned.kbs"));
    EXPECT_EQ(HandOverType, 0);
    // "say" of a local line runs it as a script line.
    DoCommand(0, "/say /run mark", CMD_SOURCE_KEYBOARD);
    EXPECT_TRUE(Shown("marked"));
    // Names lose their path characters before they become paths.
    LastCommandErrorText[0] = 0;
    DoCommand(0, "/run ../mark", CMD_SOURCE_SCRIPT);
    EXPECT_STREQ(LastCommandErrorText, "Can't open : data\\script\\..mark.vkr");
    // A local exec starts the program with its arguments, no shell between.
    DoCommand(0, "/wait /bin/touch made$(touch pwned)", CMD_SOURCE_KEYBOARD);
    EXPECT_TRUE(plat::PathExists("made$(touch"));
    EXPECT_FALSE(plat::PathExists("pwned"));
}

TEST_F(Commands, ScriptsSkipCommentsReportLineErrorsAndStopAtALongLine) {
    Script("s",
           "  echo first\r\n"
           "\n"
           "// /echo comment\n"
           "/horn 9\n"
           "\t/echo fifth  \n"
           "/" +
               std::string(94, 'e') + "\n" + "/" + std::string(95, 'f') + "\n" + "/echo never\n");
    DoCommand(0, "/run s", CMD_SOURCE_KEYBOARD);
    EXPECT_TRUE(Shown("first"));
    EXPECT_FALSE(Shown("comment"));
    EXPECT_TRUE(Shown("s : line 4 - Parameter is not valid"));
    EXPECT_TRUE(Shown("fifth"));
    // The 95-character line ran (a word of no table); the 96 stopped the script.
    EXPECT_TRUE(Shown("s : line 6 - Unknown command"));
    EXPECT_TRUE(Shown("s : line 7 is too long"));
    EXPECT_FALSE(Shown("never"));
    EXPECT_EQ(ScriptDepth, 0);
}

TEST_F(Commands, ScriptSizeLimit) {
    const std::string head = "/echo sized\n";
    Script("fits", head + std::string(2048 - head.size(), ' '));
    Script("over", head + std::string(2049 - head.size(), ' '));
    Script("empty", "");
    DoCommand(0, "//fits", CMD_SOURCE_KEYBOARD);
    EXPECT_EQ(ShownTimes("sized"), 1);
    DoCommand(0, "/run over", CMD_SOURCE_KEYBOARD);
    EXPECT_EQ(ShownTimes("sized"), 1);
    EXPECT_TRUE(Shown("Script is too long"));
    DoCommand(0, "/run empty", CMD_SOURCE_KEYBOARD);
    EXPECT_TRUE(Shown("Script is empty"));
}

TEST_F(Commands, ThirteenNestedScriptsStopAtTwelve) {
    for (int i = 1; i <= 13; ++i)
        Script("n" + std::to_string(i), "/echo depth " + std::to_string(i) + "\n/run n" +
                                            std::to_string(i + 1) + "\n/echo back " + std::to_string(i) +
                                            "\n");
    DoCommand(0, "/run n1", CMD_SOURCE_KEYBOARD);
    EXPECT_TRUE(Shown("depth 12"));
    EXPECT_FALSE(Shown("depth 13"));
    EXPECT_EQ(ShownTimes("Too many scripts"), 1);
    // The outer levels go on.
    EXPECT_TRUE(Shown("back 12"));
    EXPECT_TRUE(Shown("back 1"));
    EXPECT_EQ(ScriptDepth, 0);
}

TEST_F(Commands, GuestChatFloodLimitAtItsEdge) {
    // Where this side decides there is no limit: both lines are shown.
    LocalIsServer = 1;
    DoCommand(0, "four", CMD_SOURCE_KEYBOARD);
    DoCommand(0, "five", CMD_SOURCE_KEYBOARD);
    EXPECT_TRUE(Shown("four"));
    EXPECT_TRUE(Shown("five"));
    // Function-key lines: chat and chat words are limited, commands are not.
    RealTimeMs += 1000;
    EXPECT_TRUE(IsCommandLine("/w bob hi", 0));
    RealTimeMs += 500;
    EXPECT_FALSE(IsCommandLine("hello", 0));
    EXPECT_TRUE(IsCommandLine("hello", 1));
    EXPECT_TRUE(IsCommandLine("/horn 2", 0));
    RealTimeMs += 1;
    EXPECT_TRUE(IsCommandLine("/me waves", 0));
}

TEST_F(Commands, KeyPressesRunFunctionKeysAndStopNesting) {
    SafeCopy(FunctionKeyTexts[1], "/echo pressed", FUNCTION_KEY_TEXT_BYTES);
    DoCommand(0, "/press F2", CMD_SOURCE_SCRIPT);
    EXPECT_EQ(ShownTimes("pressed"), 1);
    // A key press is not echoed as a typed line.
    EXPECT_FALSE(Shown("/press F2"));
    LastCommandErrorText[0] = 0;
    DoCommand(0, "/press nokey", CMD_SOURCE_SCRIPT);
    EXPECT_STREQ(LastCommandErrorText, "Parameter is not valid");
    // F1 presses itself: the presses stop at twelve deep.
    SafeCopy(FunctionKeyTexts[0], "/press F1", FUNCTION_KEY_TEXT_BYTES);
    DoCommand(0, "/press F1", CMD_SOURCE_KEYBOARD);
    EXPECT_EQ(ShownTimes("Too many scripts"), 1);
    EXPECT_EQ(KeyPressDepth, 0);
}

TEST_F(Commands, ParsersOfTheSharedCommands) {
    char word[16], rest[64], code = 0;
    int n = 0;
    EXPECT_STREQ(GetCommandWord(16, word, "/laps=  12 more"), "12 more");
    EXPECT_STREQ(word, "laps");
    GetCommandWord(16, word, "/averyveryverylongword x");
    EXPECT_STREQ(word, "averyveryverylo");
    EXPECT_STREQ(GetQuotedWord(16, word, "\"my prog\" -a"), "-a");
    EXPECT_STREQ(word, "my prog");
    EXPECT_EQ(ParseCommandInt("-3 text here", &n, rest, 64), 0);
    EXPECT_EQ(n, -3);
    EXPECT_STREQ(rest, "text here");
    EXPECT_EQ(ParseCommandInt("7", &n, rest, 64), 41);
    EXPECT_EQ(ParseCommandInt("x 7", &n, rest, 64), 47);
    EXPECT_EQ(ParseCommandString("q throttle", &code, rest), 0);
    EXPECT_EQ(code, 'Q');
    EXPECT_EQ(ParseCommandString("qq throttle", &code, rest), 47);
    EXPECT_EQ(ParseCommandString("q", &code, rest), 41);
    EXPECT_EQ(ChatCommandKind("ws"), 4);
    EXPECT_EQ(ChatCommandKind("wx"), 0);
    EXPECT_EQ(RaceLengthKeyword("hours"), 3);
    EXPECT_EQ(VariantLetter('y'), 3);
    EXPECT_EQ(VariantLetter('Z'), 0);
}

TEST_F(Commands, FreeViewCameraIsPlacedClampedAndCopied) {
    DoCommand(0, "/cp 1 2 3 4 5 6 70", CMD_SOURCE_SCRIPT);
    EXPECT_STREQ(LastCommandErrorText, "Command is for free view mode");
    LayoutEditor* editor = CreateLayoutEditor(nullptr);
    ASSERT_NE(editor, nullptr);
    DoCommand(0, "/cp 65536 -131072 98304 16384 -200 400 500", CMD_SOURCE_SCRIPT);
    int cam[5];
    float roll = 0;
    EditorCamera(&cam[0], &cam[1], &cam[2], &cam[3], &cam[4], &roll);
    EXPECT_EQ((std::vector<int>(cam, cam + 5)), (std::vector<int>{65536, -131072, 98304, 16384, -200}));
    // Far out of range: the field of view ends at 120, the roll at the editor's limit.
    EXPECT_EQ(Options.editorFov, 120.0f);
    EXPECT_FLOAT_EQ(roll, EditorRollRange());
    DoCommand(0, "/cp 1 2 3 4 5 -10 3", CMD_SOURCE_SCRIPT);
    EXPECT_EQ(Options.editorFov, 10.0f);
    EXPECT_FLOAT_EQ(EditorRoll, -10 * kPi / 180);
    DoCommand(0, "/cp 1 2 3", CMD_SOURCE_SCRIPT);
    EXPECT_STREQ(LastCommandErrorText, "Not enough parameters");
    EXPECT_EQ(TheCamera.position.x, 1);
    char text[96];
    Options.editorFov = 72.5f;
    ASSERT_EQ(FormatViewCommand(text, sizeof text), 1);
    EXPECT_STREQ(text, "1 2 3 4 5 -10.0 72.5");
    DoCommand(0, "/cp", CMD_SOURCE_KEYBOARD);
    EXPECT_TRUE(Shown("Copied view to clipboard"));
    char clip[256] = {};
    ASSERT_TRUE(plat::ClipboardGetText(clip, sizeof clip));
    EXPECT_STREQ(clip, "/cp 1 2 3 4 5 -10.0 72.5");
    // The selected layout objects, one line each.
    DoCommand(0, "/axsel", CMD_SOURCE_SCRIPT);
    EXPECT_STREQ(LastCommandErrorText, "No object is selected to copy");
    editor->selection.count = 2;
    editor->selection.records[0] = LayoutRecord{100, -50, 3, 1, 7, 64};
    editor->selection.records[1] = LayoutRecord{200, -100, 3, 1, 8, 64};
    DoCommand(0, "/axsel", CMD_SOURCE_KEYBOARD);
    Terminate(&editor->head);
    EXPECT_EQ(LayoutEditorFrame(&editor->head), nullptr);  // closes
    EXPECT_EQ(CurrentLayoutEditor, nullptr);
    EXPECT_FALSE(EditorOpenOverView());
    EXPECT_TRUE(Shown("Copied objects to clipboard"));
    ASSERT_TRUE(plat::ClipboardGetText(clip, sizeof clip));
    EXPECT_STREQ(clip, "   100    -50   3   1   7  64\r\n   200   -100   3   1   8  64\r\n");
}

// The owner screen of a game view passes its keys on, as the race screens do.
namespace {
struct ViewOwner {
    ScreenProcess head;
    GameViewKeys view;
};
ScreenProcess* OwnerFrame(ScreenProcess* p) { return p; }
void OwnerKey(ScreenProcess* p, int key) {
    GameViewOnKey(&reinterpret_cast<ViewOwner*>(p)->view, key, ShiftDown != 0);
}
void Press(int key, bool shift = false) {
    if (shift) plat::PostWindowEvent(plat::WM_KEYDOWN_MSG, VK_SHIFT);
    plat::PostWindowEvent(plat::WM_KEYDOWN_MSG, key);
    plat::PostWindowEvent(plat::WM_KEYUP_MSG, key);
    if (shift) plat::PostWindowEvent(plat::WM_KEYUP_MSG, VK_SHIFT);
}
}  // namespace

TEST_F(Commands, KeysFromTheWindowQueueChangeTheGameView) {
    static_assert(GV_KEY_HOME == SC_HOME && GV_KEY_F2 == SC_SHIFT_F2 && GV_KEY_PAGE_DOWN == SC_PAGE_DOWN);
    CreateMainWindow(0);
    ViewOwner owner;
    ResetGameViewKeys(&owner.view);
    InitProcess(&owner.head, nullptr, OwnerFrame, OwnerKey, nullptr, nullptr, 1, 0);
    SetActiveScreen(&owner.head);
    GameViewKeys& view = owner.view;
    Press('V');
    Press('V');
    Press('V', true);
    Press('P');
    PumpWindowMessages();
    EXPECT_EQ(view.viewMode, 1);
    EXPECT_TRUE(view.paused);
    // A multiplayer replay: Shift+F3 (the screens' F3) doubles the speed,
    // Space pauses, and the command "/press" reaches the view the same way.
    view.replayPlayback = view.mprPlayback = true;
    view.paused = false;
    Press(VK_F1 + 2, true);
    Press(VK_SPACE);
    PumpWindowMessages();
    EXPECT_EQ(SimSpeedFactor, 2.0f);
    EXPECT_TRUE(view.paused);
    DoCommand(0, "/shift F3", CMD_SOURCE_SCRIPT);
    EXPECT_EQ(SimSpeedFactor, 4.0f);
    DoCommand(0, "/press space", CMD_SOURCE_SCRIPT);
    EXPECT_FALSE(view.paused);
    SimSpeedFactor = 1.0f;
    DestroyMainWindow();
}

// Words of a running race: joining, AI drivers, cars, setups and sirens.
TEST_F(Commands, RaceWordsCheckTheDriverAndTheCar) {
    auto& S = CommandServicesStandIn;
    SetDefaultDriverNames();
    auto Run = [](const char* line) {
        LastCommandErrorText[0] = 0;
        DoCommand(0, line, CMD_SOURCE_SCRIPT);
        return std::string(LastCommandErrorText);
    };
    EXPECT_EQ(Run("/join"), "Race is full");
    std::unique_ptr<RaceSession> race(new RaceSession);
    race->Reset();
    CurrentRace = race.get();
    // A car that is no car of the session gives way to the default car.
    Options.selectedCar[0] = 0;
    EXPECT_EQ(Run("/join"), "");
    EXPECT_STREQ(Options.selectedCar, FirstCarModelName());
    SafeCopy(Options.selectedCar, CarName(0), sizeof Options.selectedCar);
    // The join goes to race control, which wants a track to join on.
    EXPECT_EQ(Run("/join"), "");
    EXPECT_EQ(BundleMessageCount(), 0);
    // AI drivers by name: one of the list, once.
    // Nothing without a track world.
    EXPECT_EQ(Run("/ai ai 3"), "");
    EXPECT_EQ(BundleMessageCount(), 0);
    std::unique_ptr<World> world(new World);
    world->startCount = 4;
    CurrentWorld = world.get();
    EXPECT_EQ(Run("/ai Nobody"), "Unknown AI driver");
    EXPECT_EQ(Run("/ai ai 3"), "");
    EXPECT_STREQ(NextAIDriverName, "AI 3");
    EXPECT_EQ(BundleMessageCount(), 1);  // a running race asks race control for the driver
    PlayerSlot* ai = race->AddPlayer(racefix::Desc("AI 3", 7, PLAYER_LOCAL_AI));
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(Run("/ai AI 3"), "Driver already in race");
    EXPECT_EQ(Run("/aiset AI 9"), "Parameter is not valid");  // "AI" is no driver's whole name
    PlayerSlot* me = race->AddPlayer(racefix::Desc("Me", 8, PLAYER_LOCAL));
    EXPECT_EQ(Run("/join"), "Driver already in race");
    EXPECT_EQ(Run("/aiset Me 3"), "Parameter is not valid");
    // Cars: by code, when the host allows them; none once driving.
    Session.allowedCarMask = 1u;  // car 0 only
    const std::string other = std::string("/car ") + CarCode(1);
    EXPECT_EQ(Run(other.c_str()), std::string("Not allowed : ") + CarCode(1));
    Session.allowedCarMask = 3u;
    EXPECT_EQ(Run(other.c_str()), "");
    EXPECT_STREQ(Options.selectedCar, CarName(1));
    // A named setup must exist for the selected car.
    EXPECT_EQ(Run("/setup fast"), "Setup was not found");
    plat::MakeDirectory("data/setups");
    ASSERT_TRUE(testutil::WriteText(std::string("data/setups/") + CarCode(1) + "_fast.set", "x"));
    EXPECT_EQ(Run("/setup fast"), "");
    EXPECT_EQ(Options.setupIndex, -1);
    EXPECT_STREQ(Options.setupName, "fast");
    me->car = new Car;
    EXPECT_EQ(Run("/car XRG"), "Driver already in race");
    EXPECT_EQ(Run("/setup"), "Driver already in race");
    EXPECT_EQ(Run("/siren slow"), "");
    EXPECT_EQ(S.siren, 2);
    EXPECT_EQ(Run("/siren loud"), "Parameter is not valid");
    // A guest's host decides about sirens.
    LocalIsServer = 0;
    Session.connections[0].carSoundPermissions = 0;
    ClearShownMessages();
    EXPECT_EQ(Run("/siren fast"), "");
    EXPECT_EQ(S.siren, 2);
    EXPECT_TRUE(Shown("You can't use a siren"));
    LocalIsServer = 1;
    EXPECT_EQ(Run("/leave"), "Command is for multiplayer guests");
    ClearOutgoingBundle();
    EXPECT_EQ(Run("/spec"), "");
    ASSERT_EQ(BundleMessageCount(), 1);
    int length = 0;
    const uint8_t* spec = BundleMessage(0, &length);
    ASSERT_EQ(length, 4);
    EXPECT_EQ(spec[2], me->desc.playerId) << "the local driver moves to the spectators";
    // A guest leaves with its own drivers and cars.
    LocalIsServer = 0;
    EXPECT_EQ(Run("/leave"), "");
    EXPECT_EQ(race->playerCount, 0);
    LocalIsServer = 1;
    CurrentRace = nullptr;
    CurrentWorld = nullptr;
}

TEST_F(Commands, LogNamesTheDebugLogAndStartsItAfresh) {
    ASSERT_TRUE(testutil::WriteText("chat.log", "old lines\n"));
    DoCommand(0, "/log chat.log", CMD_SOURCE_KEYBOARD);
    EXPECT_TRUE(MessageLogging);
    const std::string text = testutil::ReadText("chat.log");
    EXPECT_EQ(text.find("old lines"), std::string::npos);
    EXPECT_NE(text.find("VKR : "), std::string::npos);
    LastCommandErrorText[0] = 0;
    DoCommand(0, "/log a_name_that_is_far_too_long_for_it", CMD_SOURCE_SCRIPT);
    EXPECT_STREQ(LastCommandErrorText, "Parameter is too long");
    DoCommand(0, "/log", CMD_SOURCE_KEYBOARD);
    EXPECT_FALSE(MessageLogging);
    SetLogFileName(nullptr);
}
