// The ban editor and the replay skins screen.
#include <cstdio>
#include <cstring>
#include <new>

#include "base/colour.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "net/bans.h"
#include "net/mpscreens.h"
#include "net/session.h"
#include "net/skindownload.h"
#include "platform/wallclock.h"
#include "race/services.h"
#include "screens/options_tabs.h"
#include "screens/services.h"
#include "shell/buttons.h"
#include "shell/rows.h"
#include "shell/services.h"
#include "shell/textdialog.h"
#include "shell/uicolours.h"

BanEditorScreen* CurrentBanEditor = nullptr;
ReplaySkinsScreen* CurrentReplaySkins = nullptr;

namespace {

constexpr uint64_t kMinute = BAN_HOUR / 60;
constexpr uint64_t kDay = 24 * BAN_HOUR;
constexpr uint64_t kDaysShownMost = 999;
constexpr int kRowsPerColumn = 30;
constexpr float kTop = -0.8f;
constexpr float kRow = 0.05f;
constexpr int kBanNameBytes = 24;
constexpr int kUserNameLeast = 3;
constexpr int kKeyEscape = 27;
// The buttons of a ban: which ban in value / 4, what in value % 4.
enum BanButton : int { BAN_SHORTER, BAN_LONGER, BAN_DELETE };
// The other buttons' values.
constexpr intptr_t kBack = -1, kAddBan = -2;

InterfaceColoursRecord& C = InterfaceColours;

BanEditorScreen* Editor(ScreenProcess* p) { return reinterpret_cast<BanEditorScreen*>(p); }

void BanTyped(ScreenProcess* p, const char* text, int) {
    if (!text || int(std::strlen(text)) < kUserNameLeast || int(std::strlen(text)) >= BAN_NAME_BYTES) {
        ShowMessage(p, Tx(TX_3a_validnam));
        return;
    }
    AddBan(text, 0);
    Editor(p)->modified = false;
}

void OnBanButton(ScreenProcess* p, int mouse, intptr_t value) {
    BanEditorScreen* s = Editor(p);
    if (value == kBack) {
        Terminate(p);
        return;
    }
    if (value == kAddBan) {
        AskText(p, BanTyped, "Enter user name to ban", kBanNameBytes, 0, "", 0, TEXT_DIALOG_PLAIN, nullptr);
        return;
    }
    const int index = int(value / 4);
    if (index < 0 || index >= BanList.count) return;
    BanRecord& b = BanList.bans[index];
    const uint32_t step = mouse == 2 ? 1 : 24;
    switch (int(value % 4)) {
        case BAN_SHORTER:
            b.hours = b.hours > step ? b.hours - step : 0;
            s->modified = true;
            break;
        case BAN_LONGER:
            b.hours += step;
            s->modified = true;
            break;
        case BAN_DELETE:
            RemoveBanAt(index);
            SaveBans();
            s->modified = false;
            if (s->first >= BanList.count && s->first > 0) s->first -= BAN_EDITOR_PAGE;
            break;
        default: break;
    }
}

void OnPage(ScreenProcess* p, int, intptr_t next) {
    BanEditorScreen* s = Editor(p);
    if (next) {
        if (s->first + BAN_EDITOR_PAGE < BanList.count) s->first += BAN_EDITOR_PAGE;
    } else if (s->first >= BAN_EDITOR_PAGE) {
        s->first -= BAN_EDITOR_PAGE;
    }
}

void DrawBan(ScreenProcess* p, int index, float x, float y, uint64_t now) {
    const BanRecord& b = BanList.bans[index];
    char* left = FrameLine();
    FormatBanTimeLeft(BanTimeLeft(b, now), left, 96);
    const intptr_t v = intptr_t(index) * 4;
    AddValueButton(nullptr, x, y, x + 0.4f, y + kRow, 0, b.userName, 0, 0, BUTTON_KIND_ROW_LABEL, &C.textString,
                   nullptr);
    AddValueButton(p, x + 0.4f, y, x + 0.46f, y + kRow, v + BAN_SHORTER, "<", 0, 0, BUTTON_KIND_PLAIN,
                   &C.textUnselected, OnBanButton);
    AddValueButton(nullptr, x + 0.46f, y, x + 0.74f, y + kRow, 0, left, 0, 0, BUTTON_KIND_ROW_LABEL,
                   &C.textUnselected, nullptr);
    AddValueButton(p, x + 0.74f, y, x + 0.8f, y + kRow, v + BAN_LONGER, ">", 0, 0, BUTTON_KIND_PLAIN,
                   &C.textUnselected, OnBanButton);
    AddValueButton(p, x + 0.8f, y, x + 0.9f, y + kRow, v + BAN_DELETE, "del", 0, 0, BUTTON_KIND_PLAIN, &C.buttonRed,
                   OnBanButton);
}

ScreenProcess* EditorFrame(ScreenProcess* p) {
    BanEditorScreen* s = Editor(p);
    if (!p->alive) {
        if (s->modified) SaveBans();
        FreeHostScreen(s, CurrentBanEditor);
        return nullptr;
    }
    if (RunChildFirst(p)) return p;
    TitleBar(Tx(TX_3a_tit_bans), 6, 0);
    const uint64_t now = plat::WallFileTimeNow();
    for (int i = s->first; i < BanList.count && i < s->first + BAN_EDITOR_PAGE; ++i) {
        const int shown = i - s->first;
        DrawBan(p, i, shown < kRowsPerColumn ? -0.95f : 0.02f, kTop + kRow * float(shown % kRowsPerColumn), now);
    }
    if (BanList.count > BAN_EDITOR_PAGE) PairButtons(p, OnPage);
    AddButton(p, 0.55f, 0.85f, 0.8f, 0.95f, kAddBan, Tx(TX_3a_goaddban), 0, 0, BUTTON_KIND_ROW, &C.bigText,
              OnBanButton);
    BackButton(p, kBack, OnBanButton);
    return p;
}

void EditorKey(ScreenProcess* p, int key) {
    if (!p->child) DefaultProcessKey(p, key);
}

// ---- The replay skins screen ---------------------------------------------------------------------

ReplaySkinsScreen* Skins(ScreenProcess* p) { return reinterpret_cast<ReplaySkinsScreen*>(p); }

void OnSkinsChoice(ScreenProcess* p, int, intptr_t value) { ReplaySkinsChoice(p, int(value)); }

// A listed skin's car code and skin name ("XRG_name").
bool SplitSkin(const char* entry, char code[4], char skin[16]) {
    const char* bar = std::strchr(entry, '_');
    if (!bar || bar - entry != 3 || !bar[1]) return false;
    std::memcpy(code, entry, 3);
    code[3] = 0;
    SafeCopy(skin, bar + 1, 16);
    return true;
}

void StartDownloads(ReplaySkinsScreen* s) {
    if (!StartSkinsNetworkUser()) {
        s->done = true;
        return;
    }
    s->networkUser = true;
    const int32_t carOption = Options.autoGetSkins, helmetOption = Options.helmetSkins;
    if (Options.autoGetSkins == 0) Options.autoGetSkins = 1;
    if (Options.helmetSkins == 0) Options.helmetSkins = 1;
    const ReplaySkinList& list = Session.replaySkins;
    for (int i = 0; i < list.count; ++i) {
        char code[4], skin[16];
        if (!SplitSkin(list.entries[i].name, code, skin)) continue;
        const bool helmet = std::strcmp(code, "HEL") == 0;
        const bool high = (helmet ? helmetOption : carOption) == 2;
        char path[96];
        std::snprintf(path, sizeof path, high ? "data\\skins_y\\%s_%s.dds" : "data\\skins_x\\%s_%s.dds", code, skin);
        QueueSkinDownload(code, skin, path, high ? 1 : 0);
    }
    Options.autoGetSkins = carOption;
    Options.helmetSkins = helmetOption;
    s->state = 2;
}

void Downloading(ReplaySkinsScreen* s) {
    SkinDownloadInfo queued[1];
    const int pending = ListSkinDownloads(queued, 1);
    if (SkinDownloadRunning() && pending > 0) {
        FormatSkinProgress(s->progress, sizeof s->progress, s->missing - pending + 1, s->missing);
        RowText(-0.8f, 0.0f, 0.8f, s->progress, &C.textUnselected, true);
    }
    if (const char* result = TakeSkinDownloadResult()) Msg(result, InterfacePalette[PAL_ERROR]);
    if (pending == 0 || SkinDownloadConnectFailed()) {
        s->done = true;
        return;
    }
    if (!SkinDownloadRunning()) StartNextSkinDownload();
}

void Asking(ReplaySkinsScreen* s) {
    ScreenProcess* p = &s->head;
    const bool one = s->missing == 1;
    RowText(-0.9f, -0.6f, 0.9f, Tx(one ? TX_3g_one_notf : TX_3g_sev_notf), &C.textUnselected);
    RowText(-0.9f, -0.5f, 0.9f, Tx(one ? TX_3g_one_down : TX_3g_sev_down), &C.textUnselected);
    if (!HeadsetViewShown()) {
        SelectRowLayout(6);
        LabelValueRow(p, Tx(TX_3a_windocon), -0.3f, &Options.windowedLink, 2, NoYesCaptions.table(), nullptr, 0);
        RowText(-0.9f, -0.2f, 0.9f, Tx(TX_3a_shf4togg), &C.textUnavailable);
    }
    const struct {
        LangId caption;
        int choice;
    } buttons[] = {{TX_3a_small_no, REPLAY_SKINS_NO},
                   {TX_3h_smallnev, REPLAY_SKINS_NEVER},
                   {TX_3a_smallyes, REPLAY_SKINS_YES},
                   {TX_3h_smallalw, REPLAY_SKINS_ALWAYS}};
    float x = -0.6f;
    for (const auto& b : buttons) {
        AddButton(p, x, 0.2f, x + 0.25f, 0.3f, b.choice, Tx(b.caption), 0, 0, BUTTON_KIND_ROW, &C.bigText,
                  OnSkinsChoice);
        x += 0.3f;
    }
}

ScreenProcess* SkinsFrame(ScreenProcess* p) {
    ReplaySkinsScreen* s = Skins(p);
    if (!p->alive) {
        if (s->networkUser) EndSkinsNetworkUser();
        RestoreDisplayAfterConnecting(s->restoreWindowed);
        FreeHostScreen(s, CurrentReplaySkins);
        return nullptr;
    }
    if (s->done || CloseAllScreens) {
        Terminate(p);
        return p;
    }
    TitleBar(Tx(TX_3g_re_sk_dl), 6, 0);
    switch (s->state) {
        case 0: Asking(s); break;
        case 1: StartDownloads(s); break;
        default: Downloading(s); break;
    }
    if (s->done) Terminate(p);
    return p;
}

void SkinsKey(ScreenProcess* p, int key) {
    if (Skins(p)->state != 0) return;
    if (key == kKeyEscape || key == 'N' || key == 'n' || key == 'Q' || key == 'q' || key == 'X' || key == 'x')
        ReplaySkinsChoice(p, REPLAY_SKINS_NO);
    else if (key == 'Y' || key == 'y')
        ReplaySkinsChoice(p, REPLAY_SKINS_YES);
}

}  // namespace

