// The selected track and the track selection screen (screens/trackselect.h).
#include "screens/trackselect.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/datafile.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/services.h"
#include "platform/files.h"
#include "race/gameview.h"
#include "race/services.h"
#include "scene/render.h"
#include "screens/services.h"
#include "screens/setupscreen.h"
#include "screens/tracktable.h"
#include "engine/batch.h"
#include "engine/texture.h"
#include "shell/buttons.h"
#include "shell/charset.h"
#include "shell/dialogs.h"
#include "shell/mainloop.h"
#include "shell/profile.h"
#include "shell/rows.h"
#include "shell/services.h"
#include "shell/textdraw.h"
#include "shell/uicolours.h"
#include "world/layout.h"
#include "world/services.h"
#include "world/loadslice.h"
#include "world/world.h"
#include "world/worldload.h"

int SelectedTrack = 0;
int SelectedConfiguration = 1;
int SelectedVariant = 0;
int SelectedWeather = 0;
TrackSelectScreen* CurrentTrackSelect = nullptr;

// The track's default weather comes with it (a later "weather" option
// overrides it).
void SelectTrackFromCommandLine(int track, int configuration, int variant) {
    SelectedTrack = track;
    SelectedConfiguration = configuration;
    SelectedVariant = variant;
    SelectedWeather = ChooseTrackWeather(track);
}

void SelectWeatherFromCommandLine(int weather) { SelectedWeather = weather; }

bool SelectedTrackWorld(char* name, int nameSize, char* code, int codeSize, int* configuration, int* variant,
                        int* weather) {
    if (SelectedTrack < 0 || SelectedTrack >= TRACK_TABLE_ENTRIES || !TrackTable[SelectedTrack].name[0])
        return false;
    SafeCopy(name, TrackTable[SelectedTrack].name, nameSize);
    SafeCopy(code, TrackTable[SelectedTrack].code, codeSize);
    *configuration = SelectedConfiguration;
    *variant = SelectedVariant;
    *weather = SelectedWeather;
    return true;
}

