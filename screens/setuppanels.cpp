// The setup screen's panels that shape the race: the default skill, the
// race panel (join, spectate, add computer drivers), the start grid and its
// files, the race length, qualifying and wind, the session options, the
// start test and the computer drivers' report (screens/setupscreen.h).
// Every change of the grid and of the race settings is a game message.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/carcatalogue.h"
#include "car/services.h"
#include "race/aiknowledge.h"
#include "race/gameview.h"
#include "race/gridfile.h"
#include "race/services.h"
#include "race/session.h"
#include "screens/services.h"
#include "screens/setupscreen.h"
#include "shell/buttons.h"
#include "shell/commands.h"
#include "shell/dialogs.h"
#include "shell/mainloop.h"
#include "shell/namefiles.h"
#include "shell/rows.h"
#include "shell/services.h"
#include "shell/textdialog.h"
#include "shell/uicolours.h"
#include "world/path.h"
#include "world/pathprobe.h"
#include "world/world.h"
#include "world/worldload.h"

int32_t AINameIndex = 0;

namespace {

// Game messages of the grid and the race settings.
constexpr uint8_t MSG_GRID_EDIT = 11, MSG_READY = 14, MSG_PITS = 18, MSG_QUALIFY = 27, MSG_LAPS = 28, MSG_WIND = 29,
                  MSG_PLAYER_OPTIONS = 56;
constexpr int kQualifyMinutesMax = 240;
constexpr int kWindMax = 2;
constexpr int kGridRowsFull = 25;
constexpr float kRowHeight = 0.05f;
constexpr uint32_t OPTION_PIT_STOP = 64, OPTION_CAR_RESET = 128;
const Colour kReadyColour = {160, 255, 160, 0};
constexpr int kWarnSound = 2;
const char* const kLeftArrow = "\x8B";
const char* const kRightArrow = "\x9B";

const Colour& ErrorColour() { return InterfacePalette[PAL_ERROR]; }
const Colour& Grey() { return InterfacePalette[PAL_INFO]; }

void Queue4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const uint8_t m[4] = {a, b, c, d};
    QueueGamePacket(m, 4);
}

bool RaceUnderWay() { return RaceStateWord() != 0 && CurrentGameView != nullptr; }
// The authority side (single player or the host), an administrator, or a
// session that lets guests change the settings.
bool LocalMayChange() { return AuthorityFlag() || IsLocalAdmin() || (SessionFlagsWord() & 2); }
bool MayChangeSettings(const SetupScreen* s) { return !s->hotLapping && LocalMayChange(); }
bool LocalKind(const PlayerSlot& p) { return p.desc.kind == PLAYER_LOCAL || p.desc.kind == PLAYER_LOCAL_AI; }
// The player's car choice has been played (a choice without a setup of its
// own drives the car's default setup, so the setup bytes do not tell).
bool CarInfoArrived(const PlayerSlot& p) { return p.carInfo.carName[0] != 0 && !p.carInfoSent; }

bool WorldHasAIPath() {
    const TrackPath* path = CurrentWorld ? PathWorldRoutePath() : nullptr;
    return path && path->mainCount > 0;
}

bool LayoutHasOwnStart() { return LayoutHasFinishLine(); }

void Label(float left, float top, float right, float bottom, const char* text, const Colour* colour) {
    AddButton(nullptr, left, top, right, bottom, 0, text, 0, 0, BUTTON_KIND_LABEL, colour, nullptr);
}

void Button(SetupScreen* s, float left, float top, float right, float bottom, intptr_t value, const char* text,
            const Colour* colour, ButtonHandler handler) {
    AddButton(handler ? &s->head : nullptr, left, top, right, bottom, value, text, 0, 0, BUTTON_KIND_ROW, colour,
              handler);
}

