// The entry screen (main menu): see shell/entryscreen.h.
#include "shell/entryscreen.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/cmdline.h"
#include "base/colour.h"
#include "base/debuglog.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "race/gameview.h"
#include "race/replayopen.h"
#include "race/spreplay.h"
#include "shell/buttons.h"
#include "shell/commands.h"
#include "shell/dialogs.h"
#include "shell/gameview_owner.h"
#include "shell/handover.h"
#include "shell/helpscreen.h"
#include "shell/intro.h"
#include "shell/mainloop.h"
#include "shell/rows.h"
#include "shell/services.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "world/world.h"
#include "world/worldload.h"

EntryScreen* CurrentEntryScreen = nullptr;
int32_t HostRestartState = 0;
int EntryScreenHeadlessFrames = 0;

namespace {

constexpr int KEY_ESCAPE = 27;
constexpr uint32_t kDexlinkButtonsEverywhere = 0x100;
const Colour kWhite = {255, 255, 255, 0};
// The notice colour of the host restart message.
const Colour kNoticeColour = {255, 210, 160, 0};

bool g_seen = false;

bool Opening(const EntryScreen* s) { return s->replayState != ENTRY_REPLAY_IDLE; }

void ExitAnswered(ScreenProcess* caller, int, int) { Terminate(caller); }

void TrainingEditorChosen(ScreenProcess* caller, int, int choice) {
    AddSub(caller, choice == 0 ? CreateLessonEditor(caller) : CreateLessonListEditor(caller));
}

void SinglePlayer(EntryScreen* s) {
    ScreenProcess* p = &s->head;
    if (CurrentWorld && !CurrentWorld->IsLoading() && CurrentWorld->configurationCount > 0) {
        AddSub(p, CreateSetupScreen(p));
    } else {
        s->openSetupOnReturn = 1;
        AddSub(p, OpenTrackSelect(p, 0));
    }
}

void ReplayChosenSpr(ScreenProcess* opener, const char* name, int) { OpenReplayLater(opener, name, 0); }
void ReplayChosenMpr(ScreenProcess* opener, const char* name, int) { OpenReplayLater(opener, name, 1); }

void Menu(ScreenProcess* owner, int, intptr_t value) {
    EntryScreen* s = reinterpret_cast<EntryScreen*>(owner);
    if (owner->child || Opening(s)) return;
    switch (value) {
        case ENTRY_SINGLE_PLAYER: SinglePlayer(s); break;
        case ENTRY_MULTIPLAYER: AddSub(owner, CreateMultiplayerScreen(owner)); break;
        case ENTRY_OPTIONS:
            s->resetSessionOnReturn = 1;
            AddSub(owner, OpenOptions(owner));
            break;
        case ENTRY_REPLAYS: OpenReplaysScreen(owner, ReplayChosenSpr, ReplayChosenMpr); break;
        case ENTRY_TRAINING: AddSub(owner, CreateLessonSelectScreen(owner)); break;
        case ENTRY_HOT_LAPPING:
            HotLapModeSetting = 1;
            SinglePlayer(s);
            break;
        default: break;
    }
}

void ExitButton(ScreenProcess* owner, int, intptr_t) { Terminate(owner); }

// The rows from the top: Training, Multiplayer, Single player, Hot
// lapping, Replays, Options.
void DrawMenu(EntryScreen* s) {
    ScreenProcess* p = &s->head;
    constexpr float h = 0.1f;
    CurrentRowLayout = RowLayoutRecord{0.35f, 0.9f, 0.35f, 0.9f, 0.9f, 0.9f, h};
    DrawLogo(kWhite, LOGO_BANNER, 1);
    if (FrameTopArea) {
        BackButton(p, 0, ExitButton, Tx(TX_3a_exit_btn));
        return;
    }
    struct Row {
        LangId text;
        int value;
    };
    static const Row kRows[] = {
        {TX_3a_trselect, ENTRY_TRAINING}, {TX_3a_mpselect, ENTRY_MULTIPLAYER}, {TX_3a_spselect, ENTRY_SINGLE_PLAYER},
        {TX_3a_hlselect, ENTRY_HOT_LAPPING}, {TX_3g_repl_sel, ENTRY_REPLAYS}, {TX_3a_opselect, ENTRY_OPTIONS},
    };
    float y = -3.0f * h - 0.0625f;
    for (const Row& r : kRows) {
        TabRow(p, Tx(r.text), y, r.value, Menu, &InterfaceColours.textUnselected);
        y += h + 0.025f;
    }
    BackButton(p, 0, ExitButton, Tx(TX_3a_exit_btn));
}

void DrawOpening(EntryScreen* s) {
    const float band = DrawLogo(kWhite, LOGO_BANNER, 0);
    CurrentRowLayout = RowLayoutRecord{0.2f, 0.9f, 0.2f, 0.9f, 0.9f, 0.9f, 0.1f};
    const char* text = Tx(TX_3a_loadingx);
    if (s->replayState == ENTRY_REPLAY_MEASURE)
        text = Tx(TX_3g_calcrlen);
    else if (s->replayState == ENTRY_REPLAY_LOADING)
        text = LoadStatusText;
    SafeCopy(s->statusText, text, sizeof s->statusText);
    TabRow(nullptr, s->statusText, 1.0f - band, 0, nullptr, &InterfaceColours.textUnselected);
}

// A replay that could not be opened: back to the menu.
void ReplayFailed(EntryScreen* s) {
    CancelReplayOpen();
    s->replayState = ENTRY_REPLAY_IDLE;
    s->replayName[0] = 0;
}

void StartOpenedReplay(EntryScreen* s) {
    if (!LoadReplayRace()) return ReplayFailed(s);
    s->restoreAfterReplay = ReplayOpen.format != 0 && ReplayOpen.format < 16 ? 1 : 0;
    s->replayState = ENTRY_REPLAY_LENGTH;
    // A multiplayer replay's skins: those here are loaded; for missing ones
    // the replay skins screen asks (or downloads) before the replay plays.
    if (s->multiplayerReplay && (s->replayOptions & REPLAY_OPEN_ASK_SKINS) && MissingReplaySkins() > 0 &&
        Options.replaySkins != 0) {
        if (ScreenProcess* skins = OpenReplaySkins(&s->head)) {
            AddSub(&s->head, skins);
            s->replayState = ENTRY_REPLAY_DOWNLOADS;
        }
    }
}

void ReplayStates(EntryScreen* s) {
    switch (s->replayState) {
        case ENTRY_REPLAY_ASKED: s->replayState = ENTRY_REPLAY_OPEN; break;
        case ENTRY_REPLAY_OPEN:
            if (!OpenReplay(s->replayName, s->multiplayerReplay != 0)) return ReplayFailed(s);
            if (ReplayWorldLoading())
                s->replayState = ENTRY_REPLAY_LOADING;
            else
                StartOpenedReplay(s);
            break;
        case ENTRY_REPLAY_LOADING:
            ReplayWorldLoadStep();
            if (!ReplayWorldLoading()) StartOpenedReplay(s);
            break;
        case ENTRY_REPLAY_DOWNLOADS:
            if (!s->head.child) s->replayState = ENTRY_REPLAY_LENGTH;
            break;
        case ENTRY_REPLAY_LENGTH:
            // The replays here carry their length in their summary.
            s->replayState = ENTRY_REPLAY_START;
            break;
        case ENTRY_REPLAY_MEASURE: s->replayState = ENTRY_REPLAY_START; break;
        case ENTRY_REPLAY_START:
            s->replayState = ENTRY_REPLAY_IDLE;
            LeaveAfterReplay = (s->replayOptions & REPLAY_OPEN_LOOP) ? 0 : 1;
            if (StartReplayView(&s->head)) {
                s->playing = 1;
                LogF("replay %s plays", s->replayName);
            } else {
                ReplayFailed(s);
            }
            break;
        default: break;
    }
}

// The replay's view has ended.
void ReplayEnded(EntryScreen* s) {
    if (CurrentWorld) CurrentWorld->RemoveLayoutObjects();
    if (s->restoreAfterReplay) {
        s->restoreAfterReplay = 0;
        delete CurrentWorld;
        CurrentWorld = nullptr;
    }
    s->playing = 0;
    ResetLocalSession();
}

// Step 3 of the frame: no child and no game view.
bool IdleChecks(EntryScreen* s) {
    ScreenProcess* p = &s->head;
    if (CloseAllScreens) {
        if (CloseReason == 1) {
            HostRestartState = 0;
            CloseAllScreens = 0;
            CloseReason = 0;
            HostClosing = 0;
        } else {
            HostRestartState = -1;
        }
    }
    if (s->hadChild) {
        s->hadChild = false;
        if (s->resetSessionOnReturn) {
            s->resetSessionOnReturn = 0;
            if (HostRestartState != -1) ResetLocalSession();
        }
        if (s->openSetupOnReturn) {
            s->openSetupOnReturn = 0;
            if (CurrentWorld && !CurrentWorld->IsLoading() && CurrentWorld->configurationCount > 0) {
                AddSub(p, CreateSetupScreen(p));
                return false;
            }
            HotLapModeSetting = 0;
        }
    }
    if (DedicatedMode >= 2 && HostRestartState <= 0) {
        if (HostRestartState != 0) Terminate(p);
        return false;
    }
    switch (HostRestartState) {
        case 4:
            DisconnectAllGuests();
            [[fallthrough]];
        case 2:
            Msg(Tx(TX_3a_hostrest), kNoticeColour);
            HostRestartState = 3;
            s->restartTime = ProgramTimeMs + HOST_RESTART_DELAY_MS;
            return true;
        case 3:
            if (static_cast<int32_t>(ProgramTimeMs - s->restartTime) >= 0) {
                HostRestartState = 0;
                StartMode = START_HOST;
                AddSub(p, CreateMultiplayerScreen(p));
            }
            return true;
        case -1: Terminate(p); return false;
        default: break;
    }
    HostRestartState = 0;
    if (HandOverType && StartMode == START_NORMAL) {
        OpenReplayLater(p, HandOverName, HandOverType == FILE_TYPE_SPR ? 0 : 1, HandOverReplayOptions);
        HandOverType = 0;
        HandOverReplayOptions = REPLAY_OPEN_DEFAULT;
    }
    return true;
}

ScreenProcess* EntryEnd(EntryScreen* s) {
    if (CurrentGameView) {
        GameView::RequestLeave();
        CurrentGameView->Frame();
    }
    CancelReplayOpen();
    if (CurrentEntryScreen == s) CurrentEntryScreen = nullptr;
    EntryScreenActive = false;
    delete CurrentWorld;
    CurrentWorld = nullptr;
    ScreenProcess* parent = s->head.parent;
    const bool credits = GraphicsEnabled && HostRestartState != -1;
    delete s;
    if (!credits) return nullptr;
    ScreenProcess* next = CreateCreditsScreen(parent);
    return next && next->frame ? next->frame(next) : next;
}

ScreenProcess* EntryFrame(ScreenProcess* process) {
    EntryScreen* s = reinterpret_cast<EntryScreen*>(process);
    if (!process->alive) return EntryEnd(s);
    ++s->frames;
    if (s->frames == 1) {
        Log("entry screen");
        g_seen = true;
    }
    // 1. A join asked for by a command ("/mp", "/join"): the multiplayer
    // screen. Remote control programs are served under every screen.
    if (StartMode == START_JOIN && !process->child && !s->playing && !Opening(s))
        AddSub(process, CreateMultiplayerScreen(process));
    const bool buttons = !process->child && DexlinkButtonSummary() != 0;
    DexlinkFramePoll(buttons);
    // 2. The child.
    if (!s->playing && process->child) {
        RunSub(process);
        s->hadChild = true;
        if (CloseAllScreens && process->child) return process;
    }
    EntryScreenActive = false;
    // 3. Idle: the close request, returns from children, host restarts,
    // hand-overs.
    if (!process->child && !CurrentGameView) {
        if (!IdleChecks(s) || !process->alive) return process;
        EntryScreenActive = ActiveScreen == process && !Opening(s);
    }
    // 4. A replay being opened.
    if (Opening(s) && !process->child) ReplayStates(s);
    // 5. Drawing.
    if (!CurrentGameView && !NoDraw && process->alive) {
        if (process->child) {
            if (!process->child->backgroundPicture) DrawLogo(kWhite, LOGO_BANNER, 1);
        } else if (Opening(s)) {
            DrawOpening(s);
        } else {
            DrawMenu(s);
            if (DexlinkButtonSummary()) DexlinkPutButtons(process, true);
        }
    }
    // 6. The music.
    UpdateRadio(0);
    // 7. A replay playing.
    if (s->playing) {
        if (CloseAllScreens && CurrentGameView && CurrentGameView->alive) GameView::RequestLeave();
        // A replay handed over takes the place of the one playing.
        if (HandOverType && StartMode == START_NORMAL && GameView::IsReplayViewerIdle()) GameView::RequestLeave();
        if (ReplayWorldLoading()) ReplayWorldLoadStep();
        if (CurrentGameView) CurrentGameView->Frame();
        if (process->child) RunSub(process);
        if (!CurrentGameView) ReplayEnded(s);
        if (!process->child && DexlinkButtonSummary()) DexlinkPutButtons(process, true);
    }
    // 8. Buttons asked for everywhere.
    if (process->child && (DexlinkButtonSummary() & kDexlinkButtonsEverywhere)) DexlinkPutButtons(process, false);
    // A headless run ends by itself once the menu has been up a while.
    if (EntryScreenHeadlessFrames > 0 && s->frames >= EntryScreenHeadlessFrames && !process->child &&
        !CurrentGameView && !Opening(s)) {
        Log("headless run: leaving the entry screen");
        HostRestartState = -1;
        Terminate(process);
    }
    return process;
}

void EntryKey(ScreenProcess* process, int key) {
    EntryScreen* s = reinterpret_cast<EntryScreen*>(process);
    if (CurrentGameView) {
        OwnerGameViewKey(process, key);
        return;
    }
    if (process->child || Opening(s)) return;
    if (key == KEY_ESCAPE || key == 'Q' || key == 'X') {
        if (GraphicsEnabled)
            AskYesNo(process, ExitAnswered, Tx(TX_3a_exitprog), nullptr, 0, 0, MESSAGE_MODE_NORMAL);
        else
            Terminate(process);
        return;
    }
    if (!ShiftDown) return;
    switch (key) {
        case 'B': DexlinkClearButtons(true); break;
        case 'I': DexlinkClearButtons(false); break;
        case 'N': ToggleSound(); break;
        case 'O':
            s->resetSessionOnReturn = 1;
            AddSub(process, OpenOptions(process));
            break;
        case 'T': {
            static const char* const* choices[2];  // the dialog keeps the table
            choices[0] = LanguageTable[TX_3h_lsnedtor].text;
            choices[1] = LanguageTable[TX_3h_lstedtor].text;
            AskChoice(process, TrainingEditorChosen, Tx(TX_3h_seltredt), choices, 2, 0, -1);
            break;
        }
        default: break;
    }
}

void EntryMouse(ScreenProcess* process, MouseEvent* event) {
    EntryScreen* s = reinterpret_cast<EntryScreen*>(process);
    if (CurrentGameView) {
        OwnerGameViewMouse(process, event);
        return;
    }
    if (!Opening(s)) ProcessButtons(process, event);
}

}  // namespace

