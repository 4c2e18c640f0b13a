// The Game tab: how replays are saved and a non-qualifying race restarts,
// the names, number plates and kinds of the 32 computer drivers, the
// function-key texts, the interface language and, for the code pages that
// draw with system fonts, the font and its weight. The driver names and the
// function-key texts are written to their files when the tab closes.
#include <cstdio>
#include <cstring>
#include <new>

#include "base/filelist.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "devices/vr.h"
#include "screens/options.h"
#include "screens/options_tabs.h"
#include "shell/buttons.h"
#include "shell/charset.h"
#include "shell/glyphcache.h"
#include "shell/mainloop.h"
#include "shell/namefiles.h"
#include "shell/textdialog.h"
#include "shell/uicolours.h"
#include "shell/window.h"

namespace {

constexpr int kMaxListRows = 38;

struct GameOptions {
    ScreenProcess head;
    int editMode;  // 0 AI names, 1 F1..F8, 2 CTRL + F1..F12, 3 ALT + F1..F12
    char rowLabels[AI_DRIVER_NAMES][32];
    char plates[AI_DRIVER_NAMES][16];
    char prompt[48];
    int fontListOpen;
    FileList languages;
};

// The double-byte slot of the code page in use, -1 when it draws with the
// program's own glyphs.
int SystemFontSlot() {
    const int page = CurrentCodePageIndex();
    for (int s = 0; s < DOUBLE_BYTE_SLOTS; ++s)
        if (DOUBLE_BYTE_CODE_PAGE[s] == page) return s;
    return -1;
}

char* FaceOf(int slot) { return DoubleByteFaceOption(slot); }
int32_t* WeightOf(int slot) { return DoubleByteWeightOption(slot); }

void FillLanguages(GameOptions* t) {
    t->languages.Fill("data\\language\\*.txt", FILE_LIST_LANGUAGES, 32, "help", false, nullptr, true);
    t->languages.LoadLanguageNames();
}

const char* CurrentLanguage() { return Options.language[0] ? Options.language : "English"; }

// Enumerates the fonts of the code page again and, when that works, makes
// the glyph caches and the font anew.
void ApplyFont(int slot) {
    if (slot < 0 || !EnumerateFonts(slot)) return;
    for (int i = 0; i < FontList.count; ++i)
        if (std::strcmp(FontList.entries[i].name, FaceOf(slot)) == 0) FontList.selected = i;
    DoubleByteFonts[slot].weight = *WeightOf(slot);
    SafeCopy(DoubleByteFonts[slot].face, FaceOf(slot), sizeof DoubleByteFonts[slot].face);
    ResetGlyphCaches();
    CreateCodePageFont(slot);
}

void OnAIName(ScreenProcess*, const char* text, int index) {
    if (index < 0 || index >= AI_DRIVER_NAMES) return;
    AIDriverName& r = AIDriverNames[index];
    if (text && text[0]) {
        SafeCopy(r.name, text, sizeof r.name);
    } else {
        SetDefaultDriverName(&r, index);
    }
}

void AskAIName(ScreenProcess* tab, int, intptr_t index) {
    GameOptions* t = reinterpret_cast<GameOptions*>(tab);
    std::snprintf(t->prompt, sizeof t->prompt, Tx(TX_3a_aidrvnum), static_cast<int>(index) + 1);
    AskText(tab, OnAIName, t->prompt, 24, static_cast<int>(index), AIDriverNames[index].name, 0, TEXT_DIALOG_PLAIN,
            nullptr);
}

void OnAIPlate(ScreenProcess* tab, const char* text, int index) {
    GameOptions* t = reinterpret_cast<GameOptions*>(tab);
    if (index < 0 || index >= AI_DRIVER_NAMES || !text) return;
    SafeCopy(t->plates[index], text, 9);
    std::memset(AIDriverNames[index].plate, 0, sizeof AIDriverNames[index].plate);
    std::memcpy(AIDriverNames[index].plate, t->plates[index], std::strlen(t->plates[index]) < 8 ? std::strlen(t->plates[index]) : 8);
}

void AskAIPlate(ScreenProcess* tab, int, intptr_t index) {
    GameOptions* t = reinterpret_cast<GameOptions*>(tab);
    AskText(tab, OnAIPlate, Tx(TX_3a_numplate), 9, static_cast<int>(index), t->plates[index], 0, TEXT_DIALOG_PLAIN,
            nullptr);
}

void OnAIKind(ScreenProcess*, int, intptr_t index) {
    if (index >= 0 && index < AI_DRIVER_NAMES) AIDriverNames[index].flag ^= 1;
}

void OnEditMode(ScreenProcess* tab, int, intptr_t mode) { reinterpret_cast<GameOptions*>(tab)->editMode = static_cast<int>(mode); }

void OnLanguage(ScreenProcess* tab, int, intptr_t index) {
    GameOptions* t = reinterpret_cast<GameOptions*>(tab);
    if (index < 0 || index >= t->languages.count) return;
    const char* name = t->languages.entries[index].name;
    SelectLanguage(name);
    SafeCopy(Options.language, SelectedLanguageName(), sizeof Options.language);
    CheckTranslationCodePage();
    if (ShiftDown && index == 0) WriteEnglishFile();
}

void OnFontList(ScreenProcess* tab, int, intptr_t) {
    GameOptions* t = reinterpret_cast<GameOptions*>(tab);
    if (t->fontListOpen) {
        t->fontListOpen = 0;
        return;
    }
    const int slot = SystemFontSlot();
    if (slot >= 0 && EnumerateFonts(slot) && FontList.count > 0) t->fontListOpen = 1;
}

void OnFont(ScreenProcess*, int, intptr_t index) {
    const int slot = SystemFontSlot();
    if (slot < 0 || index < 0 || index >= FontList.count) return;
    SafeCopy(FaceOf(slot), FontList.entries[index].name, 64);
    ApplyFont(slot);
}

void OnFontWeight(ScreenProcess*, int, intptr_t up) {
    const int slot = SystemFontSlot();
    if (slot < 0) return;
    int32_t& w = *WeightOf(slot);
    const int before = w;
    w = up ? w + 100 : w - 100;
    if (w < 100) w = 100;
    if (w > 900) w = 900;
    if (w != before) ApplyFont(slot);
}

void DrawAINames(GameOptions* t, float top) {
    ScreenProcess* tab = &t->head;
    InterfaceColoursRecord& C = InterfaceColours;
    const RowLayoutRecord& L = CurrentRowLayout;
    const float h = 0.875f * TAB_ROW;
    for (int i = 0; i < AI_DRIVER_NAMES; ++i) {
        const float y = top + h * static_cast<float>(i);
        std::snprintf(t->rowLabels[i], sizeof t->rowLabels[i], Tx(TX_3a_aidrvnum), i + 1);
        AddValueButton(nullptr, L.labelLeft, y, L.labelRight - 0.2f, y + h, 0, t->rowLabels[i], 0, 0,
                       BUTTON_KIND_ROW_LABEL, &C.textUnselected, nullptr);
        AddValueButton(tab, L.labelRight - 0.2f, y, L.valueRight - 0.25f, y + h, i, AIDriverNames[i].name, 0, 0,
                       BUTTON_KIND_ROW, &C.textString, AskAIName);
        AddValueButton(tab, L.valueRight - 0.25f, y, L.valueRight - 0.1f, y + h, i, t->plates[i], 0, 0,
                       BUTTON_KIND_ROW, &C.textString, AskAIPlate);
        AddButton(tab, L.valueRight - 0.1f, y, L.valueRight, y + h, i,
                  Tx(AIDriverNames[i].flag ? TX_3a_smallwmn : TX_3a_smallman), 0, 0, BUTTON_KIND_ROW,
                  &C.textUnselected, OnAIKind);
    }
}

void DrawFunctionKeys(GameOptions* t, float top) {
    ScreenProcess* tab = &t->head;
    const RowLayoutRecord& L = CurrentRowLayout;
    const int count = t->editMode == 1 ? 8 : 12;
    const int first = t->editMode == 1 ? 0 : t->editMode == 2 ? 8 : 20;
    const LangId format = t->editMode == 1 ? TX_3a_f_keynum : t->editMode == 2 ? TX_3a_kactrlfx : TX_3a_kaaltefx;
    for (int i = 0; i < count; ++i) {
        const float y = top + TAB_ROW * static_cast<float>(i);
        std::snprintf(t->rowLabels[i], sizeof t->rowLabels[i], Tx(format), i + 1);
        TextFieldAt(tab, t->rowLabels[i], L.labelLeft, L.labelRight - 0.2f, L.valueRight, y, TAB_ROW,
                    FunctionKeyTexts[first + i], FUNCTION_KEY_TEXT_BYTES);
    }
}

// The language list (or the fonts) at the right screen edge, and the font
// block beside it for the code pages that draw with system fonts.
void DrawLanguagePanel(GameOptions* t) {
    ScreenProcess* tab = &t->head;
    InterfaceColoursRecord& C = InterfaceColours;
    const bool fonts = t->fontListOpen && FontList.count > 0;
    const int count = fonts ? FontList.count : t->languages.count;
    if (count <= 0) return;
    const float scale = count > kMaxListRows ? static_cast<float>(kMaxListRows) / static_cast<float>(count) : 1.0f;
    const float h = TAB_ROW * scale;
    const float flagWidth = 1.5f * TAB_ROW * InterfaceAspect;
    float nameWidth = flagWidth + 0.1f;
    if (nameWidth < 0.34f) nameWidth = 0.34f;
    nameWidth *= scale;
    const float right = 0.95f;
    const float nameRight = right - flagWidth * scale;
    const float left = nameRight - nameWidth;
    const bool both = CtrlDown && ShiftDown;
    for (int i = 0; i < count; ++i) {
        const float y = -0.95f + h * static_cast<float>(i);
        if (fonts) {
            const int slot = SystemFontSlot();
            const bool current = slot >= 0 && std::strcmp(FontList.entries[i].name, FaceOf(slot)) == 0;
            AddValueButton(tab, left, y, right, y + h, i, FontList.entries[i].name, 0, 0, BUTTON_KIND_ROW,
                           current ? &C.textSelected : &C.textUnselected, OnFont);
            continue;
        }
        const FileListEntry& e = t->languages.entries[i];
        const bool current = CompareNoCase(e.name, CurrentLanguage()) == 0;
        AddValueButton(tab, left, y, nameRight, y + h, i, both ? e.name : e.displayName, 0, 0, BUTTON_KIND_ROW,
                       current ? &C.textSelected : &C.textUnselected, OnLanguage);
        const int flag = e.languageOrder == LANGUAGE_ORDER_UNKNOWN ? 0 : e.languageOrder + 1;
        AddButton(tab, nameRight, y, right, y + h, i, nullptr, flag, 0, BUTTON_KIND_FLAG_PICTURE, &C.textUnselected,
                  OnLanguage);
    }
    // The font block.
    const int slot = SystemFontSlot();
    if (slot < 0) return;
    const float blockRight = left - 0.05f, blockLeft = blockRight - 0.3f * scale;
    float y = -0.95f;
    RowText(blockLeft, y, blockRight, Tx(fonts ? TX_3g_lang_cln : TX_3g_font_cln), &C.titleGrey);
    y += TAB_ROW;
    if (!fonts) {
        AddValueButton(tab, blockLeft, y, blockRight, y + TAB_ROW, 0, FaceOf(slot), 0, 0, BUTTON_KIND_ROW,
                       &C.textUnselected, OnFontList);
    } else {
        int current = -1;
        for (int i = 0; i < t->languages.count && current < 0; ++i)
            if (CompareNoCase(t->languages.entries[i].name, CurrentLanguage()) == 0) current = i;
        if (current >= 0)
            AddValueButton(tab, blockLeft, y, blockRight, y + TAB_ROW, 0, t->languages.entries[current].displayName, 0,
                           0, BUTTON_KIND_ROW, &C.textUnselected, OnFontList);
    }
    y += TAB_ROW;
    RowText(blockLeft, y, blockRight, Tx(TX_3g_wght_cln), &C.titleGrey);
    y += TAB_ROW;
    const float q = (blockRight - blockLeft) / 4.0f;
    AddButton(tab, blockLeft, y, blockLeft + q, y + TAB_ROW, 0, "\x8B", 0, 0, BUTTON_KIND_ROW, &C.textUnselected,
              OnFontWeight);
    IntButton(nullptr, blockLeft + q, y, blockRight - q, y + TAB_ROW, *WeightOf(slot), "%d", 0, &C.textUnselected,
              nullptr);
    AddButton(tab, blockRight - q, y, blockRight, y + TAB_ROW, 1, "\x9B", 0, 0, BUTTON_KIND_ROW, &C.textUnselected,
              OnFontWeight);
}

ScreenProcess* Frame(ScreenProcess* process) {
    GameOptions* t = reinterpret_cast<GameOptions*>(process);
    if (!process->alive) {
        ClearFontList();
        WriteDriverNames();
        WriteFunctionKeyTexts();
        t->languages.Clear();
        delete t;
        return nullptr;
    }
    if (!OptionsTabBegin(process, Tx(TX_3a_tit_game))) return process;
    InterfaceColoursRecord& C = InterfaceColours;
    const RowLayoutRecord& L = CurrentRowLayout;
    // 1. Replays and the restart order.
    static const TxCaptions save{TX_3a_asavnono, TX_3a_asavmanu, TX_3a_asavauto};
    static const TxCaptions restart{TX_3a_rs_fixed, TX_3a_rs_finis, TX_3a_rs_revfi, TX_3a_rs_randm};
    LabelValueRow(process, Tx(TX_3a_sprsvopt), TabRowY(0), &Options.sprAutoSave, 3, save.table(), nullptr, 0);
    LabelValueRow(process, Tx(TX_3a_mprsvopt), TabRowY(1), &Options.mprAutoSave, 3, save.table(), nullptr, 0);
    LabelValueRow(process, Tx(TX_3a_nonqracr), TabRowY(2), &Options.raceStart, 4, restart.table(), nullptr, 0);
    // 2. What the list below edits.
    const float modeY = TabRowY(3.5f);
    RowText(L.labelLeft, modeY, L.labelRight, Tx(TX_3a_changbtn), &C.textUnselected);
    const float half = (L.valueRight - L.valueLeft) / 2.0f;
    const LangId modes[4] = {TX_3a_ogm_ainm, TX_3g_ogm_fkey, TX_3g_ogm_ctrl, TX_3g_ogm_alte};
    for (int m = 0; m < 4; ++m) {
        const float x = L.valueLeft + half * static_cast<float>(m % 2);
        const float y = modeY + TAB_ROW * static_cast<float>(m / 2);
        AddButton(process, x, y, x + half, y + TAB_ROW, m, Tx(modes[m]), 0, 0, BUTTON_KIND_ROW,
                  t->editMode == m ? &C.textSelected : &C.textUnselected, OnEditMode);
    }
    // 3. The list of the mode.
    const float listTop = modeY + TAB_ROW + 1.5f * TAB_ROW;
    if (t->editMode == 0)
        DrawAINames(t, listTop);
    else
        DrawFunctionKeys(t, listTop);
    // 4, 5. Languages or fonts.
    DrawLanguagePanel(t);
    return process;
}

}  // namespace

ScreenProcess* CreateGameOptions(ScreenProcess* parent) {
    GameOptions* t = new (std::nothrow) GameOptions{};
    if (!t) return nullptr;
    InitOptionsTab(&t->head, parent, Frame);
    FillLanguages(t);
    for (int i = 0; i < AI_DRIVER_NAMES; ++i) {
        std::memcpy(t->plates[i], AIDriverNames[i].plate, sizeof AIDriverNames[i].plate);
        t->plates[i][8] = 0;
    }
    return &t->head;
}
