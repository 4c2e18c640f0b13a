// The Misc tab: frame pacing, sound lag, the computer drivers' use of the
// player's setup and colours, the driving path, gear shift debounce,
// steering smoothing, the skin download options, multiplayer drawing,
// start-up and clock options, post-processing, shadows, screenshots and the
// logo; and, on the right, the skins in memory or the skin download queue.
#include <cstdio>
#include <cstring>
#include <new>

#include "base/datafile.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "devices/vr.h"
#include "engine/device.h"
#include "race/gameview.h"
#include "race/session.h"
#include "scene/render.h"
#include "screens/options.h"
#include "screens/options_tabs.h"
#include "screens/services.h"
#include "shell/buttons.h"
#include "shell/framesync.h"
#include "shell/helpscreen.h"
#include "shell/profile.h"
#include "shell/services.h"
#include "shell/uicolours.h"

namespace {

constexpr int kMaxFps[18] = {20, 25, 30, 50, 60, 75, 90, 100, 120, 125, 150, 180, 200, 240, 250, 300, 400, 500};
constexpr int kListLines = MAX_SKINS_IN_USE + 1;

struct MiscOptions {
    ScreenProcess head;
    int pendingSkinOption;  // 1 car skins, 2 helmet skins: applied when the information screen closes
    int previousCarSkins;
    int previousHelmetSkins;
    char lines[kListLines][SKIN_NAME_CHARS];
    char fpsLabel[24];
};

bool HeadsetView() { return View3DMode() == 1 && View3DDisplayType() == 0; }
bool PlainWindow() {
    return Options.startWindowed && Options.borderlessWindow != 4 && Options.borderlessWindow != 5;
}
// The frame-rate limit is in force (not on a headset, nor with vertical
// sync outside a plain window).
bool LimitApplies() { return !HeadsetView() && !(Options.verticalSync && !PlainWindow()); }

void OnUpdatePath(ScreenProcess*, int, intptr_t) { FlagCarOptionsChanged(); }

void OnMaxFps(ScreenProcess*, int, intptr_t up) {
    int i = -1;
    for (int k = 0; k < 18; ++k)
        if (kMaxFps[k] == Options.maxFps) i = k;
    if (i < 0) return;
    if (up == 1 && i < 17) Options.maxFps = kMaxFps[i + 1];
    if (up == 0 && i > 0) Options.maxFps = kMaxFps[i - 1];
}

void OnCounter(ScreenProcess*, int, intptr_t which) {
    int32_t& buffered = Options.bufferedFrames;
    int32_t& debounce = Options.shiftDebounce;
    switch (which) {
        case 0: buffered = buffered > 0 ? buffered - 1 : 0; break;
        case 1: buffered = buffered < 2 ? buffered + 1 : 2; break;
        case 2: debounce = debounce - 10 < 10 ? 10 : debounce - 10; break;
        case 3: debounce = debounce + 10 > 200 ? 200 : debounce + 10; break;
        default: break;
    }
}

void OnLogo(ScreenProcess*, int, intptr_t) {
    if (static_cast<uint32_t>(Options.screenFlags) & 1u) ReleaseLogoPicture();
}

// The downloads of the players' skins that the new option asks for, in a
// multiplayer session that is not a dedicated host's.
void RequestPlayerSkins(bool helmets, int option) {
    if (!CurrentRace || DedicatedMode || !(IsLiveMultiplayerGuest() || IsMultiplayerHost())) return;
    const char* folder = option == 1 ? "data\\skins_x\\%s_%s.dds" : "data\\skins_y\\%s_%s.dds";
    for (int i = 0; i < CurrentRace->playerCount; ++i) {
        const PlayerSlot& p = CurrentRace->players[i];
        char code[4] = {};
        const char* skin = helmets ? p.desc.helmetSkin : p.carInfo.colours.name;
        if (helmets) {
            SafeCopy(code, "HEL", sizeof code);
        } else if (const char* c = GetCarCode(p.carInfo.carName)) {
            SafeCopy(code, c, sizeof code);
        }
        if (!code[0] || !skin[0] || std::strcmp(skin, DEFAULT_SKIN_NAME) == 0 || CarSkinFileExists(code, skin))
            continue;
        char path[96];
        std::snprintf(path, sizeof path, folder, code, skin);
        if (!FileExists(path)) QueueSkinDownload(code, skin, path, option == 2);
    }
}

void ApplySkinOption(MiscOptions* t, bool helmets) {
    const int option = helmets ? Options.helmetSkins : Options.autoGetSkins;
    if (option == 2 && t->pendingSkinOption == 0) {
        t->pendingSkinOption = helmets ? 2 : 1;
        AddSub(&t->head, CreateHelpScreen(&t->head, HELP_TOPIC_SKIN_INFO, Tx(TX_3g_highresd)));
        return;
    }
    (helmets ? t->previousHelmetSkins : t->previousCarSkins) = option;
    RemoveSkinDownloads(helmets);
    if (option == 2) AllowHighResolutionSkins();
    if (option != 0) RequestPlayerSkins(helmets, option);
}

void OnCarSkins(ScreenProcess* tab, int, intptr_t) { ApplySkinOption(reinterpret_cast<MiscOptions*>(tab), false); }
void OnHelmetSkins(ScreenProcess* tab, int, intptr_t) { ApplySkinOption(reinterpret_cast<MiscOptions*>(tab), true); }

bool ShadowCapable() {
    GraphicsDeviceCaps caps{};
    return GetDeviceCaps(&caps) && caps.canClampTextures && caps.simultaneousTextures > 1;
}

void DrawSkinList(MiscOptions* t) {
    InterfaceColoursRecord& C = InterfaceColours;
    SkinDownloadInfo queued[MAX_SKINS_IN_USE];
    const int downloads = ListSkinDownloads(queued, MAX_SKINS_IN_USE);
    int count = 0;
    const Colour* colour = &C.textUnselected;
    if (downloads > 0) {
        SafeCopy(t->lines[count++], Tx(TX_3g_skin_d_q), SKIN_NAME_CHARS);
        for (int i = 0; i < downloads && i < MAX_SKINS_IN_USE; ++i)
            std::snprintf(t->lines[count++], SKIN_NAME_CHARS, "%s %s", queued[i].carCode, queued[i].skinName);
        colour = &C.textSelected;
    } else {
        SafeCopy(t->lines[count++], Tx(TX_3h_showmode), SKIN_NAME_CHARS);
        count += ListSkinsInUse(&t->lines[1], MAX_SKINS_IN_USE);
    }
    const float k = count > 38 ? 38.0f / static_cast<float>(count) : 1.0f;
    for (int i = 0; i < count; ++i) {
        const float y = -0.95f + 0.05f * k * static_cast<float>(i);
        AddValueButton(nullptr, 0.95f - 0.3f * k, y, 0.95f, y + 0.05f * k, 0, t->lines[i], 0, 0, BUTTON_KIND_ROW_LABEL,
                       i == 0 ? &C.titleGrey : colour, nullptr);
    }
}

ScreenProcess* Frame(ScreenProcess* process) {
    MiscOptions* t = reinterpret_cast<MiscOptions*>(process);
    if (!process->alive) {
        delete t;
        return nullptr;
    }
    // 1. A skin option waits for the information screen to close.
    if (t->pendingSkinOption && !process->child) {
        ApplySkinOption(t, t->pendingSkinOption == 2);
        t->pendingSkinOption = 0;
    }
    if (!OptionsTabBegin(process, Tx(TX_3a_tit_misc))) return process;
    const RowLayoutRecord& L = CurrentRowLayout;
    uint32_t* screen = FlagWord(&Options.screenFlags);
    uint32_t* editor = FlagWord(&Options.editorOptions);
    const bool headset = HeadsetView();
    float r = 0;
    auto y = [&r]() { return TabRowY(r); };
    auto next = [&r](float rows = 1.0f) { r += rows; };
    // 3. The rows, with their gaps.
    if (headset)
        ChoiceRow(process, Tx(TX_3a_flsvsync), y(), Tx(TX_3a_smlysbrk), 0);
    else if (PlainWindow())
        ChoiceRow(process, Tx(TX_3a_flsvsync), y(), Tx(Options.verticalSync ? TX_3a_smlysbrk : TX_3a_smlnobrk), 0);
    else
        LabelValueRow(process, Tx(TX_3a_flsvsync), y(), &Options.verticalSync, 2, NoYesCaptions.table(), nullptr, 0);
    next();
    const bool limit = LimitApplies();
    if (limit)
        LabelValueRow(process, Tx(TX_3a_limitfps), y(), &Options.gameLimitFps, 2, NoYesCaptions.table(), nullptr, 0);
    else
        ChoiceRow(process, Tx(TX_3a_limitfps), y(), Tx(TX_3a_smlnobrk), 0);
    if (GameMode == GAME_LIVE || GameMode == GAME_REPLAY) DrawFrameTimeGraph(process);
    next();
    NumberRow(process, Tx(TX_3a_maxfrmrt), Tx(TX_3g_tx_x_fps), y(), 0, Options.maxFps,
              limit && Options.gameLimitFps ? OnMaxFps : nullptr, 0);
    next();
    if (limit)
        LabelValueRow(process, Tx(TX_3h_sleepalw), y(), &Options.minSleep, 2, NoYesCaptions.table(), nullptr, 0);
    else
        ChoiceRow(process, Tx(TX_3h_sleepalw), y(), Tx(TX_3a_smlnobrk), 0);
    next();
    NumberRow(process, Tx(TX_3h_maxbuffr), "%d", y(), 0, Options.bufferedFrames, headset ? nullptr : OnCounter, 0);
    next();
    SliderRow(process, Tx(TX_3a_sndlgval), y(), &Options.soundDelay, 0.04f, 0.12f, nullptr);
    next(1.5f);
    LabelValueRow(process, Tx(TX_3a_useplset), y(), &Options.aiUsePlySetup, 2, NoYesCaptions.table(), nullptr, 0);
    next();
    LabelValueRow(process, Tx(TX_3a_useplcol), y(), &Options.aiUsePlyColours, 2, NoYesCaptions.table(), nullptr, 0);
    next();
    static const TxCaptions path{TX_3a_smalloff, TX_3a_puusrcar, TX_3a_puallcar};
    ValueRow(process, Tx(TX_3a_updtpath), y(), &Options.updatePath, 3, path.table(), OnUpdatePath, 0, 0);
    next(1.5f);
    NumberRow(process, Tx(TX_3g_debounce), Tx(TX_3g_txt_x_ms), y(), 2, Options.shiftDebounce, OnCounter, 0);
    next();
    SliderRow(process, Tx(TX_3a_anlgsval), y(), &Options.steerSmooth, 0.0f, 0.95f, nullptr);
    next(1.5f);
    static const TxCaptions carSkins{TX_3a_smalloff, TX_3o_opt__512, TX_3o_opt_1024};
    static const TxCaptions helmetSkins{TX_3a_smalloff, TX_3o_opt__256, TX_3o_opt__512};
    static const TxCaptions replaySkins{TX_3h_smallnev, TX_3h_smallask, TX_3h_smallalw};
    ValueRow(process, Tx(TX_3g_car_skin), y(), &Options.autoGetSkins, 3, carSkins.table(), OnCarSkins, 0, 0);
    next();
    ValueRow(process, Tx(TX_3g_hel_skin), y(), &Options.helmetSkins, 3, helmetSkins.table(), OnHelmetSkins, 0, 0);
    next();
    ValueRow(process, Tx(TX_3h_replaysk), y(), &Options.replaySkins, 3, replaySkins.table(), nullptr, 0, 0);
    next(1.5f);
    LabelValueRow(process, Tx(TX_3a_multispd), y(), &Options.mpSpeedupOpt, 2, NoYesCaptions.table(), nullptr, 0);
    next();
    if (Options.mpSpeedupOpt) SliderRow(process, Tx(TX_3g_multidst), y(), &Options.mpDrawDist, 100.0f, 500.0f, nullptr);
    next();
    SliderRow(process, Tx(TX_3g_dynamlod), y(), &Options.dynamicLod, 0.0f, 1.0f, nullptr);
    next(1.5f);
    ToggleRow(process, Tx(TX_3g_introopt), y(), editor, 4, YesNoCaptions.table(), nullptr);
    next();
    ToggleRow(process, Tx(TX_3g_local_12), y(), editor, 0x80, NoYesCaptions.table(), nullptr);
    next();
    ToggleRow(process, Tx(TX_3g_time_fps), y(), editor, 0x100, NoYesCaptions.table(), nullptr);
    next();
    ToggleRow(process, Tx(TX_3g_shfflags), y(), editor, 0x8000, NoYesCaptions.table(), nullptr);
    next();
    static const TxCaptions relative{TX_3a_relaybrk, TX_3a_absolbrk};
    ToggleRow(process, Tx(TX_3g_accelmov), y(), screen, 0x800, relative.table(), nullptr);
    next(1.5f);
    ToggleRow(process, Tx(TX_3h_postproc), y(), screen, 0x80000, NoYesCaptions.table(), nullptr);
    next();
    static const TxCaptions shadows{TX_3h_opt_defa, TX_3h_opt_alte};
    if (ShadowCapable())
        ValueRow(process, Tx(TX_3h_shadogen), y(), &Options.testShadows, 2, shadows.table(), nullptr,
                 HELP_TOPIC_SHADOW_GEN, 0);
    else
        ChoiceRow(process, Tx(TX_3h_shadogen), y(), Tx(TX_3h_opt_alte), HELP_TOPIC_SHADOW_GEN);
    next();
    static const TxCaptions shots{TX_3o_shot_bmp, TX_3o_shot_jpg, TX_3o_shot_png};
    ValueRow(process, Tx(TX_3h_ssfiletp), y(), &Options.shotType, 3, shots.table(), nullptr, 0, 0);
    next();
    ToggleRow(process, Tx(TX_3a_dispgame), y(), screen, 1, NoYesCaptions.table(), OnLogo);
    (void)L;
    // 4. The skins on the right.
    DrawSkinList(t);
    return process;
}

}  // namespace

ScreenProcess* CreateMiscOptions(ScreenProcess* parent) {
    MiscOptions* t = new (std::nothrow) MiscOptions{};
    if (!t) return nullptr;
    InitOptionsTab(&t->head, parent, Frame);
    t->previousCarSkins = Options.autoGetSkins;
    t->previousHelmetSkins = Options.helmetSkins;
    return &t->head;
}
