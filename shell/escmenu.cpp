// The in-race options menu (shell/escmenu.h).
#include "shell/escmenu.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/colour.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "race/spreplay.h"
#include "shell/buttons.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"
#include "shell/rows.h"
#include "shell/services.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "world/services.h"

EscMenu* CurrentEscMenu = nullptr;

namespace {

constexpr int KEY_ESCAPE = 27, KEY_ENTER = 13;
constexpr float kRowsTop = -0.75f, kRowStep = 0.125f;
// Race action 1 (start or restart) with value 0: a test drive of a loaded
// replay's own driver.
constexpr uint8_t RACE_ACTION = 17, RACE_ACTION_RESTART = 1;

bool LiveMultiplayerRace() { return InMultiplayer() && !MultiplayerReplayPlaying(); }

bool LocalHuman() { return CurrentRace && CurrentRace->HasLocalHuman(); }
bool OwnConnectionPlayer() { return CurrentRace && CurrentRace->HasOwnConnectionPlayer(); }

bool RaceStarted() { return CurrentRace && CurrentRace->RaceTime() > 0; }

void NoLocalDrivers() { MsgBeep(Tx(TX_3a_novtnolo)); }

// The action of a closed menu; a screen it opens is the successor.
ScreenProcess* RunAction(EscMenu* m) {
    ScreenProcess* parent = m->head.parent;
    const bool may = AuthorityFlag() || OwnConnectionPlayer();
    switch (m->result) {
        case ESC_OPTIONS: return OpenOptions(parent);
        case ESC_PITS: RequestPits(); break;
        case ESC_REPLAY:
            if (!LiveMultiplayerRace()) RestartSprReplay();
            break;
        case ESC_START:
            if (!may) {
                NoLocalDrivers();
            } else if (m->kind == ESC_MENU_LOADED_SPR) {
                if (LocalHuman()) {
                    const uint8_t packet[4] = {RACE_ACTION, RACE_ACTION_RESTART, 0, 0};
                    SendGameMessage(packet, sizeof packet);
                } else {
                    MsgBeep(Tx(TX_3a_cnttestd));
                }
            } else if (m->kind != ESC_MENU_LOADED_MPR) {
                RequestRestart();
            }
            break;
        case ESC_END:
            if (may)
                RequestEndRace();
            else
                NoLocalDrivers();
            break;
        case ESC_LEAVE: LeaveMultiplayerGame(); break;
        case ESC_SPECTATE: RequestSpectate(); break;
        case ESC_JOIN: JoinRace(); break;
        case ESC_QUALIFY:
            if (may)
                RequestQualify();
            else
                NoLocalDrivers();
            break;
        default: break;
    }
    return nullptr;
}

void Row(EscMenu* m, LangId caption, char hotKey, const char* label, float* y, int action) {
    const char* side = hotKey ? EscMenuHotKeyLabel(m, hotKey) : label;
    MenuButtonRow(&m->head, Tx(caption), side, *y, action, EscMenuChoose);
    *y += kRowStep;
}

void DrawRows(EscMenu* m) {
    const int kind = m->kind;
    float y = kRowsTop;
    Row(m, TX_3a_opselect, 'O', nullptr, &y, ESC_OPTIONS);
    if (kind == ESC_MENU_LIVE) {
        if (LocalHuman()) {
            const PlayerSlot* first = CurrentRace->FirstLocalPlayer(nullptr);
            if (first && std::strncmp(first->desc.name, Options.plyName, 8) == 0)
                Row(m, TX_3a_sel_pits, 'P', nullptr, &y, ESC_PITS);
            Row(m, TX_3a_sel_spec, 'S', nullptr, &y, ESC_SPECTATE);
        } else {
            Row(m, TX_3a_garagbtn, 'P', nullptr, &y, ESC_PITS);
            static char countdown[32];
            if (FormatJoinBlockedCountdown(countdown, sizeof countdown, Tx(TX_3a_sel_join))) {
                MenuButtonRow(nullptr, countdown, nullptr, y, 0, nullptr);
                y += kRowStep;
            } else {
                Row(m, TX_3a_sel_join, 'J', nullptr, &y, ESC_JOIN);
            }
        }
    }
    Row(m, TX_3h_sel_free, 'U', nullptr, &y, ESC_FREE_VIEW);
    if (!LiveMultiplayerRace()) Row(m, TX_3a_sel_repl, 0, "1", &y, ESC_REPLAY);
    if (kind == ESC_MENU_SESSION_REPLAY || kind == ESC_MENU_LOADED_SPR)
        Row(m, TX_3a_sel_outp, 0, nullptr, &y, ESC_LAP_DATA);
    const bool qualifying = CurrentRace && CurrentRace->qualifyingMinutes > 0;
    if (AuthorityFlag()) {
        if (kind == ESC_MENU_LOADED_SPR) {
            Row(m, TX_3a_test_drv, 0, nullptr, &y, ESC_START);
        } else if (kind != ESC_MENU_LOADED_MPR) {
            Row(m, RaceStarted() ? TX_3a_sel_rstr : TX_3a_startrac, 'R', nullptr, &y, ESC_START);
            if (qualifying) Row(m, TX_3a_hqualify, 'Q', nullptr, &y, ESC_QUALIFY);
        }
        Row(m, TX_3a_resumegm, 0, "ESC", &y, ESC_RESUME);
        WideBackButton(&m->head, ESC_END, EscMenuChoose, Tx(TX_3g_endr_btn), &InterfaceColours.buttonRed);
    } else {
        Row(m, RaceStarted() ? TX_3a_sel_rstr : TX_3a_vote_str, 'R', nullptr, &y, ESC_START);
        Row(m, TX_3a_vote_end, 'X', nullptr, &y, ESC_END);
        if (qualifying) Row(m, TX_3a_vote_qua, 'Q', nullptr, &y, ESC_QUALIFY);
        Row(m, TX_3a_resumegm, 0, "ESC", &y, ESC_RESUME);
        WideBackButton(&m->head, ESC_LEAVE, EscMenuChoose, Tx(TX_3a_leavebtn), &InterfaceColours.buttonRed);
    }
}

ScreenProcess* EscMenuFrame(ScreenProcess* process) {
    EscMenu* m = reinterpret_cast<EscMenu*>(process);
    // 1. The race is over: the menu goes with nothing to do.
    if (GameMode == GAME_LEAVING && !process->child && process->alive) {
        m->result = ESC_RESUME;
        Terminate(process);
    }
    // 2. Closed: the action, then the successor's first frame.
    if (!process->alive) {
        DialogLayer = 0;
        ScreenProcess* next = RunAction(m);
        if (CurrentEscMenu == m) CurrentEscMenu = nullptr;
        delete m;
        return next && next->frame ? next->frame(next) : next;
    }
    // 3. The rows.
    RunSub(process);
    if (!CurrentRace) return process;
    if (ProcessPrologue(process)) return process;
    static const LangId kTitles[4] = {TX_3a_esc_menu, TX_3a_repmenig, TX_3a_repmenld, TX_3a_repmenld};
    TitleBar(Tx(kTitles[m->kind >= 0 && m->kind < 4 ? m->kind : 0]), 3, 0);
    m->labelCount = 0;
    DrawRows(m);
    return process;
}

void EscMenuKey(ScreenProcess* process, int key) {
    EscMenu* m = reinterpret_cast<EscMenu*>(process);
    if (m->result != ESC_RESUME || !process->alive) return;
    if (key == '1') {
        if (!LiveMultiplayerRace()) EscMenuChoose(process, 1, ESC_REPLAY);
        return;
    }
    const bool live = m->kind == ESC_MENU_LIVE;
    const bool early = m->kind <= ESC_MENU_SESSION_REPLAY;
    int action = -1;
    switch (key) {
        case 'J': action = live ? ESC_JOIN : -1; break;
        case 'O': action = ESC_OPTIONS; break;
        case 'P': action = live ? ESC_PITS : -1; break;
        case 'Q': action = early ? ESC_QUALIFY : -1; break;
        case 'R': action = early ? ESC_START : -1; break;
        case 'S': action = live ? ESC_SPECTATE : -1; break;
        case 'U': action = ESC_FREE_VIEW; break;
        case 'X': action = ESC_END; break;
        default:
            if (key == KEY_ESCAPE || key == KEY_ENTER) DefaultProcessKey(process, key);
            return;
    }
    // The letters act only with Shift (and where their kind allows them).
    if (ShiftDown && action >= 0) EscMenuChoose(process, 1, action);
}

void EscMenuMouse(ScreenProcess* process, MouseEvent* event) {
    const EscMenu* m = reinterpret_cast<EscMenu*>(process);
    if (m->result == ESC_RESUME) ProcessButtons(process, event);
}

}  // namespace

ScreenProcess* CreateEscMenu(ScreenProcess* parent, int kind) {
    if (CurrentEscMenu) return nullptr;
    EscMenu* m = new (std::nothrow) EscMenu{};
    if (!m) return nullptr;
    CurrentEscMenu = m;
    DialogLayer = 1;
    InitProcess(&m->head, parent, EscMenuFrame, EscMenuKey, EscMenuMouse, nullptr, 1, 0);
    m->kind = kind;
    SetActiveScreen(&m->head);
    return &m->head;
}

void EscMenuChoose(ScreenProcess* menu, int, intptr_t action) {
    EscMenu* m = reinterpret_cast<EscMenu*>(menu);
    m->result = int32_t(action);
    Terminate(menu);
    if (action == ESC_FREE_VIEW && menu->parent && menu->parent->child == menu) {
        // The layout editor's free view is not built: the race goes on.
        m->result = ESC_RESUME;
    }
}

const char* EscMenuHotKeyLabel(EscMenu* m, char letter) {
    if (m->labelCount >= ESC_MENU_LABELS) return m->labels[0];
    char* label = m->labels[m->labelCount++];
    std::snprintf(label, sizeof m->labels[0], "%s %c", Tx(TX_3a_shftplus), letter);
    return label;
}