// "practice", "race %d laps", "race %d hours" of the laps byte.
void RaceLengthText(char* out, int size, int lapsByte) {
    if (lapsByte == 0) {
        SafeCopy(out, Tx(TX_3a_practice), size);
    } else if (lapsByte <= LAPS_CODE_FIRST_HOURS - 1) {
        const int laps = lapsByte <= 100 ? lapsByte : (lapsByte - 90) * 10;
        if (laps == 1)
            SafeCopy(out, Tx(TX_3a_race1lap), size);
        else
            std::snprintf(out, size_t(size), Tx(TX_3a_racexlap), laps);
    } else {
        const int hours = lapsByte - (LAPS_CODE_FIRST_HOURS - 1);
        if (hours == 1)
            SafeCopy(out, Tx(TX_3a_race1hou), size);
        else
            std::snprintf(out, size_t(size), Tx(TX_3a_racexhou), hours);
    }
}

void QualifyText(char* out, int size, int minutes) {
    if (minutes == 0)
        SafeCopy(out, Tx(TX_3a_no_quali), size);
    else if (minutes == 1)
        SafeCopy(out, Tx(TX_3a_qual1min), size);
    else
        std::snprintf(out, size_t(size), Tx(TX_3a_qualxmin), minutes);
}

const char* WindText(int wind) {
    return Tx(wind == 0 ? TX_3a_zerowind : wind == 1 ? TX_3a_low_wind : TX_3a_highwind);
}

SetupScreen* Setup(ScreenProcess* screen) { return reinterpret_cast<SetupScreen*>(screen); }

void GridFileChosen(ScreenProcess* screen, const char* name, int value) {
    if (value == 0)
        SetupGridLoad(screen, name, value);
    else
        SetupGridSave(screen, name, value);
}

// Steps 1..4 of joining; false when refused or handled (a garage was asked for).
bool JoinChecks(SetupScreen* s) {
    RaceSession* race = CurrentRace;
    if (LayoutHasOwnStart() && race && race->playerCount > 0) {
        char line[96];
        std::snprintf(line, sizeof line, "%s%s", "layout", Tx(TX_3a_ac_onest));
        Msg(line, ErrorColour());
        PlayUISound(kWarnSound);
        return false;
    }
    if (RaceUnderWay()) {
        Msg(Tx(TX_3a_araceinp), ErrorColour());
        return false;
    }
    ValidateSelectedCar();
    if (!Options.selectedCar[0]) {
        Queue4(MSG_PITS, 0, 0, 0);
        return false;
    }
    (void)s;
    return true;
}

void ToggleSessionOption(ScreenProcess*, int, intptr_t bit) {
    Options.mpFlags = int32_t(uint32_t(Options.mpFlags) ^ uint32_t(bit));
    UpdateSessionFlags();
}

bool GridHasLocalHuman() { return CurrentRace && CurrentRace->HasLocalHuman(); }

}  // namespace

// ---- Panels ------------------------------------------------------------------------------

void DrawSkillPanel(SetupScreen* s, float top) {
    Label(-0.95f, top, -0.45f, top + 0.05f, Tx(TX_3a_skillhdr), &InterfaceColours.titleGrey);
    const float y = top + 0.05f;
    const int skill = Options.skillLevel;
    std::snprintf(s->skillText, sizeof s->skillText, "%s (%d)", AISkillName(skill), skill + 1);
    AddValueButton(&s->head, -0.95f, y, -0.9f, y + 0.05f, 0, kLeftArrow, 0, 0, BUTTON_KIND_ROW,
                   &InterfaceColours.textUnselected, SetupSkillButtons);
    AddValueButton(nullptr, -0.9f, y, -0.65f, y + 0.05f, 0, s->skillText, 0, 0, BUTTON_KIND_ROW,
                   &InterfaceColours.bigText, nullptr);
    AddValueButton(&s->head, -0.65f, y, -0.6f, y + 0.05f, 1, kRightArrow, 0, 0, BUTTON_KIND_ROW,
                   &InterfaceColours.textUnselected, SetupSkillButtons);
    int ai = 0, same = 0;
    for (int i = 0; CurrentRace && i < CurrentRace->playerCount; ++i) {
        const PlayerSlot& p = CurrentRace->players[i];
        if (p.desc.kind != PLAYER_LOCAL_AI) continue;
        ++ai;
        if (p.aiSkill == skill) ++same;
    }
    const Colour* c = ai == 0          ? &InterfaceColours.textUnavailable
                      : same == ai ? &InterfaceColours.textSelected
                                   : &InterfaceColours.textUnselected;
    Button(s, -0.6f, y, -0.45f, y + 0.05f, 2, Tx(TX_3a_smallall), c, SetupSkillButtons);
}

