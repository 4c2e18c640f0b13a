// The multiplayer menu and the host options screen of a running host.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/cmdline.h"
#include "base/colour.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "net/bans.h"
#include "net/hostsettings.h"
#include "net/joinscreen.h"
#include "net/hostlist.h"
#include "net/hostregistration.h"
#include "net/masterlink.h"
#include "net/hosting_standin.h"
#include "net/master.h"
#include "net/mpscreens.h"
#include "net/netupdate.h"
#include "net/session.h"
#include "race/services.h"
#include "screens/options_tabs.h"
#include "shell/buttons.h"
#include "shell/dialogs.h"
#include "shell/display.h"
#include "shell/entryscreen.h"
#include "shell/mainloop.h"
#include "shell/rows.h"
#include "shell/services.h"
#include "shell/textdialog.h"
#include "shell/uicolours.h"

MultiplayerScreen* CurrentMultiplayerScreen = nullptr;
HostOptionsScreen* CurrentHostOptions = nullptr;

namespace {

constexpr int kLayout = 6;
constexpr float kFirstRow = -0.75f;
constexpr float kRow = 0.05f;
constexpr int kFindUserBytes = 24;
constexpr int kUserNameLeast = 3;
constexpr int kInputModeHostOptions = 2;
constexpr int kKeyEscape = 27;

InterfaceColoursRecord& C = InterfaceColours;

const TxCaptions& CarSkinCaptions() {
    static const TxCaptions c{TX_3a_smalloff, TX_3o_opt__512, TX_3o_opt_1024};
    return c;
}
const TxCaptions& HelmetSkinCaptions() {
    static const TxCaptions c{TX_3a_smalloff, TX_3o_opt__256, TX_3o_opt__512};
    return c;
}

MultiplayerScreen* Menu(ScreenProcess* p) { return reinterpret_cast<MultiplayerScreen*>(p); }

void OpenStartHostForm(MultiplayerScreen* s) {
    ApplyWindowWhileConnecting(s);
    AddSub(&s->head, OpenStartNewHost(&s->head));
}

// ---- The skin download options ------------------------------------------------------------

void SkinOptionChosen(ScreenProcess* p, bool helmets) {
    MultiplayerScreen* s = Menu(p);
    const int value = helmets ? Options.helmetSkins : Options.autoGetSkins;
    if (value == 2) {
        s->confirming = helmets ? 2 : 1;
        AddSub(p, OpenConfirmHelp(p, Tx(TX_3g_highresd), "skin_info"));
        return;
    }
    (helmets ? s->previousHelmetSkins : s->previousCarSkins) = value;
}

void OnCarSkins(ScreenProcess* p, int, intptr_t) { SkinOptionChosen(p, false); }
void OnHelmetSkins(ScreenProcess* p, int, intptr_t) { SkinOptionChosen(p, true); }

// The high resolution stands only when its help screen was accepted.
void ResolveConfirmation(MultiplayerScreen* s) {
    const bool helmets = s->confirming == 2;
    int32_t& option = helmets ? Options.helmetSkins : Options.autoGetSkins;
    int32_t& previous = helmets ? s->previousHelmetSkins : s->previousCarSkins;
    if (ConfirmHelpAccepted())
        previous = option;
    else
        option = previous;
    s->confirming = 0;
}

// ---- Find user ------------------------------------------------------------------------------

void UserToFind(ScreenProcess* p, const char* text, int) {
    if (!text || int(std::strlen(text)) < kUserNameLeast) {
        ShowMessage(p, Tx(TX_3a_validnam));
        return;
    }
    SafeCopy(Options.findUser, text, sizeof Options.findUser);
    ApplyWindowWhileConnecting(Menu(p));
    OpenJoinScreen(p, "", "", "", JOIN_KIND_FIND_USER, 0);
}

// The host as last joined: its address (or name), port and password.
void ReconnectAfterSession(ScreenProcess* p) {
    ReconnectRequested = false;
    char host[32], port[6], password[16];
    SafeCopy(host, JoinSettings.byHostName ? JoinSettings.hostName : JoinSettings.hostIp, sizeof host);
    SafeCopy(port, JoinSettings.hostPort, sizeof port);
    SafeCopy(password, JoinSettings.password, sizeof password);
    ApplyWindowWhileConnecting(Menu(p));
    OpenJoinScreen(p, host, port, password, JOIN_KIND_RECONNECT, 0);
}

void OnMenuButton(ScreenProcess* p, int, intptr_t value) { MultiplayerMenuChoice(p, int(value)); }

void DrawMenu(MultiplayerScreen* s) {
    ScreenProcess* p = &s->head;
    TitleBar(Tx(TX_3a_mpselect), kLayout, 0);
    float y = kFirstRow;
    RowText(CurrentRowLayout.labelLeft, y, CurrentRowLayout.labelRight, "Registered user name :", &C.textUnselected);
    RowText(CurrentRowLayout.valueLeft, y, CurrentRowLayout.valueRight + 0.3f, RegisteredUserName()[0] ? RegisteredUserName() : "-",
            &C.textString, true);
    y += 2 * kRow;
    if (!HeadsetViewShown()) {
        LabelValueRow(p, Tx(TX_3a_windocon), y, &Options.windowedLink, 2, NoYesCaptions.table(), nullptr, 0);
        y += kRow;
    }
    ValueRow(p, Tx(TX_3g_car_skin), y, &Options.autoGetSkins, 3, CarSkinCaptions().table(), OnCarSkins, 0, 0);
    y += kRow;
    ValueRow(p, Tx(TX_3g_hel_skin), y, &Options.helmetSkins, 3, HelmetSkinCaptions().table(), OnHelmetSkins, 0, 0);
    y += 2 * kRow;
    if (!DedicatedMode) {
        SelectRowLayout(3);
        const struct {
            const char* caption;
            int choice;
        } entries[] = {{"Display list of hosts", MP_CHOICE_HOST_LIST},
                       {Tx(TX_3a_joingame), MP_CHOICE_JOIN_HOST},
                       {Tx(TX_3a_startnew), MP_CHOICE_START_HOST},
                       {Tx(TX_3a_finduser), MP_CHOICE_FIND_USER}};
        for (const auto& e : entries) {
            MenuButtonRow(p, e.caption, nullptr, y, e.choice, OnMenuButton);
            y += 0.12f;
        }
        SelectRowLayout(kLayout);
    }
    BackButton(p, MP_CHOICE_BACK, OnMenuButton);
}

ScreenProcess* MenuFrame(ScreenProcess* p) {
    MultiplayerScreen* s = Menu(p);
    // 2. Ending.
    if (!p->alive) {
        ClearHostList();
        RestoreDisplayAfterConnecting(s->restoreWindowed);
        FreeHostScreen(s, CurrentMultiplayerScreen);
        return nullptr;
    }
    // 1. Closing: not before every connect worker has ended.
    if (s->closing) {
        if (p->child) RemoveSub(p, "MultiplayerScreen");
        EndMultiplayerNetworkUser();
        const int busy = BusyConnectSlots();
        if (busy == 0) {
            Terminate(p);
            return p;
        }
        if (busy == 1)
            SafeCopy(s->title, Tx(TX_3a_cls1conn), sizeof s->title);
        else
            std::snprintf(s->title, sizeof s->title, Tx(TX_3a_clsxconn), busy);
        TitleBar(s->title, kLayout, 1);
        return p;
    }
    // 4. The child runs; a high resolution waits for its answer.
    if (p->child) {
        RunSub(p);
        return p;
    }
    if (s->confirming) ResolveConfirmation(s);
    // 5. The track chosen: the form follows.
    if (s->hostAfterTrack) {
        s->hostAfterTrack = false;
        char name[32], code[8];
        int configuration = 0, variant = 0, weather = 0;
        if (SelectedTrackWorld(name, sizeof name, code, sizeof code, &configuration, &variant, &weather)) {
            OpenStartHostForm(s);
            return p;
        }
    }
    // 6. A join handed over by a second start.
    if (TakeLinkJoin()) {
        OpenJoinScreen(p, JoinSettings.hostIp, JoinSettings.hostPort, JoinSettings.password, JOIN_KIND_HOST, 0);
        return p;
    }
    // 8. The program closes: it ends unless an unwinding (a host restart)
    // was asked for already.
    if (CloseAllScreens || HostRestartState != 0) {
        if (CloseAllScreens && HostRestartState == 0) HostRestartState = -1;
        Terminate(p);
        return p;
    }
    // A guest whose first synchronisation failed joins the same host again.
    if (ReconnectRequested && !Session.multiplayer) {
        ReconnectAfterSession(p);
        return p;
    }
    // 9. A session runs: the game setup screen.
    if (Session.multiplayer) {
        AddSub(p, CreateSetupScreen(p));
        if (p->child) return p;
    }
    // 10. The menu.
    DrawMenu(s);
    return p;
}

void MenuKey(ScreenProcess* p, int key) {
    if (p->child || Menu(p)->closing) return;
    if (key == kKeyEscape || key == 13 || key == 'Q' || key == 'q' || key == 'X' || key == 'x')
        MultiplayerMenuChoice(p, MP_CHOICE_BACK);
}

void MenuMouse(ScreenProcess* p, MouseEvent* e) {
    if (!Menu(p)->closing) ProcessButtons(p, e);
}

// ---- The host options screen ------------------------------------------------------------------

HostOptionsScreen* Options_(ScreenProcess* p) { return reinterpret_cast<HostOptionsScreen*>(p); }

void OnHostOptionsButton(ScreenProcess* p, int, intptr_t value) {
    if (value == 1) {
        HostOptionsConnect(p);
    } else if (value == 2) {
        AddSub(p, OpenBanEditor(p));
    } else {
        Terminate(p);
    }
}

ScreenProcess* HostOptionsFrame(ScreenProcess* p) {
    HostOptionsScreen* s = Options_(p);
    if (!p->alive) {
        PopInputMode();
        FreeHostScreen(s, CurrentHostOptions);
        return nullptr;
    }
    if (RunChildFirst(p)) return p;
    TitleBar(Options.gameName, kLayout, 1);
    if (s->state == 1) {
        RowText(-0.5f, 0.75f, 0.5f, Tx(TX_3a_connects), &C.textUnselected);
        const int outcome = HostRegistrationOutcome();
        if (outcome == -1) {
            ShowMasterError(p);
            s->state = 0;
            CloseMasterLink();
        } else if (outcome == -2) {
            ShowRegistrationError(p);
            s->state = 0;
            CloseMasterLink();
        } else if (outcome == 1) {
            s->state = 0;
        }
        return p;
    }
    float y = kFirstRow;
    const bool connected = MasterLinkUp();
    if (RegistrationThreadRunning()) {
        RowText(CurrentRowLayout.labelLeft, y, 0.5f, Tx(TX_3g_autoreco), &C.textUnselected);
    } else {
        RowText(CurrentRowLayout.labelLeft, y, CurrentRowLayout.labelRight,
                Tx(connected ? TX_3a_yesconnm : TX_3a_notconnm), &C.textUnselected);
        if (Options.connToMaster != 0)
            AddButton(p, CurrentRowLayout.valueLeft, y, CurrentRowLayout.valueRight, y + kRow, 1, "connect", 0, 0,
                      BUTTON_KIND_ROW, &C.bigText, OnHostOptionsButton);
    }
    y += kRow;
    HostVisibilityRows(p, &y, !connected);
    const char* bans = BanList.count ? FrameLinef(Tx(TX_3a_num_bans), BanList.count) : Tx(TX_3a_zerobans);
    RowText(CurrentRowLayout.labelLeft, y, CurrentRowLayout.labelRight, bans, &C.textUnselected, true);
    AddButton(p, CurrentRowLayout.valueLeft, y, CurrentRowLayout.valueRight, y + kRow, 2, Tx(TX_3a_editbans), 0, 0,
              BUTTON_KIND_ROW, &C.bigText, OnHostOptionsButton);
    y += 1.5f * kRow;
    HostSettingsRows(p, &y, true);
    BackButton(p, 0, OnHostOptionsButton);
    return p;
}

constexpr int kFrameLines = 128, kFrameLineBytes = 96;
char g_frameLines[kFrameLines][kFrameLineBytes];
int g_frameLineNext = 0;
uint32_t g_frameLineFrame = 0;

}  // namespace

