// The Screen tab: the full-screen display modes of the adapter in use,
// grouped by size and depth with one button per refresh rate, the depth
// filter, the display hot keys and the mouse clipping. The tab never
// changes the display itself: it sets the requests the main loop applies
// between frames.
#include <cstdio>
#include <cstring>
#include <new>

#include "base/options.h"
#include "devices/vr.h"
#include "platform/gfx_device.h"
#include "screens/options.h"
#include "screens/options_tabs.h"
#include "screens/optscreen.h"
#include "shell/buttons.h"
#include "shell/dialogs.h"
#include "shell/display.h"
#include "shell/services.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "world/world.h"

namespace {

constexpr int kListRows = 25;

struct ScreenOptions {
    ScreenProcess head;
    int firstGroup;
    int modeCount;
    int groupCount;
    int showOk;
    plat::GfxAdapterInfo adapter;
    char groupLabels[kListRows][64];
    char f9Label[64];
};

bool FullScreen() { return Options.startWindowed == 0; }

int SelectedMode() { return FullScreen() ? DisplayModeIndex : -1; }

bool Shown(const plat::GfxMode& m) {
    int depth = 0;
    const char* name = nullptr;
    return ModeDepthAndName(m, &depth, &name, Options.showModes);
}

bool SameGroup(const plat::GfxMode& a, const plat::GfxMode& b) {
    int da = 0, db = 0;
    const char* n = nullptr;
    ModeDepthAndName(a, &da, &n, 3);
    ModeDepthAndName(b, &db, &n, 3);
    return a.width == b.width && a.height == b.height && da == db;
}

void CountGroups(ScreenOptions* t) {
    t->firstGroup = 0;
    t->groupCount = 0;
    const plat::GfxMode* last = nullptr;
    for (int i = 0; i < t->modeCount; ++i) {
        const plat::GfxMode& m = t->adapter.modes[i];
        if (!Shown(m)) continue;
        if (!last || !SameGroup(*last, m)) ++t->groupCount;
        last = &m;
    }
}

void OnFilter(ScreenProcess* tab, int, intptr_t filter) {
    Options.showModes = static_cast<int32_t>(filter);
    CountGroups(reinterpret_cast<ScreenOptions*>(tab));
}

void OnMode(ScreenProcess*, int, intptr_t value) {
    const int current = SelectedMode() + 1;
    if (value == current) return;
    if (CurrentWorld && CurrentWorld->IsLoading()) return;
    PendingDisplay.fullscreenMode = static_cast<int32_t>(value - 1);
}

void OnHotKeyButton(ScreenProcess*, int, intptr_t key) { InjectKey(0, 1, 0, static_cast<int>(key)); }

void AssignHotKeyMode(ScreenProcess* tab, int, int slot) {
    ScreenOptions* t = reinterpret_cast<ScreenOptions*>(tab);
    const int mode = DisplayModeIndex;
    if (slot != 0 || mode < 0 || mode >= t->modeCount) return;
    KeyModeIndex[0] = mode;
    const plat::GfxMode& m = t->adapter.modes[mode];
    int depth = 0;
    const char* name = nullptr;
    ModeDepthAndName(m, &depth, &name, 3);
    Options.shiftF9[0] = depth == 16 ? 1 : 0;
    Options.shiftF9[1] = m.refresh > 255 ? 255 : m.refresh;
    Options.shiftF9[2] = m.width;
    Options.shiftF9[3] = m.height;
}

void OnAssign(ScreenProcess* tab, int, intptr_t slot) {
    ScreenOptions* t = reinterpret_cast<ScreenOptions*>(tab);
    if (!FullScreen()) {
        ShowMessage(tab, Tx(TX_3h_firstsel));
        return;
    }
    const int mode = DisplayModeIndex;
    for (int key = 0; key < 2; ++key) {
        if (mode >= 0 && KeyModeIndex[key] == mode) {
            ShowMessageF(tab, Tx(TX_3a_shxalrdy), 9 + key);
            return;
        }
    }
    char label[64], question[128];
    FormatModeLabel(t->adapter, t->modeCount, label, sizeof label, mode, true, false);
    std::snprintf(question, sizeof question, Tx(TX_3a_assxmodx), static_cast<int>(slot) + 9, label);
    AskYesNo(tab, AssignHotKeyMode, question, nullptr, static_cast<int>(slot), 0, 0);
}

void OnMouseClip(ScreenProcess*, int, intptr_t) { ApplyMouseClip(); }

bool SameAsSelected(const plat::GfxMode& m, const plat::GfxMode* selected) {
    int a = 0, b = 0;
    const char* n = nullptr;
    if (!selected) return false;
    ModeDepthAndName(m, &a, &n, 3);
    ModeDepthAndName(*selected, &b, &n, 3);
    return m.width == selected->width && m.height == selected->height && a == b;
}

void DrawModeList(ScreenOptions* t, float top) {
    ScreenProcess* process = &t->head;
    InterfaceColoursRecord& C = InterfaceColours;
    const bool scroll = t->groupCount > kListRows;
    const float width = scroll ? 0.475f : 0.5f;
    const int selected = SelectedMode();
    const plat::GfxMode* selectedMode = selected >= 0 && selected < t->modeCount ? &t->adapter.modes[selected] : nullptr;
    int group = -1, row = 0;
    const plat::GfxMode* last = nullptr;
    for (int i = 0; i < t->modeCount && row < kListRows;) {
        const plat::GfxMode& m = t->adapter.modes[i];
        if (!Shown(m)) {
            ++i;
            continue;
        }
        // The run of entries of this size and depth (hidden ones skipped).
        int members[64], count = 0;
        int j = i;
        for (; j < t->modeCount; ++j) {
            const plat::GfxMode& n = t->adapter.modes[j];
            if (!Shown(n)) continue;
            if (!SameGroup(m, n)) break;
            if (count < 64) members[count++] = j;
        }
        if (!last || !SameGroup(*last, m)) ++group;
        last = &m;
        i = j;
        if (group < t->firstGroup) continue;
        const float y = top + TAB_ROW * static_cast<float>(row);
        FormatModeLabel(t->adapter, t->modeCount, t->groupLabels[row], sizeof t->groupLabels[row], members[0], false,
                        CtrlDown != 0);
        AddButton(nullptr, -0.65f, y, -0.35f, y + TAB_ROW, 0, t->groupLabels[row], 0, 0, BUTTON_KIND_ROW_LABEL,
                  FullScreen() && SameAsSelected(m, selectedMode) ? &C.textSelected : &C.textUnselected, nullptr);
        const float each = width / static_cast<float>(count);
        for (int k = 0; k < count; ++k) {
            const plat::GfxMode& e = t->adapter.modes[members[k]];
            const float left = -0.35f + each * static_cast<float>(k);
            AddValueButton(process, left, y, left + each, y + TAB_ROW, e.refresh, "%d", members[k] + 1, 0,
                           BUTTON_KIND_NUMBER_BUTTON, members[k] == selected ? &C.textSelected : &C.textUnselected,
                           OnMode);
        }
        ++row;
    }
    if (scroll) {
        const float left = -0.35f + width;
        ListRow(process, -0.65f, left, top, left + 0.025f, top + TAB_ROW * kListRows, &t->firstGroup, kListRows,
                t->groupCount);
    }
}

void DrawHotKeys(ScreenOptions* t, float filterY) {
    ScreenProcess* process = &t->head;
    InterfaceColoursRecord& C = InterfaceColours;
    AddButton(nullptr, 0.2f, filterY, 0.5f, filterY + TAB_ROW, 0, Tx(TX_3a_shftplus), 0, 0, BUTTON_KIND_ROW_LABEL,
              &C.titleGrey, nullptr);
    const bool full = FullScreen();
    const int mode = DisplayModeIndex;
    FormatModeLabel(t->adapter, t->modeCount, t->f9Label, sizeof t->f9Label, KeyModeIndex[0], true, false);
    struct Key {
        LangId caption;
        int value;
        const char* label;
        bool lit;
    } keys[5] = {
        {TX_3a_keytxtf4, 115, Tx(TX_3h_togglefs), !full && Options.borderlessWindow == 0},
        {TX_3a_resky_f9, 120, t->f9Label, full && mode >= 0 && mode == KeyModeIndex[0]},
        {TX_3a_reskyf10, 121, Tx(TX_3h_fsmddesk), full && mode >= 0 && mode == KeyModeIndex[1]},
        {TX_3a_reskyf11, 122, Tx(TX_3h_bl_singl), !full && Options.borderlessWindow == 4},
        {TX_3a_reskyf12, 123, Tx(TX_3h_bl_multi), !full && Options.borderlessWindow == 5},
    };
    float y = filterY;
    for (int i = 0; i < 5; ++i) {
        y += i < 3 ? 1.5f * TAB_ROW : TAB_ROW;
        AddButton(process, 0.2f, y, 0.3f, y + TAB_ROW, keys[i].value, Tx(keys[i].caption), 0, 0, BUTTON_KIND_ROW,
                  keys[i].lit ? &C.textSelected : &C.textUnselected, OnHotKeyButton);
        const bool userText = i == 1;
        userText ? AddValueButton(nullptr, 0.31f, y, 0.95f, y + TAB_ROW, 0, keys[i].label, 0, 0,
                                                    BUTTON_KIND_ROW_LABEL, InterfaceModeColour(), nullptr)
                                   : AddButton(nullptr, 0.31f, y, 0.95f, y + TAB_ROW, 0, keys[i].label, 0, 0,
                                               BUTTON_KIND_ROW_LABEL, InterfaceModeColour(), nullptr);
        if (userText) {
            const float after = 0.31f + ButtonWidthForText(keys[i].label, TAB_ROW, 0) + 0.01f;
            const bool assignable = full && mode >= 0 && mode != KeyModeIndex[0] && mode != KeyModeIndex[1];
            AddButton(process, after, y, after + 0.15f, y + TAB_ROW, 0, Tx(TX_3h_assigntx), 0, 0, BUTTON_KIND_ROW,
                      assignable ? &C.textSelected : &C.textUnselected, OnAssign);
        }
    }
}

ScreenProcess* Frame(ScreenProcess* process) {
    ScreenOptions* t = reinterpret_cast<ScreenOptions*>(process);
    if (!process->alive) {
        delete t;
        return nullptr;
    }
    if (!OptionsTabBegin(process, Tx(TX_3a_tit_scrn))) return process;
    InterfaceColoursRecord& C = InterfaceColours;
    // 1. Wide screen (not while a 3D view is in use) and the mouse clipping.
    int row = 0;
    uint32_t* flags = FlagWord(&Options.screenFlags);
    if (View3DMode() != 1) ToggleRow(process, Tx(TX_3a_widescrn), TabRowY(row++), flags, 4, NoYesCaptions.table(), nullptr);
    if (FullScreen())
        ToggleRow(process, Tx(TX_3a_clipflsc), TabRowY(row), flags, 0x200, NoYesCaptions.table(), OnMouseClip);
    else
        ToggleRow(process, Tx(TX_3a_clipwndo), TabRowY(row), flags, 0x100, NoYesCaptions.table(), OnMouseClip);
    // 2. The filter row above the list.
    const float top = 0.75f - TAB_ROW * kListRows;
    const float filterY = top - 1.5f * TAB_ROW;
    const struct {
        float l, r;
        LangId text;
        int value;
    } filters[3] = {{-0.65f, -0.55f, TX_3h_smallb16, 1}, {-0.55f, -0.45f, TX_3h_smallb32, 2},
                    {-0.45f, -0.35f, TX_3a_smallall, 3}};
    for (const auto& f : filters)
        AddButton(process, f.l, filterY, f.r, filterY + TAB_ROW, f.value, Tx(f.text), 0, 0, BUTTON_KIND_ROW,
                  Options.showModes == f.value ? &C.textSelected : &C.textUnselected, OnFilter);
    AddButton(nullptr, -0.35f, filterY, CurrentRowLayout.valueRight, filterY + TAB_ROW, 0, Tx(TX_3h_refre_hz), 0, 0,
              BUTTON_KIND_ROW_LABEL, &C.textUnselected, nullptr);
    // 3, 4. The list and its scroll bar.
    DrawModeList(t, top);
    // 5. The hot keys.
    DrawHotKeys(t, filterY);
    return process;
}

}  // namespace