void DrawRacePanel(SetupScreen* s, float top, float left, float right) {
    Label(left, top, right, top + 0.05f, Tx(TX_3a_race_hdr), &InterfaceColours.titleGrey);
    const float y = top + 0.05f, mid = (left + right) * 0.5f;
    const bool addAI = !s->hotLapping && WorldHasAIPath();
    if (addAI) Button(s, left, y, mid, y + 0.05f, 0, Tx(TX_3a_addaidrv), &InterfaceColours.textUnselected, SetupAddAIDriver);
    const float from = addAI ? mid : left;
    if (GridHasLocalHuman()) {
        Button(s, from, y, right, y + 0.05f, 0, Tx(TX_3g_spec_btn), &InterfaceColours.bigText, SetupSpectateAll);
    } else {
        Button(s, from, y, right, y + 0.05f, 0, Tx(TX_3a_joinrace), &BlinkNoticeColour, SetupJoinRace);
        s->defaultAction = SETUP_ENTER_JOIN;
    }
}

void DrawGridPanel(SetupScreen* s, float top) {
    RaceSession* race = CurrentRace;
    if (!race) return;
    char* header = s->gridHeader;
    const int n = race->playerCount;
    if (s->hotLapping) {
        SafeCopy(header, Tx(TX_3a_starthdr), sizeof s->gridHeader);
    } else if (InMultiplayerSession()) {
        int starts = CountStartPositions(nullptr);
        if (starts > SessionMaxCars()) starts = SessionMaxCars();
        std::snprintf(header, sizeof s->gridHeader, "%s (%d/%d)", Tx(TX_3a_starthdr), n, starts);
    } else {
        std::snprintf(header, sizeof s->gridHeader, "%s (%d)", Tx(TX_3a_starthdr), n);
    }
    Label(-0.95f, top, -0.45f, top + 0.05f, header, &InterfaceColours.titleGrey);
    if (!s->hotLapping) {
        if (!InMultiplayerSession() && !IsChangingTrack()) {
            Button(s, -0.75f, top, -0.65f, top + 0.05f, 1, Tx(TX_3a_sml_save), &InterfaceColours.textUnselected,
                   SetupGridFileButtons);
            Button(s, -0.65f, top, -0.55f, top + 0.05f, 0, Tx(TX_3a_sml_load), &InterfaceColours.textUnselected,
                   SetupGridFileButtons);
        }
        if (!InMultiplayerSession() || LocalMayChange())
            Button(s, -0.55f, top, -0.45f, top + 0.05f, -1, Tx(TX_3h_sml_clea), &InterfaceColours.textUnselected,
                   SetupGridRowAction);
    }
    const float h = n > kGridRowsFull ? kRowHeight * float(kGridRowsFull) / float(n) : kRowHeight;
    float y = top + 0.05f;
    for (int i = 0; i < n; ++i, y += h) {
        PlayerSlot& p = race->players[i];
        const bool arrived = CarInfoArrived(p) || !LocalKind(p);
        const Colour* c = !arrived                                  ? &InterfaceColours.textUnavailable
                          : ConnectionReady(p.desc.connectionId)   ? &kReadyColour
                          : race->viewedPlayer == i                 ? &InterfaceColours.textSelected
                                                                     : &InterfaceColours.textUnselected;
        Button(s, -0.95f, y, -0.9f, y + h, i, "-", c, arrived ? SetupGridRowAction : nullptr);
        if (p.desc.kind == PLAYER_LOCAL_AI) {
            Button(s, -0.9f, y, -0.85f, y + h, i, kLeftArrow, c, arrived ? SetupSkillDown : nullptr);
            AddValueButton(nullptr, -0.85f, y, -0.8f, y + h, p.aiSkill + 1, "%d", 0, 0, BUTTON_KIND_NUMBER_BUTTON, c,
                           nullptr);
            Button(s, -0.8f, y, -0.75f, y + h, i, kRightArrow, c, arrived ? SetupSkillUp : nullptr);
        } else {
            const LangId word = p.desc.kind == PLAYER_LOCAL    ? TX_3a_ptp_locl
                                : p.desc.kind == PLAYER_REMOTE ? TX_3a_ptp_remt
                                                               : TX_3a_ptp_rmai;
            Button(s, -0.9f, y, -0.75f, y + h, i, Tx(word), c, nullptr);
        }
        AddValueButton(arrived ? &s->head : nullptr, -0.75f, y, -0.5f, y + h, i, p.desc.name, 0, 1, BUTTON_KIND_ROW, c,
                       arrived ? SetupGridView : nullptr);
        if (race->viewedPlayer >= 0 && race->viewedPlayer != i && arrived)
            AddValueButton(&s->head, -0.5f, y, -0.45f, y + h, i, kLeftArrow, 0, 0, BUTTON_KIND_ROW, c, SetupGridSwap);
    }
}