namespace {

constexpr uint8_t kTrackChangeType = 10;
constexpr int kPathNodeBytes = 40;
constexpr int32_t kPathFileVersion = 0;
constexpr int kLayoutRowsMax = 35;
constexpr float kKilometresPerMetre = 0.001f, kMilesPerMetre = 0.000621388f;
const Colour kPanelColour = {224, 224, 224, 0};
// The configuration map: 0.2 interface units per 300 m on every track, the
// world square of the map pictures (+-1280 m) with its lower edge at
// y 0.99, the outline's ribbon 24 m wide in the interface glyph that
// draws it, and the driving direction's mark.
constexpr float kMapScale = 0.2f / 300.0f, kMapHalfSquare = 1280.0f, kMapOffsetX = -0.15f, kMapBottomY = 0.99f;
constexpr float kRibbonHalf = 12.0f;
constexpr int kRibbonGlyph = 411, kDirectionGlyph = 415;
constexpr float kDirectionSize = 0.012f;
const Colour kBlack = {0, 0, 0, 0};

enum : int { SEL_CONFIGURATION = 1, SEL_VARIANT = 2, SEL_ENVIRONMENT = 3, SEL_NAME = 4 };

int ShownTrack(const TrackSelectScreen* s) { return FindTrack(s->shownTrack); }

void Selection(TrackSelectScreen* s, const char* track, int configuration, int variant, int environment) {
    std::memset(s->selection, 0, sizeof s->selection);
    s->selection[0] = kTrackChangeType;
    s->selection[SEL_CONFIGURATION] = uint8_t(configuration);
    s->selection[SEL_VARIANT] = uint8_t(variant);
    s->selection[SEL_ENVIRONMENT] = uint8_t(environment);
    SafeCopy(reinterpret_cast<char*>(s->selection + SEL_NAME), track, 32);
}

// The session's track as a selection record.
void SessionSelection(uint8_t out[TRACK_SELECTION_BYTES]) {
    std::memset(out, 0, TRACK_SELECTION_BYTES);
    char name[32];
    int configuration = 1, variant = 0, environment = 0;
    if (!GetSessionTrack(name, sizeof name, &configuration, &variant, &environment)) {
        char code[8];
        if (!SelectedTrackWorld(name, sizeof name, code, sizeof code, &configuration, &variant, &environment))
            return;
    }
    out[0] = kTrackChangeType;
    out[SEL_CONFIGURATION] = uint8_t(configuration);
    out[SEL_VARIANT] = uint8_t(variant);
    out[SEL_ENVIRONMENT] = uint8_t(environment);
    SafeCopy(reinterpret_cast<char*>(out + SEL_NAME), name, 32);
}

void RefreshLayouts(TrackSelectScreen* s) {
    s->layouts.Clear();
    s->selectedLayout = -1;
    if (!AuthorityFlag()) return;
    const int track = ShownTrack(s);
    if (track < 0) return;
    char code[16];
    FormatTrackCode(code, sizeof code, TrackTable[track].code, s->selection[SEL_CONFIGURATION],
                    s->selection[SEL_VARIANT]);
    std::snprintf(s->emptyLayout, sizeof s->emptyLayout, "%s_", code);
    char path[96];
    std::snprintf(path, sizeof path, "data\\layout\\%s.lyt", s->emptyLayout);
    if (!FileExists(path)) CreateEmptyLayout(path);
    char wildcard[96];
    std::snprintf(wildcard, sizeof wildcard, "data\\layout\\%s_*.lyt", code);
    s->layouts.Fill(wildcard, FILE_LIST_NEWEST_FIRST, 32, nullptr, false, nullptr, false);
    if (s->layouts.count == 0) return;
    // The list is newest first: its first entry is the newest file.
    const bool newestEmpty = CompareNoCase(s->layouts.entries[0].name, s->emptyLayout) == 0;
    s->layouts.Remove(s->emptyLayout);
    s->selectedLayout = newestEmpty || s->layouts.count == 0 ? -1 : 0;
}

// The map of a configuration (index from 0), all in interface units from
// world metres at one scale for every track: the track's map picture, and
// in the closed form the configuration's outline as a ribbon through its
// path's nodes (or its own picture without a path); the driving direction's
// mark on both forms.
void DrawConfigurationMap(TrackSelectScreen* s, int configuration, bool open) {
    const TrackPathRecord& path = s->paths[configuration];
    const float a = InterfaceAspect > 0.0f ? InterfaceAspect : 1.0f;
    const float cx = float((int64_t(s->extent[0]) + s->extent[1]) / 2) / 65536.0f;
    const float cy = float((int64_t(s->extent[2]) + s->extent[3]) / 2) / 65536.0f;
    const int track = FindTrack(s->shownTrack);
    float ox = kMapOffsetX, oy = kMapBottomY - (kMapHalfSquare + cy) * kMapScale;
    if (track == 3 || track == 7) {
        ox = -0.4f;
        oy = 0.0f;
    } else if (track == 6) {
        oy = 0.1f;
    }
    auto X = [&](float metres) { return (metres - cx) * kMapScale / a + ox; };
    auto Y = [&](float metres) { return -(metres - cy) * kMapScale + oy; };
    const uint32_t panel = 0xFF000000u | (uint32_t(kPanelColour.r) << 16) | (uint32_t(kPanelColour.g) << 8) |
                           kPanelColour.b;
    const uint32_t grey = 0xFF909090u;
    // The pictures over the world square of the map.
    auto picture = [&](TextureHandle* t, uint32_t colour) {
        if (!t || !t->texture || !BeginInterfaceGroup(t)) return;
        const float h = t->texture->width > 0 ? 0.5f / float(t->texture->width) : 0.0f;
        const float x0 = X(-kMapHalfSquare), x1 = X(kMapHalfSquare), y0 = Y(kMapHalfSquare), y1 = Y(-kMapHalfSquare);
        const int i0 = AddInterfaceVertex(x0, y0, h, h, colour), i1 = AddInterfaceVertex(x1, y0, 1.0f + h, h, colour);
        const int i2 = AddInterfaceVertex(x1, y1, 1.0f + h, 1.0f + h, colour);
        const int i3 = AddInterfaceVertex(x0, y1, h, 1.0f + h, colour);
        if (i0 >= 0 && i1 >= 0 && i2 >= 0 && i3 >= 0) AddInterfaceQuad(i0, i1, i2, i3);
        EndInterfaceGroup();
    };
    const char* code = track >= 0 ? TrackTable[track].code : "";
    picture(GetMapTexture(code, 0, 0), open ? panel : grey);
    const bool nodes = path.nodeCount > 0 && path.nodes;
    if (!open && !nodes) picture(GetMapTexture(code, configuration + 1, 0), panel);
    if (!nodes) return;
    // A node's offset across the road: w in 16.16 m, along (dy, -dx).
    auto across = [&](const TrackMapNode& n, float extra, float* x, float* y) {
        const int32_t w = int32_t(std::lround((n.left + n.right) * 21823.0f)) + int32_t(extra * 65536.0f);
        const int64_t ux = std::lround(n.dy * 65536.0f), uy = std::lround(n.dx * -65536.0f);
        *x = X(float(n.x + ((ux * w) >> 16)) / 65536.0f);
        *y = Y(float(n.y + ((uy * w) >> 16)) / 65536.0f);
    };
    if (!open) {
        const Glyph& g = CharacterSet.glyphs[kRibbonGlyph];
        const float vMiddle = 0.5f * (g.texRect[2] + g.texRect[3]);
        SetGlyphTexture(kRibbonGlyph);
        float lx = 0, ly = 0, rx = 0, ry = 0;
        across(path.nodes[path.nodeCount - 1], -kRibbonHalf, &lx, &ly);
        across(path.nodes[path.nodeCount - 1], kRibbonHalf, &rx, &ry);
        for (int i = 0; i < path.nodeCount; ++i) {
            float nlx, nly, nrx, nry;
            across(path.nodes[i], -kRibbonHalf, &nlx, &nly);
            across(path.nodes[i], kRibbonHalf, &nrx, &nry);
            // (previous right, previous left, next left), (previous right, next left, next right).
            const int pr = TextAddVertex(rx, ry, g.texRect[1], vMiddle, panel);
            const int pl = TextAddVertex(lx, ly, g.texRect[0], vMiddle, panel);
            const int nl = TextAddVertex(nlx, nly, g.texRect[0], vMiddle, panel);
            const int nr = TextAddVertex(nrx, nry, g.texRect[1], vMiddle, panel);
            if (pr < 0 || pl < 0 || nl < 0 || nr < 0 || !TextAddQuad(pr, pl, nl, nr)) break;
            lx = nlx, ly = nly, rx = nrx, ry = nry;
        }
        ResetGlyphTexture();
    }
    // The driving direction at the marker node.
    if (path.markerNode >= 0 && path.markerNode < path.nodeCount) {
        const TrackMapNode& n = path.nodes[path.markerNode];
        float x, y;
        across(n, 0.0f, &x, &y);
        float angle = std::atan2(-n.dx, n.dy);
        if (s->selection[SEL_VARIANT] & 1) angle += 3.14159265f;
        DrawRotatedGlyph(kDirectionGlyph, x, y, kDirectionSize, 0xFF000000u, angle, false);
    }
}

void FreePaths(TrackSelectScreen* s) {
    for (TrackPathRecord& p : s->paths) FreeTrackPath(&p);
}

void LoadPaths(TrackSelectScreen* s, int track) {
    FreePaths(s);
    std::memset(s->paths, 0, sizeof s->paths);
    std::memset(s->extent, 0, sizeof s->extent);
    if (track < 0) return;
    const int count = TrackTable[track].configurationCount;
    for (int c = 0; c < count && c < TRACK_SELECT_CONFIGURATIONS; ++c)
        ReadTrackPathFile(TrackTable[track].code, c + 1, &s->paths[c], s->extent);
}

void Select(TrackSelectScreen* s, int track);

void SelectShown(TrackSelectScreen* s) {
    uint8_t session[TRACK_SELECTION_BYTES];
    SessionSelection(session);
    const int track = FindTrack(reinterpret_cast<const char*>(session + SEL_NAME));
    if (track < 0) return;
    s->shownTrack[0] = 0;
    Select(s, track);
    std::memcpy(s->selection, session, sizeof s->selection);
    RefreshLayouts(s);
}

void Confirm(TrackSelectScreen* s) { s->confirmState = 1; }

void Select(TrackSelectScreen* s, int track) {
    if (track < 0 || track >= TRACK_TABLE_ENTRIES || !TrackTable[track].name[0]) return;
    if (std::strncmp(TrackTable[track].name, s->shownTrack, sizeof s->shownTrack) == 0) {
        if (s->enterConfirms) Confirm(s); else Terminate(&s->head);
        return;
    }
    uint8_t session[TRACK_SELECTION_BYTES];
    SessionSelection(session);
    if (std::strncmp(reinterpret_cast<const char*>(session + SEL_NAME), TrackTable[track].name, 32) == 0)
        std::memcpy(s->selection, session, sizeof s->selection);
    else
        Selection(s, TrackTable[track].name, 1, 0, ChooseTrackWeather(track));
    SafeCopy(s->shownTrack, TrackTable[track].name, sizeof s->shownTrack);
    LoadPaths(s, track);
    RefreshLayouts(s);
}

void CloseButton(ScreenProcess* owner, int, intptr_t) { Terminate(owner); }
void OkButton_(ScreenProcess* owner, int, intptr_t) { Confirm(reinterpret_cast<TrackSelectScreen*>(owner)); }

void ConfigurationClicked(ScreenProcess* owner, int, intptr_t value) {
    TrackSelectScreen* s = reinterpret_cast<TrackSelectScreen*>(owner);
    s->selection[SEL_CONFIGURATION] = uint8_t(value / 4);
    s->selection[SEL_VARIANT] = uint8_t(value % 4);
    RefreshLayouts(s);
}

void EnvironmentClicked(ScreenProcess* owner, int, intptr_t value) {
    reinterpret_cast<TrackSelectScreen*>(owner)->selection[SEL_ENVIRONMENT] = uint8_t(value);
}

bool LayoutChangeRefused() {
    if (IsChangingTrack() || (CurrentWorld && CurrentWorld->IsLoading())) {
        Msg("Can't change the layout while the track changes", InterfacePalette[PAL_ERROR]);
        return true;
    }
    return false;
}

// The layout of that name for the selected configuration, when it is the
// session's and a world is loaded.
void LoadChosenLayout(TrackSelectScreen* s, const char* name) {
    uint8_t session[TRACK_SELECTION_BYTES];
    SessionSelection(session);
    if (!CurrentWorld || std::memcmp(session + SEL_NAME, s->selection + SEL_NAME, 32) != 0 ||
        session[SEL_CONFIGURATION] != s->selection[SEL_CONFIGURATION] ||
        session[SEL_VARIANT] != s->selection[SEL_VARIANT])
        return;
    if (LayoutChangeRefused()) return;
    char path[96];
    std::snprintf(path, sizeof path, "data\\layout\\%s.lyt", name);
    const char* error = nullptr;
    if (!LoadLayoutOnHost(path, &error) && error) Msg(error, InterfacePalette[PAL_ERROR]);
}

void LayoutRowClicked(ScreenProcess* owner, int, intptr_t row) {
    TrackSelectScreen* s = reinterpret_cast<TrackSelectScreen*>(owner);
    if (row < 0 || row >= s->layouts.count) return;
    char name[FILE_LIST_NAME_BYTES];
    SafeCopy(name, s->layouts.entries[row].name, sizeof name);
    char path[96];
    std::snprintf(path, sizeof path, "data\\layout\\%s.lyt", name);
    plat::SetFileTimes(path, plat::SystemFileTimeNow());
    RefreshLayouts(s);
    LoadChosenLayout(s, name);
}

void LayoutClear(ScreenProcess* owner, int, intptr_t) {
    TrackSelectScreen* s = reinterpret_cast<TrackSelectScreen*>(owner);
    char path[96];
    std::snprintf(path, sizeof path, "data\\layout\\%s.lyt", s->emptyLayout);
    CreateEmptyLayout(path);
    RefreshLayouts(s);
    LoadChosenLayout(s, s->emptyLayout);
}

void LayoutDeleteAnswered(ScreenProcess* caller, int, int) {
    TrackSelectScreen* s = reinterpret_cast<TrackSelectScreen*>(caller);
    if (s->selectedLayout < 0 || s->selectedLayout >= s->layouts.count) return;
    char path[96];
    std::snprintf(path, sizeof path, "data\\layout\\%s.lyt", s->layouts.entries[s->selectedLayout].name);
    plat::RemoveFile(path);
    RefreshLayouts(s);
}

void LayoutDelete(ScreenProcess* owner, int, intptr_t) {
    AskYesNo(owner, LayoutDeleteAnswered, Tx(TX_3g_delete_l), nullptr, 0, 0, MESSAGE_MODE_NORMAL);
}

const char* TimeOfDayText(int i) {
    static const LangId kTimes[8] = {TX_3g_dt_dawn_, TX_3g_dt_sunri, TX_3g_dt_morni, TX_3g_dt_day__,
                                     TX_3g_dt_after, TX_3g_dt_sunse, TX_3g_dt_dusk_, TX_3g_dt_night};
    return i >= 0 && i < 8 ? Tx(kTimes[i]) : "";
}
const char* WeatherText(int i) {
    static const LangId kWeathers[3] = {TX_3g_wth_clea, TX_3g_wth_clou, TX_3g_wth_over};
    return i >= 0 && i < 3 ? Tx(kWeathers[i]) : "";
}

void EnvironmentName(int track, int index, char* out, int size) {
    World* w = CurrentWorld;
    if (w && !w->IsLoading() && FindTrack(w->trackName) == track && index < w->presetCount) {
        char name[32];
        w->FormatEnvironmentName(name, index);
        SafeCopy(out, name, size);
        return;
    }
    const TrackTableEntry& e = TrackTable[track];
    const int slot = index < TRACK_TABLE_PRESETS ? index : TRACK_TABLE_PRESETS - 1;
    const bool nounFirst = NounFirstFlag();
    const char* t = TimeOfDayText(e.presetTimeOfDay[slot]);
    const char* wt = WeatherText(e.presetWeather[slot]);
    std::snprintf(out, size_t(size), "%s %s", nounFirst ? t : wt, nounFirst ? wt : t);
}

void DrawTrackOptions(TrackSelectScreen* s, int track) {
    ScreenProcess* p = &s->head;
    const TrackTableEntry& e = TrackTable[track];
    const int environments = e.weatherCount;
    if (environments > 1) {
        AddButton(nullptr, -0.6f, -0.95f, -0.2f, -0.9f, 0, Tx(TX_3a_weth_hdr), 0, 0, BUTTON_KIND_LABEL,
                  &InterfaceColours.titleGrey, nullptr);
        static char names[TRACK_TABLE_WEATHERS][32];
        float y = -0.9f;
        for (int i = 0; i < environments && i < TRACK_TABLE_WEATHERS; ++i, y += 0.05f) {
            EnvironmentName(track, i, names[i], sizeof names[i]);
            const bool chosen = s->selection[SEL_ENVIRONMENT] == i;
            AddValueButton(p, -0.6f, y, -0.2f, y + 0.05f, i, names[i], 0, 0, BUTTON_KIND_PLAIN,
                           chosen ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected,
                           EnvironmentClicked);
        }
    }
    AddButton(nullptr, -0.1f, -0.95f, 0.3f, -0.9f, 0, Tx(TX_3a_cnfg_hdr), 0, 0, BUTTON_KIND_LABEL,
              &InterfaceColours.titleGrey, nullptr);
    static const char* const* captions[TRACK_TABLE_CONFIGURATIONS];
    static uint8_t reversible[TRACK_TABLE_CONFIGURATIONS];
    const int configurations = e.configurationCount < TRACK_TABLE_CONFIGURATIONS ? e.configurationCount
                                                                                : TRACK_TABLE_CONFIGURATIONS;
    for (int c = 0; c < configurations; ++c) {
        captions[c] = &e.configurationNames[c];
        reversible[c] = 0;
    }
    const ColourRowEntries rows = {uint8_t(configurations), captions, reversible};
    SelectRowLayout(14);
    CurrentRowLayout.rowHeight = 0.05f;
    float y = -0.9f;
    ColourRow(p, &rows, -0.1f, 0.3f, &y, s->selection[SEL_CONFIGURATION] * 4 + s->selection[SEL_VARIANT],
              ConfigurationClicked);
    if (s->layouts.count > 0) {
        y += 0.05f;
        if (s->selectedLayout < 0) {
            static char header[64];
            std::snprintf(header, sizeof header, Tx(TX_3h_s_coln_s), Tx(TX_3h_layt_hdr), Tx(TX_3h_none_sel));
            AddButton(nullptr, -0.1f, y, 0.3f, y + 0.05f, 0, header, 0, 0, BUTTON_KIND_LABEL,
                      &InterfaceColours.titleGrey, nullptr);
        } else {
            AddButton(nullptr, -0.1f, y, 0.1f, y + 0.05f, 0, Tx(TX_3h_layt_hdr), 0, 0, BUTTON_KIND_LABEL,
                      &InterfaceColours.titleGrey, nullptr);
            AddButton(p, 0.1f, y, 0.2f, y + 0.05f, 0, Tx(TX_3a_del_butt), 0, 0, BUTTON_KIND_PLAIN,
                      &InterfaceColours.textUnselected, LayoutDelete);
            AddButton(p, 0.2f, y, 0.3f, y + 0.05f, 0, Tx(TX_3h_clear_bt), 0, 0, BUTTON_KIND_PLAIN,
                      &InterfaceColours.textUnselected, LayoutClear);
        }
        y += 0.05f;
        const int rowsMax = kLayoutRowsMax - configurations;
        for (int i = 0; i < s->layouts.count && i < rowsMax; ++i, y += 0.05f)
            AddValueButton(p, -0.1f, y, 0.3f, y + 0.05f, i, s->layouts.entries[i].name, 0, 0, BUTTON_KIND_PLAIN,
                           i == s->selectedLayout ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected,
                           LayoutRowClicked);
    }
    // The configuration's map and its length from its path file.
    const int c = s->selection[SEL_CONFIGURATION];
    if (c >= 1 && c <= configurations && c <= TRACK_SELECT_CONFIGURATIONS)
        DrawConfigurationMap(s, c - 1, s->selection[SEL_VARIANT] >= 2);
    if (c >= 1 && c <= configurations && c <= TRACK_SELECT_CONFIGURATIONS && s->selection[SEL_VARIANT] < 2) {
        const TrackPathRecord& path = s->paths[c - 1];
        if (path.nodeCount > 0) {
            const bool km = Player.speedUnit != 0;
            const float length = path.length * (km ? kKilometresPerMetre : kMilesPerMetre);
            static char text[48];
            if (NounFirstFlag())
                std::snprintf(text, sizeof text, km ? "%s : %.1f km" : "%s : %.1f mile", Tx(TX_3a_info_cir),
                              double(length));
            else
                std::snprintf(text, sizeof text, km ? "%.1f km %s" : "%.1f mile %s", double(length),
                              Tx(TX_3a_info_cir));
            AddButton(nullptr, -0.65f, 0.85f, -0.15f, 0.95f, 0, text, 0, 0, BUTTON_KIND_LABEL,
                      &InterfaceColours.bigText, nullptr);
        }
    }
}

void FreeScreen(TrackSelectScreen* s) {
    if (CurrentTrackSelect == s) CurrentTrackSelect = nullptr;
    PopInputMode();
    FreePaths(s);
    delete s;
}

bool WorldLoading() { return CurrentWorld && CurrentWorld->IsLoading(); }

void Apply(TrackSelectScreen* s) {
    if (s->throughSession) {
        SendControlToHost(s->selection, TRACK_SELECTION_BYTES);
        s->requestTime = ProgramTimeMs + TRACK_REQUEST_WAIT_MS;
    } else {
        ApplyTrackChoice(s->selection);
        s->requestTime = ProgramTimeMs;
    }
    s->confirmState = 0;
    s->applied = 1;
}

ScreenProcess* TrackSelectFrame(ScreenProcess* process) {
    TrackSelectScreen* s = reinterpret_cast<TrackSelectScreen*>(process);
    // 1. A race starting ends the screen.
    if (GameMode == GAME_LIVE && process->alive && !process->child) Terminate(process);
    const bool waiting = int32_t(s->requestTime - ProgramTimeMs) > 0;
    // 2. The end of its life once applied (or closed).
    if (s->applied && process->alive && !waiting) Terminate(process);
    if (!process->alive) {
        if (s->throughSession || !WorldLoading()) {
            FreeScreen(s);
            return nullptr;
        }
    }
    // 3. The child and the prologue.
    s->enterConfirms = 0;
    if (process->alive && RunChildFirst(process)) return process;
    TitleBar(s->shownTrack[0] ? s->shownTrack : Tx(TX_3a_trackbtn), 0, 1);
    // 5. Confirmed: the label for a frame, then the choice applies.
    if (waiting || s->confirmState || (!process->alive && WorldLoading())) {
        AddButton(nullptr, -0.95f, 0.85f, -0.2f, 0.95f, 0, WorldLoading() ? LoadStatusText : Tx(TX_3a_loadtrak), 0, 0,
                  BUTTON_KIND_LABEL, &InterfaceColours.bigText, nullptr);
        if (s->confirmState == 1)
            s->confirmState = 2;
        else if (s->confirmState == 2)
            Apply(s);
        if (!s->throughSession && WorldLoading()) {
            World* w = CurrentWorld;
            if (WorldLoadSlice(w) == WORLD_LOAD_FAILED) {
                CurrentWorld = nullptr;
                delete w;
            }
        }
        return process;
    }
    // 6. Opened directly: the world's load goes on here.
    if (!s->throughSession && WorldLoading()) {
        World* w = CurrentWorld;
        if (WorldLoadSlice(w) == WORLD_LOAD_FAILED) {
            CurrentWorld = nullptr;
            delete w;
        }
    }
    const int track = ShownTrack(s);
    if (WorldLoading() || IsChangingTrack()) {
        AddButton(nullptr, s->throughSession ? -0.65f : -0.95f, 0.85f, 0.2f, 0.95f, 0, LoadStatusText, 0, 0,
                  BUTTON_KIND_LABEL, &InterfaceColours.bigText, nullptr);
        if (!s->throughSession) return process;
    } else if (track >= 0) {
        DrawTrackOptions(s, track);
    }
    // 9. The track panels.
    for (int i = 0; i < TRACK_TABLE_ENTRIES; ++i) {
        if (!TrackTable[i].name[0]) continue;
        const float top = -1.0f + 0.25f * float(i), bottom = top + 0.25f;
        const bool shown = i == track;
        DrawPanel(shown ? &kPanelColour : &kBlack, 0, 0.4f, top, 1.0f, bottom, 2, 0);
        AddValueButton(nullptr, 0.42f, top + 0.02f, 0.98f, top + 0.1f, 0, TrackTable[i].name, 0, 1, BUTTON_KIND_LABEL,
                       &InterfaceColours.bigText, nullptr);
        AddButton(process, 0.4f, top, 1.0f, bottom, i, nullptr, 0, 0, BUTTON_KIND_INVISIBLE, nullptr,
                  TrackSelectChoose);
    }
    // 10. OK.
    if (track >= 0) {
        uint8_t session[TRACK_SELECTION_BYTES];
        SessionSelection(session);
        const bool same = CurrentWorld && !WorldLoading() && std::memcmp(session, s->selection, sizeof session) == 0;
        if (same) {
            AddButton(process, -1.0f, 0.675f, -0.75f, 0.825f, 0, Tx(TX_3a_capitlok), 0, 0, BUTTON_KIND_CORNER,
                      &InterfaceColours.buttonAlt, CloseButton);
        } else {
            AddButton(process, -1.0f, 0.675f, -0.75f, 0.825f, 0, Tx(TX_3a_capitlok), 0, 0, BUTTON_KIND_CORNER,
                      &InterfaceColours.buttonGreen, OkButton_);
            s->enterConfirms = 1;
        }
    }
    // 11. Cancel.
    AddButton(process, -1.0f, 0.85f, -0.75f, 1.0f, 0, Tx(TX_3a_cancel_b), 0, 0, BUTTON_KIND_CORNER,
              &InterfaceColours.buttonRed, CloseButton);
    return process;
}

bool Busy(const TrackSelectScreen* s) { return !s->throughSession && (IsChangingTrack() || WorldLoading()); }

void TrackSelectKey(ScreenProcess* process, int key) {
    TrackSelectScreen* s = reinterpret_cast<TrackSelectScreen*>(process);
    if (Busy(s) || s->applied || s->confirmState) return;
    if (key == 13) {
        if (s->enterConfirms)
            Confirm(s);
        else
            Terminate(process);
    } else if (key == 27 || key == 'Q' || key == 'X') {
        Terminate(process);
    }
}

void TrackSelectMouse(ScreenProcess* process, MouseEvent* event) {
    TrackSelectScreen* s = reinterpret_cast<TrackSelectScreen*>(process);
    if (Busy(s) || s->applied) return;
    ProcessButtons(process, event);
}

}  // namespace

