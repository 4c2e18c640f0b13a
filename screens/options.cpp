// The options screen's frame: the tab column, the arrows and "OK" over the
// one tab screen that runs as its child, and what the tabs share.
#include "screens/options.h"

#include <new>

#include "base/debuglog.h"
#include "base/options.h"
#include "devices/controls.h"
#include "devices/vr.h"
#include "race/gameview.h"
#include "race/viewfiles.h"
#include "scene/render.h"
#include "screens/options_tabs.h"
#include "screens/optview.h"
#include "shell/buttons.h"
#include "shell/mainloop.h"
#include "shell/profile.h"
#include "shell/uicolours.h"

// OptionsOpenTab is kept with the on-screen display that reads it (scene/hud.cpp).

namespace {

struct OptionsScreen {
    ScreenProcess head;
    uint32_t nextTab;  // created when no tab runs; 0 closes the screen
};
OptionsScreen* g_open = nullptr;

constexpr LangId kTabNames[OPTIONS_TABS] = {TX_3a_sel_audi, TX_3a_sel_scrn, TX_3a_sel_grfx,
                                            TX_3a_sel_view, TX_3a_sel_disp, TX_3a_sel_plyr,
                                            TX_3a_sel_cont, TX_3a_sel_game, TX_3a_sel_misc};

bool HiddenInReplay(int tab) { return tab == OPTIONS_TAB_DRIVER || tab == OPTIONS_TAB_CONTROLS; }

void Close(OptionsScreen* s) {
    OptionsOpenTab = 0;
    DialogLayer = 0;
    PopInputMode();
    if (g_open == s) g_open = nullptr;
    SaveOptionFiles();
    delete s;
}

void CreateTab(OptionsScreen* s) {
    const int tab = static_cast<int>(s->nextTab);
    ScreenProcess* p = &s->head;
    ScreenProcess* created = nullptr;
    switch (tab) {
        case OPTIONS_TAB_AUDIO: created = CreateAudioOptions(p); break;
        case OPTIONS_TAB_SCREEN: created = CreateScreenOptions(p, 0); break;
        case OPTIONS_TAB_GRAPHICS: created = CreateGraphicsOptions(p, 0); break;
        case OPTIONS_TAB_VIEW: created = CreateViewOptions(p); break;
        case OPTIONS_TAB_DISPLAY: created = CreateDisplayOptions(p); break;
        case OPTIONS_TAB_DRIVER: created = CreateDriverOptions(p, 0); break;
        case OPTIONS_TAB_CONTROLS: created = CreateControlsOptions(p, 0); break;
        case OPTIONS_TAB_GAME: created = CreateGameOptions(p); break;
        case OPTIONS_TAB_MISC: created = CreateMiscOptions(p); break;
        default: return;
    }
    AddSub(p, created);
    Options.options = tab;
    OptionsOpenTab = tab;
    s->nextTab = 0;
}

ScreenProcess* Frame(ScreenProcess* process) {
    OptionsScreen* s = reinterpret_cast<OptionsScreen*>(process);
    if (!process->alive) {
        Close(s);
        return nullptr;
    }
    RunSub(process);
    if (!process->child) {
        if (s->nextTab == 0) {
            Terminate(process);
            Close(s);
            return nullptr;
        }
        CreateTab(s);
        RunSub(process);
        if (!process->child) return process;
    }
    if (NoDraw || process->child->child || PendingSkinConversions) return process;
    const bool replay = OptionsReplayPlayback();
    if (!VrState.viewActive && MirrorAdjustSelection == MIRROR_ADJUST_NONE) {
        int place = 0;
        for (int tab = 1; tab <= OPTIONS_TABS; ++tab) {
            if (replay && HiddenInReplay(tab)) continue;
            const float top = -0.75f + 0.125f * static_cast<float>(place++);
            AddButton(process, -0.95f, top, -0.7f, top + 0.1f, tab, Tx(kTabNames[tab - 1]), 0, 0,
                      BUTTON_KIND_LARGE, TabButtonColour(tab), SelectOptionsTab);
        }
    }
    AddButton(process, -0.95f, 0.65f, -0.85f, 0.75f, 1, "\xBA", 0, 0, BUTTON_KIND_LARGE, &InterfaceColours.bigText,
              StepOptionsTab);
    AddButton(process, -0.95f, 0.525f, -0.85f, 0.625f, 0, "\xB9", 0, 0, BUTTON_KIND_LARGE, &InterfaceColours.bigText,
              StepOptionsTab);
    BackButton(process, OPTIONS_TAB_NONE, SelectOptionsTab, Tx(TX_3a_capitlok));
    return process;
}

ScreenProcess* Open(ScreenProcess* parent, int tab) {
    OptionsScreen* s = new (std::nothrow) OptionsScreen{};
    if (!s) return nullptr;
    PushInputMode(1);
    DialogLayer = 1;
    InitProcess(&s->head, parent, Frame, DefaultProcessKey, ProcessButtonsForward, "options", 1, 0);
    if (tab < 1 || tab > OPTIONS_TABS) tab = 1;
    if (OptionsReplayPlayback() && HiddenInReplay(tab)) tab = OPTIONS_TAB_AUDIO;
    Options.options = tab;
    OptionsOpenTab = tab;
    s->nextTab = static_cast<uint32_t>(tab);
    g_open = s;
    SetActiveScreen(&s->head);
    return &s->head;
}

}  // namespace