void DrawSessionOptions(SetupScreen* s, float top, float) {
    Label(-0.4f, top, 0.1f, top + 0.05f, Tx(TX_3a_opselect), &InterfaceColours.titleGrey);
    struct Row {
        LangId label;
        uint32_t bit;
    };
    static const Row kRows[] = {{TX_3g_pitstopr, OPTION_PIT_STOP}, {TX_3g_carreset, OPTION_CAR_RESET}};
    float y = top + 0.05f;
    for (const Row& r : kRows) {
        Label(-0.4f, y, 0.0f, y + kRowHeight, Tx(r.label), &InterfaceColours.textUnselected);
        const bool on = (uint32_t(Options.mpFlags) & r.bit) != 0;
        AddButton(&s->head, 0.0f, y, 0.1f, y + kRowHeight, intptr_t(r.bit), Tx(on ? TX_3a_smlysbrk : TX_3a_smlnobrk), 0, 0,
                  BUTTON_KIND_ROW, &InterfaceColours.textUnselected, ToggleSessionOption);
        y += kRowHeight;
    }
}

void DrawRaceSettings(SetupScreen* s) {
    if (RaceUnderWay()) return;
    const bool edit = MayChangeSettings(s);
    const int laps = SessionLapsByte(), qualify = SessionQualifyingMinutes(), wind = SessionWind();
    RaceLengthText(s->raceLengthText, sizeof s->raceLengthText, laps);
    QualifyText(s->qualifyText, sizeof s->qualifyText, qualify);
    SafeCopy(s->windText, WindText(wind), sizeof s->windText);
    auto selector = [&](float x0, float x1, float x2, float x3, float y, const char* text, ButtonHandler handler) {
        // Plain buttons: their handler hears which mouse button clicked.
        if (edit) AddValueButton(&s->head, x0, y, x1, y + 0.05f, 0, kLeftArrow, 0, 0, BUTTON_KIND_PLAIN,
                                 &InterfaceColours.textUnselected, handler);
        AddValueButton(nullptr, x1, y, x2, y + 0.05f, 0, text, 0, 0, BUTTON_KIND_ROW, &InterfaceColours.bigText, nullptr);
        if (edit) AddValueButton(&s->head, x2, y, x3, y + 0.05f, 1, kRightArrow, 0, 0, BUTTON_KIND_PLAIN,
                                 &InterfaceColours.textUnselected, handler);
    };
    selector(0.3f, 0.4f, 0.6f, 0.7f, 0.85f, s->raceLengthText, SetupLapsButtons);
    selector(0.3f, 0.4f, 0.6f, 0.7f, 0.9f, s->windText, SetupWindButtons);
    const bool qualifying = !LayoutHasFinishLine() && laps != 0 && CurrentWorld && !CurrentWorld->IsPointToPoint();
    if (qualifying) selector(-0.15f, -0.05f, 0.15f, 0.25f, 0.9f, s->qualifyText, SetupQualifyButtons);
}

