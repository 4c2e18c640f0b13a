// The replays screen (screens/replays.h).
#include "screens/replays.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/datafile.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "platform/files.h"
#include "race/raceinfo.h"
#include "race/services.h"
#include "race/session.h"
#include "screens/tracktable.h"
#include "shell/buttons.h"
#include "shell/dialogs.h"
#include "shell/handover.h"
#include "shell/mainloop.h"
#include "shell/rows.h"
#include "shell/textdialog.h"
#include "shell/uicolours.h"
#include "world/services.h"

ReplaysScreen* CurrentReplaysScreen = nullptr;
int ReplaysSortOrder = 1;

namespace {

constexpr int LIST_ALL = 0, LIST_SPR = 1, LIST_MPR = 2;
constexpr float kRowHeight = 0.05f;
constexpr float kListTop = -0.875f;
constexpr int kWarnSound = 2;

int g_lastKind = 0;
char g_lastName[REPLAY_NAME_MAX + 1] = "";

bool Multi(const ReplaysScreen* s, int row) {
    return row >= 0 && row < s->files.count && s->files.entries[row].secondWildcard != 0;
}

// The list by the option: single-player, multiplayer or both, the second
// pattern's entries flagged multiplayer.
void Fill(ReplaysScreen* s) {
    const int mode = ReplaysSortOrder ? FILE_LIST_NEWEST_FIRST : FILE_LIST_BY_NAME;
    s->files.Clear();
    switch (Options.allSprMpr) {
        case LIST_SPR: s->files.Fill("data\\spr\\*.spr", mode, REPLAY_NAME_MAX, nullptr, false, nullptr, false); break;
        case LIST_MPR:
            s->files.Fill("data\\mpr\\*.mpr", mode, REPLAY_NAME_MAX, nullptr, false, nullptr, false);
            s->files.MarkAll();
            break;
        default:
            s->files.Fill("data\\spr\\*.spr", mode, REPLAY_NAME_MAX, nullptr, false, "data\\mpr\\*.mpr", false);
            break;
    }
}

void Path(char* out, int size, const char* name, bool multi) {
    std::snprintf(out, size_t(size), multi ? "data\\mpr\\%s.mpr" : "data\\spr\\%s.spr", name);
}

void Append(TextBlock* b, const char* text) {
    const size_t used = std::strlen(b->text);
    if (used + 1 < sizeof b->text) SafeCopy(b->text + used, text, int(sizeof b->text - used));
}

void Describe(ReplaysScreen* s, int row) {
    TextBlock& d = s->description;
    d.Clear();
    d.kind = LanguageCodePageIndex() < 0 ? 0 : LanguageCodePageIndex();
    const FileListEntry& e = s->files.entries[row];
    const bool multi = Multi(s, row);
    char path[96];
    Path(path, sizeof path, e.name, multi);
    ReplayInfo info{};
    const char* error = multi ? ReadMprInfo(path, &info) : ReadSprInfo(path, &info, false);
    char line[160];
    if (error) {
        const size_t n = std::strlen(error);
        if (n > 0 && error[n - 1] == ':')
            std::snprintf(line, sizeof line, "%s %s", error, e.name);
        else
            SafeCopy(line, error, sizeof line);
        Append(&d, line);
        return;
    }
    std::snprintf(line, sizeof line, "^7%s\n\n", e.name);
    Append(&d, line);
    std::snprintf(line, sizeof line, "%s\n", info.trackName);
    Append(&d, line);
    const int track = FindTrack(info.trackName);
    if (track >= 0) {
        int configuration = info.configuration;
        const int count = TrackTable[track].configurationCount;
        if (configuration < 1) configuration = 1;
        if (configuration > count) configuration = count;
        const char* config = TrackTable[track].configurationNames[configuration - 1];
        static const char* const kVariant[4] = {"", "REV", "X", "Y"};
        const int variant = info.configurationFlags & 3;
        if (variant)
            std::snprintf(line, sizeof line, "%s %s\n", config, kVariant[variant]);
        else
            std::snprintf(line, sizeof line, "%s\n", config);
        Append(&d, line);
    }
    Append(&d, "\n");
    if (info.hotLap) {
        Append(&d, Tx(TX_3a_tit_hotl));
        Append(&d, "\n");
    } else {
        const char* kind = Tx(multi ? TX_3a_mpselect : TX_3a_spselect);
        if (info.playerCount != 1)
            std::snprintf(line, sizeof line, "%s (%d)\n", kind, info.playerCount);
        else
            std::snprintf(line, sizeof line, "%s\n", kind);
        Append(&d, line);
        Append(&d, Tx(info.wind == 0 ? TX_3a_zerowind : info.wind == 1 ? TX_3a_low_wind : TX_3a_highwind));
        Append(&d, "\n");
        if (info.laps == 0)
            SafeCopy(line, Tx(TX_3a_practice), sizeof line);
        else if (info.laps < LAPS_CODE_FIRST_HOURS)
            std::snprintf(line, sizeof line, Tx(TX_3a_racexlap), info.laps <= 100 ? info.laps : (info.laps - 90) * 10);
        else
            std::snprintf(line, sizeof line, Tx(TX_3a_racexhou), info.laps - (LAPS_CODE_FIRST_HOURS - 1));
        Append(&d, line);
        Append(&d, "\n\n");
    }
    char time[24];
    FormatLapTime(time, "", 0, int(info.replayLength), 0);
    char version[VERSION_TEXT_BYTES + 1] = {};
    std::memcpy(version, info.version, VERSION_TEXT_BYTES);
    std::snprintf(line, sizeof line, "VKR %s - %s", version, time);
    Append(&d, line);
}

void Choose(ReplaysScreen* s, int row) {
    s->selected = row;
    s->description.Clear();
    if (row < 0 || row >= s->files.count) return;
    SetLastReplay(Multi(s, row) ? 1 : 0, s->files.entries[row].name);
    Describe(s, row);
}

void CloseScreen(ScreenProcess* owner, int, intptr_t) { Terminate(owner); }

void SortBy(ScreenProcess* owner, int, intptr_t order) {
    ReplaysSortOrder = int(order);
    RefreshReplaysList(reinterpret_cast<ReplaysScreen*>(owner));
}

void ListBy(ScreenProcess* owner, int, intptr_t listing) {
    Options.allSprMpr = int32_t(listing);
    RefreshReplaysList(reinterpret_cast<ReplaysScreen*>(owner));
}

void Rename(ScreenProcess* owner, int, intptr_t) {
    ReplaysScreen* s = reinterpret_cast<ReplaysScreen*>(owner);
    if (s->selected < 0 || s->selected >= s->files.count) return;
    AskText(owner, ReplaysRenameTo, Tx(TX_3g_newnmrep), REPLAY_NAME_MAX, 0, s->files.entries[s->selected].name, 0,
            TEXT_DIALOG_PLAIN, nullptr);
}

void Delete(ScreenProcess* owner, int, intptr_t) {
    ReplaysScreen* s = reinterpret_cast<ReplaysScreen*>(owner);
    if (s->selected < 0 || s->selected >= s->files.count) return;
    AskYesNo(owner, ReplaysDeleteAnswered, Tx(TX_3g_deletrep), s->files.entries[s->selected].name, 0, 0,
             MESSAGE_MODE_USER_DETAIL);
}

ScreenProcess* ReplaysFrame(ScreenProcess* process) {
    ReplaysScreen* s = reinterpret_cast<ReplaysScreen*>(process);
    if (!process->alive) {
        if (CurrentReplaysScreen == s) CurrentReplaysScreen = nullptr;
        delete s;
        return nullptr;
    }
    if (process->child) {
        RunSub(process);
        return process;
    }
    if (HandOverType) {
        Terminate(process);
        return process;
    }
    if (ProcessPrologue(process)) return process;
    const int listing = Options.allSprMpr;
    TitleBar(Tx(listing == LIST_SPR ? TX_3a_tit_sprs : listing == LIST_MPR ? TX_3a_tit_mprs : TX_3g_repl_sel), 0, 0);
    float right = 0.95f;
    if (s->files.count > REPLAYS_ROWS) {
        ListRow(process, 0.2f, 0.925f, -0.875f, 0.95f, 0.875f, &s->firstRow, REPLAYS_ROWS, s->files.count);
        right = 0.925f;
    }
    if (s->firstRow > s->files.count - REPLAYS_ROWS) s->firstRow = s->files.count - REPLAYS_ROWS;
    if (s->firstRow < 0) s->firstRow = 0;
    float y = kListTop;
    for (int row = s->firstRow; row < s->files.count && row < s->firstRow + REPLAYS_ROWS; ++row, y += kRowHeight) {
        const FileListEntry& e = s->files.entries[row];
        const Colour* c = row == s->selected ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected;
        const float nameRight = listing == LIST_ALL ? 0.65f : 0.75f;
        AddValueButton(process, 0.2f, y, nameRight, y + kRowHeight, row, e.name, 0, 1, BUTTON_KIND_PLAIN, c,
                       ReplaysSelectRow);
        if (listing == LIST_ALL)
            AddValueButton(process, 0.65f, y, 0.75f, y + kRowHeight, row, Multi(s, row) ? "MPR" : "SPR", 0, 0,
                           BUTTON_KIND_PLAIN, c, ReplaysSelectRow);
        AddValueButton(process, 0.75f, y, right, y + kRowHeight, row, e.dateText, 0, 2, BUTTON_KIND_PLAIN, c,
                       ReplaysSelectRow);
    }
    AddButton(process, 0.2f, -0.95f, 0.75f, -0.9f, 0, Tx(TX_3a_namesort), 0, 0, BUTTON_KIND_PLAIN,
              ReplaysSortOrder == 0 ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected, SortBy);
    AddButton(process, 0.75f, -0.95f, 0.95f, -0.9f, 1, Tx(TX_3a_datesort), 0, 0, BUTTON_KIND_PLAIN,
              ReplaysSortOrder == 1 ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected, SortBy);
    static const char* const kListing[3] = {"ALL", "SPR", "MPR"};
    static const float kListingX[4] = {0.2f, 0.45f, 0.7f, 0.95f};
    for (int i = 0; i < 3; ++i)
        AddValueButton(process, kListingX[i], 0.9f, kListingX[i + 1], 0.95f, i, kListing[i], 0, 0, BUTTON_KIND_PLAIN,
                       listing == i ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected, ListBy);
    const bool chosen = s->selected >= 0 && s->selected < s->files.count;
    if (chosen)
        AddButton(process, -1.0f, 0.675f, -0.75f, 0.825f, 0, Tx(TX_3g_play_btn), 0, 0, BUTTON_KIND_CORNER,
                  &InterfaceColours.buttonGreen, ReplaysPlay);
    AddButton(process, -1.0f, 0.85f, -0.75f, 1.0f, 0, Tx(TX_3a_cancel_b), 0, 0, BUTTON_KIND_CORNER,
              &InterfaceColours.buttonRed, CloseScreen);
    if (chosen && s->description.text[0] && !VrFlag()) {
        float top = -0.65f;
        DrawTextBlockBoxed(&s->description, -0.5f, 0.1f, &top, kRowHeight, &InterfaceColours.bigText, 24, 0);
        top += 0.025f;
        AddButton(process, -0.2f, top, -0.05f, top + kRowHeight, 0, Tx(TX_3a_del_butt), 0, 0, BUTTON_KIND_PLAIN,
                  &InterfaceColours.bigText, Delete);
        AddButton(process, -0.05f, top, 0.1f, top + kRowHeight, 0, Tx(TX_3g_rename_b), 0, 0, BUTTON_KIND_PLAIN,
                  &InterfaceColours.bigText, Rename);
    }
    return process;
}

void ReplaysKey(ScreenProcess* process, int key) {
    if (key == 13)
        ReplaysPlay(process, 1, 0);
    else if (key == 27 || key == 'Q' || key == 'X')
        Terminate(process);
}

}  // namespace