ScreenProcess* OpenOptions(ScreenProcess* parent) { return Open(parent, Options.options); }

ScreenProcess* OpenOptionsAtDriver(ScreenProcess* parent) {
    Options.options = OPTIONS_TAB_DRIVER;
    return Open(parent, OPTIONS_TAB_DRIVER);
}

ScreenProcess* OptionsScreenOpen() { return g_open ? &g_open->head : nullptr; }

void SelectOptionsTab(ScreenProcess* screen, int, intptr_t tab) {
    OptionsScreen* s = reinterpret_cast<OptionsScreen*>(screen);
    if (!s || tab == Options.options) return;
    if (screen->child) Terminate(screen->child);
    s->nextTab = static_cast<uint32_t>(tab);
}

void StepOptionsTab(ScreenProcess* screen, int, intptr_t direction) {
    int t = Options.options;
    if (t < 1 || t > OPTIONS_TABS) return;
    const bool replay = OptionsReplayPlayback();
    if (direction == 1) {
        t = t == OPTIONS_TABS ? 1 : t + 1;
        if (replay && t == OPTIONS_TAB_DRIVER) t = OPTIONS_TAB_GAME;
    } else {
        t = t == 1 ? OPTIONS_TABS : t - 1;
        if (replay && t == OPTIONS_TAB_CONTROLS) t = OPTIONS_TAB_DISPLAY;
    }
    SelectOptionsTab(screen, 0, t);
}

bool OptionsReplayPlayback() { return GameViewFlags.mprPlayback || GameMode == GAME_REPLAY; }

const Colour* TabButtonColour(int tab) {
    return tab == Options.options ? &InterfaceColours.textSelected : &InterfaceColours.bigText;
}

const Colour* InterfaceModeColour() {
    return TopScreenMode() == 2 ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected;
}

void SaveOptionFiles() {
    if (!WriteOptionsFile()) Log("The options file could not be saved");
    SaveInterfaceColours();
    SaveCustomView();
    if (Options.plyName[0]) {
        if (!SavePlayer()) Log("The player file could not be saved");
        SaveControls(Options.plyName);
    }
}

// ---- What the tabs share -----------------------------------------------------------

void InitOptionsTab(ScreenProcess* tab, ScreenProcess* parent, FrameHandler frame, KeyHandler key,
                    MouseHandler mouse) {
    InitProcess(tab, parent, frame, key, mouse, nullptr, 1, 0);
    SetActiveScreen(tab);
}

bool OptionsTabBegin(ScreenProcess* tab, const char* title, int layout) {
    RunSub(tab);
    if (ProcessPrologue(tab)) return false;
    if (!tab->alive) return false;
    TitleBar(title, layout, 0);
    return !VrState.viewActive;
}

UiButton* IntButton(ScreenProcess* owner, float left, float top, float right, float bottom, int number,
                    const char* format, intptr_t value, const Colour* colour, ButtonHandler onClick) {
    return AddValueButton(owner, left, top, right, bottom, number, format, value, 0, BUTTON_KIND_NUMBER_BUTTON, colour,
                          onClick);
}

UiButton* FloatButton(ScreenProcess* owner, float left, float top, float right, float bottom, float number,
                      const char* format, intptr_t value, const Colour* colour, ButtonHandler onClick) {
    UiButton* b = AddNumberButton(owner, left, top, right, bottom, number, format, 0.0f, 0, BUTTON_KIND_FLOAT_BUTTON,
                                  colour, onClick);
    if (b) b->value2 = value;
    return b;
}