void DrawStartButton(SetupScreen* s) {
    ScreenProcess* p = &s->head;
    const bool go = MayChangeSettings(s) || !InMultiplayerSession();
    const float left = go ? 0.75f : 0.65f;
    World* w = CurrentWorld;
    const char* text = nullptr;
    if (!w) {
        text = Tx(TX_3a_no_track);
    } else if (w->IsLoading()) {
        text = LoadStatusText[0] ? LoadStatusText : Tx(TX_3a_load_brk);
    } else if (!CurrentRace || (CurrentRace->playerCount == 0 && !IsDedicatedHost())) {
        text = Tx(TX_3a_nodriver);
    } else if (RaceUnderWay()) {
        text = Tx(TX_3a_raceinpr);
    }
    if (text) {
        AddButton(nullptr, left, 0.85f, 1.0f, 1.0f, 0, text, 0, 0, BUTTON_KIND_CORNER, &InterfaceColours.textUnavailable,
                  nullptr);
        return;
    }
    if (ConnectionReady(LocalConnIndex())) {
        AddButton(p, left, 0.85f, 1.0f, 1.0f, 0, Tx(TX_3a_cancel_b), 0, 0, BUTTON_KIND_CORNER, &InterfaceColours.buttonRed,
                  [](ScreenProcess*, int, intptr_t) { SetupOnCancelReady(); });
        s->defaultAction = SETUP_ENTER_CANCEL;
        return;
    }
    const char* caption = Tx(go ? TX_3a_capitlgo : TX_3a_readybtn);
    if (CannotStartRace()) {
        AddButton(nullptr, left, 0.85f, 1.0f, 1.0f, 0, caption, 0, 0, BUTTON_KIND_CORNER,
                  &InterfaceColours.textUnavailable, nullptr);
        return;
    }
    bool someReady = false;
    for (int c = 0; c < SessionConnCount(); ++c) someReady = someReady || ConnectionReady(c);
    AddButton(p, left, 0.85f, 1.0f, 1.0f, 0, caption, 0, 0, BUTTON_KIND_CORNER,
              someReady ? &BlinkNoticeColour : &InterfaceColours.buttonGreen,
              [](ScreenProcess*, int, intptr_t) { SetupOnGo(); });
    s->defaultAction = SETUP_ENTER_GO;
}

// ---- Callbacks ------------------------------------------------------------------------------

void SetupSkillButtons(ScreenProcess*, int, intptr_t value) {
    int skill = Options.skillLevel;
    if (value == 0 && skill > 0) --skill;
    if (value == 1 && skill < AI_SKILL_LEVELS - 1) ++skill;
    Options.skillLevel = skill;
    DefaultAISkill = skill;
    if (value == 2 && CurrentRace) CurrentRace->SetAllAISkill(skill);
}

void SetupSkillDown(ScreenProcess*, int, intptr_t value) {
    RaceSession* race = CurrentRace;
    if (!race || RaceUnderWay() || value < 0 || value >= race->playerCount) return;
    PlayerSlot& p = race->players[value];
    if (p.desc.kind == PLAYER_LOCAL_AI && p.aiSkill > 0) p.SetAISkill(p.aiSkill - 1);
}

void SetupSkillUp(ScreenProcess*, int, intptr_t value) {
    RaceSession* race = CurrentRace;
    if (!race || RaceUnderWay() || value < 0 || value >= race->playerCount) return;
    PlayerSlot& p = race->players[value];
    if (p.desc.kind == PLAYER_LOCAL_AI && p.aiSkill < AI_SKILL_LEVELS - 1) p.SetAISkill(p.aiSkill + 1);
}

void SetupGridView(ScreenProcess*, int, intptr_t value) {
    RaceSession* race = CurrentRace;
    if (!race || value < 0 || value >= race->playerCount) return;
    race->viewedPlayer = int32_t(value);
    race->viewHoldTime = VIEW_HOLD_MS;
}