void SetLastReplay(int kind, const char* name) {
    g_lastKind = kind ? 1 : 0;
    SafeCopy(g_lastName, name ? name : "", sizeof g_lastName);
}
const char* LastReplayName() { return g_lastName; }
int LastReplayKind() { return g_lastKind; }

void RefreshReplaysList(ReplaysScreen* s) {
    Fill(s);
    s->firstRow = 0;
    s->selected = -1;
    s->description.Clear();
    for (int i = 0; g_lastName[0] && i < s->files.count; ++i) {
        if (CompareNoCase(s->files.entries[i].name, g_lastName) != 0 || (Multi(s, i) ? 1 : 0) != g_lastKind) continue;
        Choose(s, i);
        if (i > REPLAYS_ROWS) s->firstRow = i - (REPLAYS_ROWS - 1);
        break;
    }
}

ReplaysScreen* CreateReplaysScreen(ScreenProcess* parent, ReplayChosenHandler single, ReplayChosenHandler multi) {
    if (CurrentReplaysScreen) return nullptr;
    ReplaysScreen* s = new (std::nothrow) ReplaysScreen{};
    if (!s) return nullptr;
    CurrentReplaysScreen = s;
    s->selected = -1;
    InitProcess(&s->head, parent, ReplaysFrame, ReplaysKey, ProcessButtonsForward, "replay", 1, 0);
    s->playSingle = single;
    s->playMulti = multi;
    RefreshReplaysList(s);
    SetActiveScreen(&s->head);
    return s;
}