void RowText(float left, float top, float right, const char* text, const Colour* colour, bool userText) {
    if (userText)
        AddValueButton(nullptr, left, top, right, top + TAB_ROW, 0, text, 0, 0, BUTTON_KIND_ROW_LABEL, colour, nullptr);
    else
        AddButton(nullptr, left, top, right, top + TAB_ROW, 0, text, 0, 0, BUTTON_KIND_ROW_LABEL, colour, nullptr);
}

namespace {

struct ByteRowTarget {
    uint8_t* value;
    int count;
    int chosen;
    ButtonHandler onChange;
};
// The targets of this frame's byte rows (the buttons keep an index).
constexpr int kByteRows = 64;
ByteRowTarget g_byteRows[kByteRows];
int g_byteRowCount = 0;
uint32_t g_byteRowFrame = 0;

int AddByteTarget(uint8_t* value, int count, int chosen, ButtonHandler onChange) {
    if (g_byteRowFrame != FrameCount) {
        g_byteRowFrame = FrameCount;
        g_byteRowCount = 0;
    }
    if (g_byteRowCount >= kByteRows) return -1;
    g_byteRows[g_byteRowCount] = {value, count, chosen, onChange};
    return g_byteRowCount++;
}

void ByteRowClicked(ScreenProcess* owner, int, intptr_t index) {
    if (index < 0 || index >= g_byteRowCount) return;
    const ByteRowTarget target = g_byteRows[index];
    if (!target.value || target.count <= 0) return;
    const int before = *target.value;
    const int after = target.chosen >= 0 ? target.chosen : (before + 1) % target.count;
    *target.value = static_cast<uint8_t>(after);
    if (after != before && target.onChange) target.onChange(owner, 0, 0);
}

const char* CaptionOf(CaptionTable captions, int count, int index) {
    return captions && index >= 0 && index < count && captions[index] ? *captions[index] : "";
}

}  // namespace

void ByteCycleRow(ScreenProcess* owner, const char* label, float y, uint8_t* value, int count, CaptionTable captions,
                  ButtonHandler onChange) {
    const RowLayoutRecord& L = CurrentRowLayout;
    RowText(L.labelLeft, y, L.labelRight, label, &InterfaceColours.textUnselected);
    const int target = AddByteTarget(value, count, -1, onChange);
    AddButton(owner, L.valueLeft, y, L.valueRight, y + TAB_ROW, target, CaptionOf(captions, count, value ? *value : 0),
              0, 0, BUTTON_KIND_ROW, &InterfaceColours.textUnselected, target >= 0 ? ByteRowClicked : nullptr);
}

void ByteChoiceRow(ScreenProcess* owner, const char* label, float y, uint8_t* value, int count,
                   CaptionTable captions, ButtonHandler onChange) {
    const RowLayoutRecord& L = CurrentRowLayout;
    RowText(L.labelLeft, y, L.labelRight, label, &InterfaceColours.textUnselected);
    if (count <= 0) return;
    const float w = (L.valueRight - L.valueLeft) / static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
        const int target = AddByteTarget(value, count, i, onChange);
        const float left = L.valueLeft + w * static_cast<float>(i);
        AddButton(owner, left, y, i == count - 1 ? L.valueRight : left + w, y + TAB_ROW, target,
                  CaptionOf(captions, count, i), 0, 0, BUTTON_KIND_ROW,
                  value && *value == i ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected,
                  target >= 0 ? ByteRowClicked : nullptr);
    }
}

TxCaptions::TxCaptions(std::initializer_list<LangId> ids) : rows{}, count(0) {
    for (LangId id : ids)
        if (count < 12) rows[count++] = LanguageTable[id].text;
}

const TxCaptions OffOnCaptions{TX_3a_smlofbrk, TX_3a_smlonbrk};
const TxCaptions NoYesCaptions{TX_3a_smlnobrk, TX_3a_smlysbrk};
const TxCaptions YesNoCaptions{TX_3a_smlysbrk, TX_3a_smlnobrk};
const TxCaptions PlainNoYes{TX_3a_small_no, TX_3a_smallyes};
const TxCaptions OffLeftRight{TX_3a_smalloff, TX_3a_smalleft, TX_3a_smalrght};