bool EntryScreenSeen() { return g_seen; }

ScreenProcess* CreateEntryScreen(ScreenProcess* parent) {
    EntryScreen* s = new (std::nothrow) EntryScreen{};
    if (!s) return nullptr;
    InitProcess(&s->head, parent, EntryFrame, EntryKey, EntryMouse, "entry", 1, 0);
    CurrentEntryScreen = s;
    // A headless run that nobody sees keeps the first-run wizard for a run
    // with a window.
    if (!HeadlessProgramRun) Options.welcomeU = 0;
    if (!Options.plyName[0]) SafeCopy(Options.plyName, "unnamed", sizeof Options.plyName);
    SetSessionRules(0xFFFFF, 0);
    SetActiveScreen(&s->head);
    // A host or a join asked for on the command line: the multiplayer
    // screen opens over it and goes straight to the start-new-host form or
    // the join screen.
    if (StartMode == START_HOST || StartMode == START_JOIN) AddSub(&s->head, CreateMultiplayerScreen(&s->head));
    // A replay given as the program's argument opens before the menu shows.
    if (ReplayArgumentType && ReplayArgumentName[0]) {
        OpenReplayLater(&s->head, ReplayArgumentName, ReplayArgumentType == FILE_TYPE_SPR ? 0 : 1);
        ReplayArgumentType = 0;
    }
    RunScript("autoexec");
    return &s->head;
}