bool ModeDepthAndName(const plat::GfxMode& mode, int* depth, const char** name, int filter) {
    switch (mode.format) {
        case plat::GFX_FORMAT_A8R8G8B8: *depth = 32, *name = "A888"; break;
        case plat::GFX_FORMAT_X8R8G8B8: *depth = 32, *name = "X888"; break;
        case plat::GFX_FORMAT_R5G6B5: *depth = 16, *name = "565"; break;
        case plat::GFX_FORMAT_X1R5G5B5: *depth = 16, *name = "X555"; break;
        default: *depth = 0, *name = "unknown"; break;
    }
    return !((*depth == 32 && filter == 1) || (*depth == 16 && filter == 2));
}

bool FormatModeLabel(const plat::GfxAdapterInfo& adapter, int count, char* out, int size, int index, bool refresh,
                     bool withFormat) {
    if (index < 0 || index >= count || index >= adapter.modeCount) {
        std::snprintf(out, static_cast<size_t>(size), "%s", Tx(TX_3a_unkntype));
        return false;
    }
    const plat::GfxMode& m = adapter.modes[index];
    int depth = 0;
    const char* name = nullptr;
    const bool shown = ModeDepthAndName(m, &depth, &name, Options.showModes);
    const char* bit = Tx(TX_3h_mode_bit);
    if (withFormat)
        std::snprintf(out, static_cast<size_t>(size), "^L%d\xD7%d^8 (%d %s - %s)", m.width, m.height, depth, bit, name);
    else if (refresh && m.refresh)
        std::snprintf(out, static_cast<size_t>(size), "^L%d\xD7%d^8 (%d %s %d %s)", m.width, m.height, depth, bit,
                      m.refresh, Tx(TX_3h_refre_hz));
    else
        std::snprintf(out, static_cast<size_t>(size), "^L%d\xD7%d^8 (%d %s)", m.width, m.height, depth, bit);
    return shown;
}

ScreenProcess* CreateScreenOptions(ScreenProcess* parent, int showOk) {
    ScreenOptions* t = new (std::nothrow) ScreenOptions{};
    if (!t) return nullptr;
    InitOptionsTab(&t->head, parent, Frame);
    t->showOk = showOk;
    if (GetDisplayAdapter(&t->adapter)) t->modeCount = t->adapter.modeCount;
    CountGroups(t);
    return &t->head;
}