void TrackSelectChoose(ScreenProcess* screen, int, intptr_t track) {
    Select(reinterpret_cast<TrackSelectScreen*>(screen), int(track));
}

ScreenProcess* OpenTrackSelect(ScreenProcess* parent, int throughSession) {
    if (CurrentTrackSelect) return nullptr;
    TrackSelectScreen* s = new (std::nothrow) TrackSelectScreen{};
    if (!s) return nullptr;
    CurrentTrackSelect = s;
    PushInputMode(5);
    InitProcess(&s->head, parent, TrackSelectFrame, TrackSelectKey, TrackSelectMouse, "track", 1, 0);
    s->throughSession = throughSession ? 1 : 0;
    s->selectedLayout = -1;
    s->selection[0] = kTrackChangeType;
    SelectShown(s);
    if (!s->shownTrack[0]) Select(s, 0);
    SetActiveScreen(&s->head);
    return &s->head;
}

void ApplyTrackChoice(const uint8_t* selection) {
    const char* name = reinterpret_cast<const char*>(selection + SEL_NAME);
    const int track = FindTrack(name);
    if (track < 0) return;
    SelectedTrack = track;
    SelectedConfiguration = selection[SEL_CONFIGURATION];
    SelectedVariant = selection[SEL_VARIANT];
    SelectedWeather = selection[SEL_ENVIRONMENT];
    SetSessionTrack(name, SelectedConfiguration, SelectedVariant, SelectedWeather);
    World* w = CurrentWorld;
    if (!w || std::strncmp(w->trackName, name, 32) != 0) {
        LoadSelectedTrack();
    } else if (!w->IsLoading()) {
        w->SetConfiguration(SelectedConfiguration, uint32_t(SelectedVariant));
        w->SetEnvironment(SelectedWeather);
    }
}