char* FrameLine() {
    if (g_frameLineFrame != FrameCount) {
        g_frameLineFrame = FrameCount;
        g_frameLineNext = 0;
    }
    char* line = g_frameLines[g_frameLineNext];
    g_frameLineNext = (g_frameLineNext + 1) % kFrameLines;
    line[0] = 0;
    return line;
}

const char* FrameLinef(const char* format, ...) {
    char* line = FrameLine();
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, kFrameLineBytes, format, args);
    va_end(args);
    return line;
}

ScreenProcess* CreateMultiplayerScreen(ScreenProcess* parent) {
    if (CurrentMultiplayerScreen) return nullptr;
    MultiplayerScreen* s = new (std::nothrow) MultiplayerScreen{};
    if (!s) return nullptr;
    InitProcess(&s->head, parent, MenuFrame, MenuKey, MenuMouse, "multi", 0, 0);
    s->previousCarSkins = Options.autoGetSkins;
    s->previousHelmetSkins = Options.helmetSkins;
    CurrentMultiplayerScreen = s;
    SetActiveScreen(&s->head);
    if (StartMode == START_HOST) {
        OpenStartHostForm(s);
    } else if (StartMode == START_JOIN) {
        // The host by its address, or by its name (through the master
        // server).
        ApplyWindowWhileConnecting(s);
        const char* host = Options.addressName ? Options.serverName : Options.serverIp;
        OpenJoinScreen(&s->head, host, Options.serverPort, JoinPassword, JOIN_KIND_HOST, 0);
        StartMode = START_NORMAL;
    }
    return &s->head;
}