ScreenProcess* OpenReplaysScreen(ScreenProcess* parent, ReplayChosenHandler single, ReplayChosenHandler multi) {
    if (!parent || parent->child) return parent ? parent->child : nullptr;
    ReplaysScreen* s = CreateReplaysScreen(parent, single, multi);
    if (!s) return nullptr;
    AddSub(parent, &s->head);
    return &s->head;
}

bool IsReplaysScreenTop() { return CurrentReplaysScreen && !CurrentReplaysScreen->head.child; }

void RefreshReplaysScreen() {
    if (CurrentReplaysScreen) RefreshReplaysList(CurrentReplaysScreen);
}

void ReplaysSelectRow(ScreenProcess* screen, int mouseEvent, intptr_t row) {
    ReplaysScreen* s = reinterpret_cast<ReplaysScreen*>(screen);
    if (row == s->selected) return ReplaysPlay(screen, mouseEvent, 0);
    Choose(s, int(row));
}

void ReplaysPlay(ScreenProcess* screen, int, intptr_t) {
    ReplaysScreen* s = reinterpret_cast<ReplaysScreen*>(screen);
    if (s->selected < 0 || s->selected >= s->files.count) return;
    char name[REPLAY_NAME_MAX + 1];
    SafeCopy(name, s->files.entries[s->selected].name, sizeof name);
    if (std::strlen(name) >= REPLAY_NAME_MAX) {
        MsgWarnBeep(Tx(TX_3a_namelong));
        return;
    }
    const bool multi = Multi(s, s->selected);
    const int row = s->selected;
    ScreenProcess* opener = screen->parent;
    ReplayChosenHandler play = multi ? s->playMulti : s->playSingle;
    Terminate(screen);
    if (play) play(opener, name, row);
}