void RefreshTrackSelect() {
    if (CurrentTrackSelect) SelectShown(CurrentTrackSelect);
}

void FreeTrackPath(TrackPathRecord* record) {
    delete[] record->nodes;
    *record = TrackPathRecord{};
}

bool ReadTrackPathFile(const char* code, int configuration, TrackPathRecord* out, int32_t extent[4]) {
    FreeTrackPath(out);
    char path[64];
    std::snprintf(path, sizeof path, "data\\smx\\%s%d.pth", code, configuration);
    if (!FileExists(path)) return false;
    DataFile f;
    int32_t version = 0;
    if (!f.OpenRead(nullptr, path, "VKRPTH", &version, kPathFileVersion, false)) return false;
    const int32_t count = f.ReadInt();
    const int32_t marker = f.ReadInt();
    TrackMapNode* nodes = count > 0 && f.Holds(count, kPathNodeBytes) ? new (std::nothrow) TrackMapNode[count] : nullptr;
    if (!nodes) {
        f.Close();
        return false;
    }
    int32_t first[2] = {0, 0}, previous[2] = {0, 0};
    double length = 0.0;
    const bool fresh = extent[0] == 0 && extent[1] == 0 && extent[2] == 0 && extent[3] == 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = f.ReadInt(), y = f.ReadInt();
        f.ReadInt();
        float values[7];
        for (float& v : values) v = f.ReadFloat();
        nodes[i] = TrackMapNode{x, y, values[0], values[1], values[5], values[6]};
        if (i == 0 && fresh) {
            extent[0] = extent[1] = x;
            extent[2] = extent[3] = y;
        }
        if (x < extent[0]) extent[0] = x;
        if (x > extent[1]) extent[1] = x;
        if (y < extent[2]) extent[2] = y;
        if (y > extent[3]) extent[3] = y;
        if (i == 0) {
            first[0] = x;
            first[1] = y;
        } else {
            length += std::hypot(double(x - previous[0]) / 65536.0, double(y - previous[1]) / 65536.0);
        }
        previous[0] = x;
        previous[1] = y;
    }
    f.Close();
    length += std::hypot(double(first[0] - previous[0]) / 65536.0, double(first[1] - previous[1]) / 65536.0);
    out->nodeCount = count;
    out->markerNode = marker;
    out->length = float(length);
    out->nodes = nodes;
    return true;
}