void SetupGridSwap(ScreenProcess*, int, intptr_t value) {
    RaceSession* race = CurrentRace;
    if (!race) return;
    const int viewed = race->viewedPlayer;
    if (viewed < 0 || viewed >= race->playerCount || value < 0 || value >= race->playerCount) return;
    if (RefuseWhileChangingTrack(Tx(TX_3a_swap_pos))) return;
    Queue4(MSG_GRID_EDIT, 1, race->players[viewed].desc.playerId, race->players[value].desc.playerId);
}

void SetupGridRowAction(ScreenProcess*, int, intptr_t value) {
    RaceSession* race = CurrentRace;
    if (!race) return;
    if (RaceUnderWay()) {
        Msg(Tx(TX_3a_araceinp), ErrorColour());
        return;
    }
    if (value < 0) {
        Queue4(MSG_GRID_EDIT, 2, 0, 0);
        return;
    }
    if (value >= race->playerCount) return;
    Queue4(MSG_GRID_EDIT, 0, race->players[value].desc.playerId, 0);
}

void SetupGridFileButtons(ScreenProcess* screen, int, intptr_t value) {
    if (value == 0)
        AskText(screen, GridFileChosen, Tx(TX_3h_gridload), 32, 0, "", 0, TEXT_DIALOG_LOAD, "data\\grids\\%s.vov");
    else
        AskText(screen, GridFileChosen, Tx(TX_3h_gridsave), 32, 1, "", 0, TEXT_DIALOG_SAVE, "data\\grids\\%s.vov");
}

void SetupGridLoad(ScreenProcess* screen, const char* name, int) {
    RaceSession* race = CurrentRace;
    if (!race || !name) return;
    if (!LoadGridFile(race, name, screen, true)) return;
    ApplyLoadedGrid();
    race->ValidatePlayers();
    SetupDropPreviewCar();
}

void SetupGridSave(ScreenProcess*, const char* name, int) {
    if (CurrentRace && name && !SaveGridFile(CurrentRace, name)) MsgErrorWithText(name);
}

void SetupLapsButtons(ScreenProcess*, int mouseEvent, intptr_t value) {
    if (LayoutHasOwnStart()) {
        char line[96];
        std::snprintf(line, sizeof line, "%s%s", "layout", Tx(TX_3a_ac_fixlp));
        Msg(line, ErrorColour());
        return;
    }
    if (RefuseWhileChangingTrack("change laps")) return;
    const int step = (mouseEvent & 3) == 2 ? 10 : 1;
    const int laps = SessionLapsByte();
    int next = laps;
    if (value == 0 && laps > 0) next = laps - step < 0 ? 0 : laps - step;
    if (value == 1 && laps < LAPS_CODE_MAX) next = laps + step > LAPS_CODE_MAX ? LAPS_CODE_MAX : laps + step;
    if (next == laps) return;
    const uint8_t m[4] = {MSG_LAPS, 0, uint8_t(next & 0xFF), uint8_t(next >> 8)};
    QueueGamePacket(m, 4);
}

void SetupQualifyButtons(ScreenProcess*, int mouseEvent, intptr_t value) {
    if (RefuseWhileChangingTrack("change qualifying time")) return;
    const int step = (mouseEvent & 3) == 2 ? 10 : 1;
    const int q = SessionQualifyingMinutes();
    int next = q;
    if (value == 0 && q > 0) next = q - step < 0 ? 0 : q - step;
    if (value == 1 && q < kQualifyMinutesMax) next = q + step > kQualifyMinutesMax ? kQualifyMinutesMax : q + step;
    if (next != q) Queue4(MSG_QUALIFY, uint8_t(next), 0, 0);
}

void SetupWindButtons(ScreenProcess*, int, intptr_t value) {
    if (RefuseWhileChangingTrack("change wind")) return;
    const int wind = SessionWind();
    if (value == 0 && wind > 0) Queue4(MSG_WIND, uint8_t(wind - 1), 0, 0);
    if (value == 1 && wind < kWindMax) Queue4(MSG_WIND, uint8_t(wind + 1), 0, 0);
}