void MultiplayerMenuChoice(ScreenProcess* screen, int choice) {
    MultiplayerScreen* s = Menu(screen);
    switch (choice) {
        case MP_CHOICE_BACK: s->closing = true; break;
        case MP_CHOICE_START_HOST: {
            char name[32], code[8];
            int configuration = 0, variant = 0, weather = 0;
            const bool track =
                SelectedTrackWorld(name, sizeof name, code, sizeof code, &configuration, &variant, &weather);
            if (!GraphicsEnabled) {
                if (!track) {
                    Msg("no track", InterfacePalette[PAL_ERROR]);
                    return;
                }
                AddSub(screen, OpenStartNewHost(screen));
            } else if (!track) {
                s->hostAfterTrack = true;
                AddSub(screen, OpenTrackSelect(screen, 0));
            } else {
                OpenStartHostForm(s);
            }
            break;
        }
        case MP_CHOICE_JOIN_HOST:
            ApplyWindowWhileConnecting(s);
            OpenJoinScreen(screen, "", "", "", JOIN_KIND_HOST, 0);
            break;
        case MP_CHOICE_HOST_LIST:
            ApplyWindowWhileConnecting(s);
            AddSub(screen, OpenHostList(screen));
            break;
        case MP_CHOICE_FIND_USER:
            AskText(screen, UserToFind, Tx(TX_3a_userfind), kFindUserBytes, 0, Options.findUser, 0,
                    TEXT_DIALOG_PLAIN, nullptr);
            break;
        default: break;
    }
}