void FormatBanTimeLeft(uint64_t left, char* out, int size) {
    uint64_t days = left / kDay;
    const uint64_t rest = left % kDay;
    if (days > kDaysShownMost) days = kDaysShownMost;
    const int hours = int(rest / BAN_HOUR), minutes = int(rest % BAN_HOUR / kMinute);
    if (days == 0)
        std::snprintf(out, size_t(size), "%d:%.2d", hours, minutes);
    else if (days == 1)
        std::snprintf(out, size_t(size), Tx(TX_3a_time1day), hours, minutes);
    else
        std::snprintf(out, size_t(size), Tx(TX_3a_timexday), int(days), hours, minutes);
}

ScreenProcess* OpenBanEditor(ScreenProcess* parent) {
    if (CurrentBanEditor) return nullptr;
    BanEditorScreen* s = new (std::nothrow) BanEditorScreen{};
    if (!s) return nullptr;
    InitProcess(&s->head, parent, EditorFrame, EditorKey, ProcessButtonsForward, nullptr, 0, 0);
    CurrentBanEditor = s;
    LoadBans();
    SetActiveScreen(&s->head);
    return &s->head;
}

ScreenProcess* OpenReplaySkins(ScreenProcess* parent) {
    if (CurrentReplaySkins) return nullptr;
    ReplaySkinsScreen* s = new (std::nothrow) ReplaySkinsScreen{};
    if (!s) return nullptr;
    InitProcess(&s->head, parent, SkinsFrame, SkinsKey, ProcessButtonsForward, "multi", 0, 0);
    CurrentReplaySkins = s;
    s->missing = Session.replaySkins.count;
    SetActiveScreen(&s->head);
    if (Options.replaySkins == 2) s->state = 1;
    return &s->head;
}

void ReplaySkinsChoice(ScreenProcess* screen, int choice) {
    ReplaySkinsScreen* s = Skins(screen);
    switch (choice) {
        case REPLAY_SKINS_NO: Terminate(screen); return;
        case REPLAY_SKINS_NEVER:
            Options.replaySkins = 0;
            Terminate(screen);
            return;
        case REPLAY_SKINS_ALWAYS: Options.replaySkins = 2; [[fallthrough]];
        case REPLAY_SKINS_YES:
            if (GoWindowedForConnecting()) s->restoreWindowed = true;
            s->state = 1;
            return;
        default: return;
    }
}