void SetupJoinRace(ScreenProcess* screen, int, intptr_t) {
    SetupScreen* s = Setup(screen);
    if (!JoinChecks(s)) return;
    if (RefuseWhileChangingTrack(Tx(TX_3a_joinrace))) return;
    if (CurrentRace && CurrentRace->playerCount < SessionMaxCars()) SendJoinRequest(0);
}

void SetupAddAIDriver(ScreenProcess* screen, int, intptr_t) {
    SetupScreen* s = Setup(screen);
    if (!JoinChecks(s)) return;
    if (RefuseWhileChangingTrack(Tx(TX_3a_addaidrv))) return;
    RaceSession* race = CurrentRace;
    if (!race || race->playerCount >= SessionMaxCars()) return;
    if (NextAIDriverName[0]) {
        // A name asked for by the command ("/ai <name>").
    } else {
        if (!PickFreeAIName()) return;
        SafeCopy(NextAIDriverName, AIDriverNames[AINameIndex].name, sizeof NextAIDriverName);
    }
    for (int i = 0; i < race->playerCount; ++i) {
        const PlayerSlot& p = race->players[i];
        if (p.desc.connectionId == LocalConnIndex() && std::strcmp(p.desc.name, NextAIDriverName) == 0) {
            NextAIDriverName[0] = 0;
            ShowMessage(screen, Tx(TX_3a_nosamenm));
            return;
        }
    }
    SendAIJoinRequest();
    NextAIDriverName[0] = 0;
}

void SetupSpectateAll(ScreenProcess* screen, int mouseEvent, intptr_t) {
    RaceSession* race = CurrentRace;
    if (!race) return;
    for (int i = 0; i < race->playerCount; ++i)
        if (race->players[i].desc.kind == PLAYER_LOCAL) SetupGridRowAction(screen, mouseEvent, i);
}

// ---- The start test and the report ---------------------------------------------------------

void UpdateSessionFlags() {
    uint32_t flags = SESSION_FLAGS_BASE;
    if (!HotLapModeSetting) flags |= uint32_t(Options.mpFlags) & SESSION_OPTION_BITS;
    SetSessionRules(0xFFFFF, flags);
}

bool CannotStartRace() {
    const RaceSession* race = CurrentRace;
    if (!race || race->playerCount == 0) return true;
    if (!CurrentWorld || CurrentWorld->IsLoading() || CurrentWorld->configurationCount == 0) return true;
    bool local = false;
    for (int i = 0; i < race->playerCount; ++i) {
        const PlayerSlot& p = race->players[i];
        if (!LocalKind(p)) continue;
        local = true;
        if (!CarInfoArrived(p)) return true;
    }
    return !local;
}

const char* AIDriveProblem(bool checkWind) {
    if (!WorldHasAIPath()) return Tx(TX_3h_ainoxcfg);
    if (checkWind && SessionWind() > 1) return Tx(TX_3h_ainodriv);
    return nullptr;
}