bool HeadsetViewShown() { return VrViewActive() && !VrView2D(); }

bool GoWindowedForConnecting() {
    if (!Options.windowedLink || HeadsetViewShown() || Options.startWindowed || !GraphicsEnabled) return false;
    PendingDisplay.goWindowed = true;
    return true;
}

void RestoreDisplayAfterConnecting(bool switched) {
    if (switched && Options.startWindowed) PendingDisplay.fullscreenMode = DisplayModeIndex;
}

void ApplyWindowWhileConnecting(MultiplayerScreen* screen) {
    if (screen && GoWindowedForConnecting()) screen->restoreWindowed = true;
}

ScreenProcess* OpenHostOptions(ScreenProcess* parent) {
    if (CurrentHostOptions) return nullptr;
    HostOptionsScreen* s = new (std::nothrow) HostOptionsScreen{};
    if (!s) return nullptr;
    InitProcess(&s->head, parent, HostOptionsFrame, DefaultProcessKey, ProcessButtonsForward, "multi", 0, 0);
    CurrentHostOptions = s;
    PushInputMode(kInputModeHostOptions);
    LoadBans();
    SetActiveScreen(&s->head);
    return &s->head;
}

void HostOptionsConnect(ScreenProcess* screen) {
    HostOptionsScreen* s = Options_(screen);
    if (MasterLinkUp()) {
        SetMasterLinkClosedByUser(true);
        CloseMasterLink();
        return;
    }
    SetMasterLinkClosedByUser(false);
    if (!StartHostRegistration()) {
        s->state = 0;
        CloseMasterLink();
        Msg(Tx(TX_3a_errmthrd), InterfacePalette[PAL_ERROR]);
        return;
    }
    s->state = 1;
}