void OpenReplayLater(ScreenProcess* screen, const char* name, int multiplayer, int options) {
    EntryScreen* s = reinterpret_cast<EntryScreen*>(screen);
    if (!s || s != CurrentEntryScreen || Opening(s) || !name || !name[0]) return;
    SafeCopy(s->replayName, name, sizeof s->replayName);
    LogF("replay to open : %s", s->replayName);
    s->multiplayerReplay = multiplayer ? 1 : 0;
    s->replayOptions = uint8_t(options);
    s->replayState = ENTRY_REPLAY_ASKED;
}

// ---- The entry screen's services of the command processor ------------------------

bool EntryScreenIsIdle() {
    const EntryScreen* s = CurrentEntryScreen;
    // Without the screen: whether its frame last found itself idle in front.
    if (!s) return EntryScreenActive && !CurrentGameView;
    return s->head.alive && !s->head.child && !Opening(s) && !CurrentGameView;
}

// A command has nobody to choose a track: the selected one loads while
// the setup screen opens.
void OpenSetupFromEntry() {
    EntryScreen* s = CurrentEntryScreen;
    if (!EntryScreenIsIdle()) return;
    // The world that the setup screen takes is the selected track: one
    // chosen by a command since the world was loaded is loaded now.
    char name[32], code[8];
    int configuration = 1, variant = 0, weather = 0;
    const bool selected =
        SelectedTrackWorld(name, sizeof name, code, sizeof code, &configuration, &variant, &weather);
    const World* w = CurrentWorld;
    if (!w || (selected && (CompareNoCase(w->trackName, name) != 0 || w->configuration != configuration ||
                            w->variant != uint32_t(variant) || w->environment != weather)))
        LoadSelectedTrack();
    SetupOpenedByCommand = true;
    AddSub(&s->head, CreateSetupScreen(&s->head));
    SetupOpenedByCommand = false;
}