bool ReportAIDrivers(SetupScreen* s) {
    RaceSession* race = CurrentRace;
    if (!race) return false;
    for (int i = 0; i < race->playerCount; ++i) {
        PlayerSlot& p = race->players[i];
        if (p.desc.kind != PLAYER_LOCAL_AI) continue;
        if (const char* problem = AIDriveProblem(true)) {
            Msg(problem, ErrorColour());
            PlayUISound(kWarnSound);
            return false;
        }
        char code[4], file[64];
        if (!CarKnowledge::MakeFileNameForCar(file, sizeof file, code, p.carInfo.carName)) return false;
        const TrackPath* path = PathWorldRoutePath();
        if (!s->knowledge.Load(file, path ? path->mainCount : 0)) {
            MsgF2(Tx(TX_3a_cnocolon), file, ErrorColour());
            s->knowledge.Clear();
            return false;
        }
        // A driver without a setup of its own drives the car's built-in one,
        // which the knowledge files are made for.
        static const CarSetup kNoSetup{};
        const bool ownSetup = std::memcmp(&p.carInfo.setup, &kNoSetup, sizeof kNoSetup) != 0;
        if (!Options.aiUsePlySetup && ownSetup && !s->knowledge.MatchesSetup(p.carInfo.setup)) {
            MsgF2("ERROR : AI driver settings do not match -", p.desc.name, ErrorColour());
            s->knowledge.Clear();
            return false;
        }
        FuelPlanContext ctx{};
        ctx.pathPresent = path && path->mainCount > 0;
        ctx.closedLap = path && (path->flags & PATH_CLOSED_LAP);
        ctx.lapsByte = SessionLapsByte();
        ctx.race = SessionLapsByte() != 0;
        ctx.pitBoxes = CurrentWorld && CurrentWorld->pitCount > 0;
        ctx.requiredStop = (SessionFlagsWord() & SESSION_PIT_STOP_REQUIRED) != 0;
        int32_t stints = 1;
        const int32_t fuel = s->knowledge.PlanFuel(ctx, CanQualify(), &stints);
        const uint8_t plan[4] = {uint8_t(fuel), uint8_t(fuel), 30, 1};
        if (std::memcmp(plan, p.desc.racePlan, 4) != 0) {
            const uint8_t m[8] = {MSG_PLAYER_OPTIONS, p.desc.playerId, 0, 0, plan[0], plan[1], plan[2], plan[3]};
            QueueGamePacket(m, 8);
        }
        const float lapShare = s->knowledge.tankCapacity > 0.0f
                                   ? s->knowledge.fuelPerLap * 100.0f / s->knowledge.tankCapacity
                                   : 0.0f;
        char lap[16];
        FormatLapTime(lap, "", 0, int(std::lround(s->knowledge.lapTime * 100.0f)), 0);
        char line[192];
        if (!Options.aiUsePlySetup) {
            const double finalDrive = 0.5 + 7.0 * double(s->knowledge.setupWord) / 65534.0;
            std::snprintf(line, sizeof line,
                          "^L%s : R %d\xB0 - F %d\xB0 - fdr %.3f - lap %s - lap fuel %.1f%% - total %d%% (%d stint%s)",
                          code, int(s->knowledge.setupByteA), int(s->knowledge.setupByteB), finalDrive, lap,
                          double(lapShare), int(fuel), int(stints), stints == 1 ? "" : "s");
        } else {
            std::snprintf(line, sizeof line, "%s : lap fuel %.1f%% - total %d%% (%d stint%s)", code, double(lapShare),
                          int(fuel), int(stints), stints == 1 ? "" : "s");
        }
        Msg(line, Grey());
        s->knowledge.Clear();
    }
    return true;
}

bool PickFreeAIName() {
    const RaceSession* race = CurrentRace;
    const int start = ((AINameIndex % AI_DRIVER_NAMES) + AI_DRIVER_NAMES) % AI_DRIVER_NAMES;
    int index = start;
    do {
        const char* name = AIDriverNames[index].name;
        bool used = name[0] == 0 || std::strcmp(name, LocalDriverName()) == 0;
        for (int i = 0; race && !used && i < race->playerCount; ++i)
            used = std::strcmp(race->players[i].desc.name, name) == 0;
        if (!used) {
            AINameIndex = index;
            return true;
        }
        index = (index + 1) % AI_DRIVER_NAMES;
    } while (index != start);
    AINameIndex = index;
    return false;
}

void ApplyLoadedGrid() {
    RaceSession* race = CurrentRace;
    if (!race) return;
    for (int i = 0; i < race->playerCount; ++i) {
        const PlayerSlot& p = race->players[i];
        if (p.desc.kind != PLAYER_LOCAL) continue;
        if (p.carInfo.carName[0]) SetSelectedCarName(p.carInfo.carName);
        Options.fuelStart = p.desc.racePlan[RACE_PLAN_START_FUEL];
    }
    SetSessionRaceSettings(race->laps, race->qualifyingMinutes, race->wind);
}