void ReplaysRenameTo(ScreenProcess* screen, const char* name, int) {
    ReplaysScreen* s = reinterpret_cast<ReplaysScreen*>(screen);
    if (s->selected < 0 || s->selected >= s->files.count) return;
    const bool multi = Multi(s, s->selected);
    char plain[REPLAY_NAME_MAX + 1];
    SafeCopy(plain, name ? name : "", sizeof plain);
    RemoveFileChars(plain);
    if (!plain[0]) {
        ShowMessage(screen, Tx(TX_3g_repnonam));
        return;
    }
    char from[96], to[96];
    Path(from, sizeof from, s->files.entries[s->selected].name, multi);
    Path(to, sizeof to, plain, multi);
    if (FileExists(to)) {
        ShowMessage(screen, NumberedMessage(34));
        RefreshReplaysList(s);
        return;
    }
    if (plat::RenameReplace(from, to)) SetLastReplay(multi ? 1 : 0, plain);
    RefreshReplaysList(s);
}

void ReplaysDeleteAnswered(ScreenProcess* screen, int, int) {
    ReplaysScreen* s = reinterpret_cast<ReplaysScreen*>(screen);
    if (s->selected < 0 || s->selected >= s->files.count) return;
    char path[96];
    Path(path, sizeof path, s->files.entries[s->selected].name, Multi(s, s->selected));
    if (!plat::RemoveFile(path)) {
        ShowMessage(screen, Tx(TX_3g_repnodel));
        return;
    }
    RefreshReplaysList(s);
}
