#include "shell/textdialog.h"

#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/language.h"
#include "base/text.h"
#include "platform/files.h"
#include "shell/buttons.h"
#include "shell/charset.h"
#include "shell/dialogs.h"
#include "shell/glyphcache.h"
#include "shell/mainloop.h"
#include "shell/osk.h"
#include "shell/rows.h"
#include "shell/services.h"
#include "shell/textentry.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "world/services.h"

TextDialogRecord TextDialog;

namespace {

using TE = TextEntry;
TextDialogRecord& D = TextDialog;
InterfaceColoursRecord& C = InterfaceColours;

constexpr float kTop = -0.47f;
constexpr int kRefusedSound = 3;
constexpr int kEntryModes[7] = {ENTRY_PLAIN, ENTRY_FILE_NAME, ENTRY_SIMPLE, ENTRY_SIMPLE,
                                ENTRY_FILE_NAME, ENTRY_FILE_NAME, ENTRY_FILE_NAME};

bool FileMode() { return D.mode >= TEXT_DIALOG_LOAD; }
bool Editing() { return D.state == TEXT_STATE_EDITING || D.state == TEXT_STATE_RENAMING; }
int FileCount() { return D.files.count; }

const char* StateText() {
    switch (D.state) {
        case TEXT_STATE_DELETE: return Tx(TX_3g_deleteex);
        case TEXT_STATE_OVERWRITE: return Tx(TX_3a_overwrex);
        case TEXT_STATE_EXISTS: return Tx(TX_3g_filealre);
        case TEXT_STATE_NOT_FOUND: return Tx(TX_3g_cnotfind);
        case TEXT_STATE_NO_NAME: return Tx(TX_3a_nosvnonm);
        default: return D.prompt;
    }
}

void KeepFirstRow() {
    const int last = FileCount() - TEXT_DIALOG_ROWS;
    if (D.firstRow > last) D.firstRow = last;
    if (D.firstRow < 0) D.firstRow = 0;
}

// With more than 16 files, the list shows the first one that begins with
// the line near its top.
void ScrollToTyped() {
    if (FileCount() <= TEXT_DIALOG_ROWS || !TE::text[0]) return;
    const int i = D.files.FindPrefix(TE::text);
    if (i < 0) return;
    D.firstRow = i - 7;
    KeepFirstRow();
}

void FillFileList() {
    D.files.Clear();
    if (!D.folderFormat) return;
    char pattern[sizeof D.prefix + 1];
    std::snprintf(pattern, sizeof pattern, "%.7s*", D.prefix);
    char path[plat::MAX_PATH_LEN];
    std::snprintf(path, sizeof path, D.folderFormat, pattern);
    D.files.Fill(path, D.sortByDate ? FILE_LIST_NEWEST_FIRST : FILE_LIST_BY_NAME, TE::maxLength, nullptr, false,
                 nullptr, false);
    D.files.Remove(D.prefix);
    if (D.mode == TEXT_DIALOG_LOAD && FileCount() == 0) D.state = TEXT_STATE_NO_FILES;
    ScrollToTyped();
}

bool TypedFileExists(const char* name) {
    char path[plat::MAX_PATH_LEN];
    return TypedNamePath(D.folderFormat, name, path, sizeof path) && plat::PathExists(path);
}

void Close(bool call, int value) {
    D.files.Clear();
    ImeSaveOnClose();
    DialogLayer = D.savedLayer;
    DialogOpen = 0;
    PendingFunctionKey = 0;
    D.up = false;
    ScreenProcess* caller = EndDialog(&D.head);
    if (call && D.handler) D.handler(caller, TE::text, value);
}

void CodePageChosen(ScreenProcess*, int, int index) {
    const int count = CharacterSetCodePageCount();
    TypingCodePage = index >= count ? count - 1 : index < 0 ? 0 : index;
}

// ---- Drawing -------------------------------------------------------------------------

const Colour* RowColour(const char* name) {
    if (CompareNoCase(name, TE::text) == 0) return &C.textSelected;
    if (TE::text[0] && StartsWithNoCase(name, TE::text)) return &C.textUnselected;
    return &C.bigText;
}

bool LineIsAFile() {
    for (int i = 0; i < FileCount(); ++i)
        if (CompareNoCase(D.files.entries[i].name, TE::text) == 0) return true;
    return false;
}

void FileListRows(ScreenProcess* p) {
    const bool fileMode = FileMode();
    if (fileMode) {
        AddButton(p, -0.4f, -0.19f, 0.1f, -0.13f, 9, Tx(TX_3a_namesort), 0, 0, BUTTON_KIND_PLAIN,
                  D.sortByDate ? &C.textUnselected : &C.textSelected, TextDialogButton);
        AddButton(p, 0.1f, -0.19f, 0.4f, -0.13f, 10, Tx(TX_3a_datesort), 0, 0, BUTTON_KIND_PLAIN,
                  D.sortByDate ? &C.textSelected : &C.textUnselected, TextDialogButton);
    } else {
        AddButton(p, -0.35f, -0.19f, 0.35f, -0.13f, 9, Tx(TX_3a_namesort), 0, 0, BUTTON_KIND_PLAIN, &C.textSelected,
                  TextDialogButton);
    }
    const float left = fileMode ? -0.4f : -0.35f;
    float right = fileMode ? 0.4f : 0.35f;
    const float top = -0.11f;
    if (FileCount() > TEXT_DIALOG_ROWS) {
        KeepFirstRow();
        ListRow(p, left, right - 0.025f, top, right, top + 0.06f * TEXT_DIALOG_ROWS, &D.firstRow, TEXT_DIALOG_ROWS,
                FileCount());
        KeepFirstRow();
        right -= 0.025f;
    } else {
        D.firstRow = 0;
    }
    for (int row = 0; row < TEXT_DIALOG_ROWS; ++row) {
        const int i = D.firstRow + row;
        if (i >= FileCount()) break;
        const FileListEntry& e = D.files.entries[i];
        const float y = top + 0.06f * static_cast<float>(row);
        const Colour* c = RowColour(e.name);
        AddValueButton(p, left, y, fileMode ? 0.1f : right, y + 0.06f, i, e.name, 0, 0, BUTTON_KIND_PLAIN, c,
                       FileRowClicked);
        if (fileMode)
            AddValueButton(nullptr, 0.1f, y, right, y + 0.06f, 0, e.dateText, 0, 0, BUTTON_KIND_PLAIN, c, nullptr);
    }
}

void CharacterTable(ScreenProcess* p) {
    const CodePageTable* cp = CodePageAt(TypingCodePage);
    if (!cp) return;
    constexpr float kW = 0.04375f, kH = 0.045f;
    for (int code = 32; code < 256; ++code) {
        const int cell = code - 32;
        const float x = -0.35f + kW * static_cast<float>(cell % 16), y = -0.19f + kH * static_cast<float>(cell / 16);
        const CodePageEntry& e = cp->Entry(static_cast<uint8_t>(code));
        if (e.flags & CP_LEAD_EMPTY) {
            // Not a character: a dark key that shows its code.
            AddValueButton(nullptr, x, y, x + kW, y + kH, code, nullptr, 0, e.flags, BUTTON_KIND_KEY, &C.textUnselected,
                           nullptr);
            continue;
        }
        if (e.flags & CP_LEAD_EXTRA) {
            AddValueButton(p, x, y, x + kW, y + kH, code, nullptr, 0, e.flags, BUTTON_KIND_KEY,
                           D.tableLead == code ? &C.textSelected : &C.textUnselected, TextDialogButton);
            continue;
        }
        const Glyph& g = CharacterSet.glyphs[e.glyph < GLYPH_COUNT ? e.glyph : GLYPH_UNKNOWN];
        const bool empty = e.glyph == GLYPH_UNKNOWN || e.glyph >= GLYPH_COUNT ||
                           (e.glyph != GLYPH_SPACE && !g.segmentCount && !g.triangleCount && !g.ellipseCount &&
                            !g.strokeCount);
        if (empty) {
            AddValueButton(nullptr, x, y, x + kW, y + kH, code, reinterpret_cast<const char*>(544), 0, 0,
                           BUTTON_KIND_KEY, &C.textUnselected, nullptr);
            continue;
        }
        AddValueButton(p, x, y, x + kW, y + kH, code, reinterpret_cast<const char*>(static_cast<intptr_t>(e.glyph)),
                       e.accent, e.flags & 0x7F, BUTTON_KIND_KEY, &C.textUnselected, TextDialogButton);
    }
    if (!D.tableLead) return;
    // The trail characters of the chosen lead byte (typed as the pair).
    for (int trail = 64; trail < 256; ++trail) {
        const int cell = trail - 64;
        const float x = -0.35f + kW * static_cast<float>(cell % 16), y = 0.45f + kH * static_cast<float>(cell / 16);
        UiButton* b = AddValueButton(p, x, y, x + kW, y + kH, 0x10000 | D.tableLead << 8 | trail, nullptr, 0, 128,
                                     BUTTON_KIND_KEY, &C.textUnselected, TextDialogButton);
        if (b) b->codePage = static_cast<uint8_t>(TypingCodePage);
    }
}

void ColourPicker(ScreenProcess* p) {
    for (int i = 0; i <= 8; ++i) {
        const float x = -0.1f + 0.0222f * static_cast<float>(i);
        const int entry = i < 8 ? ColourCodePaletteEntry(i) : 10;
        const Colour* c = &InterfacePalette[entry > 0 ? entry : 10];
        AddButton(p, x, -0.24f, x + 0.02f, -0.21f, i, TE::colour == i ? "" : nullptr, 0, 0, BUTTON_KIND_CHECK, c,
                  TextDialogButton);
    }
}

void InputMethodRow(ScreenProcess* p, bool keyboardInside) {
    const Colour* colour = nullptr;
    const char* caption = nullptr;
    const int notice = ImeIndicator(&colour, &caption);
    const bool imeButton = TypingCodePage == 4 || TypingCodePage == 7 || TypingCodePage == 8 || TypingCodePage == 9;
    if (!keyboardInside)
        AddValueButton(p, -0.13f, -0.29f, -0.1f, -0.25f, -4, "\x95", 0, 0, BUTTON_KIND_ROW, colour, TextDialogButton);
    if (imeButton) AddButton(p, 0.07f, -0.29f, 0.1f, -0.25f, -3, caption, 0, 0, BUTTON_KIND_ROW, colour, TextDialogButton);
    AddButton(p, keyboardInside ? -0.13f : -0.1f, -0.29f, imeButton ? 0.07f : 0.1f, -0.25f, -1,
              CodePageName(TypingCodePage), 0, 0, BUTTON_KIND_ROW, colour, TextDialogButton);
    AddButtonFirst(p, 0.1f, -0.29f, 0.13f, -0.25f, -2, D.charTable ? "\xB9" : "\xBA", 0, 0, BUTTON_KIND_ROW,
                   &C.textUnselected, TextDialogButton);
    if (notice) {
        KeyboardLayout.displayMs -= static_cast<int32_t>(FrameTimeMs);
        if (KeyboardLayout.displayMs < 0) KeyboardLayout.displayMs = 0;
        AddButton(nullptr, -0.13f, -0.25f, 0.13f, -0.21f, 0, KeyboardLayout.text, 0, 0, BUTTON_KIND_ROW,
                  &C.textUnselected, nullptr);
    }
}

void Candidates(float half) {
    const ImeCandidates* list = ImeCandidateList();
    if (!list || list->pageSize <= 0) return;
    const int start = list->selection - list->selection % list->pageSize;
    float width = 0.1f;
    for (int i = start; i < start + list->pageSize && i < list->count; ++i) {
        const float w = ButtonWidthForText(list->items[i], 0.06f, TypingCodePage);
        if (w > width) width = w;
    }
    const float x = half + 0.05f;
    float y = kTop;
    for (int i = start; i < start + list->pageSize && i < list->count; ++i, y += 0.06f) {
        const Colour* c = i == list->selection ? &C.textSelected : &C.textUnselected;
        AddValueButton(nullptr, x, y, x + 0.05f, y + 0.06f, i - start + 1, "%d", 0, 0, BUTTON_KIND_NUMBER_BUTTON, c,
                       nullptr);
        UiButton* b = AddButton(nullptr, x + 0.05f, y, x + 0.05f + width, y + 0.06f, 0, list->items[i], 0, 0,
                                BUTTON_KIND_PLAIN, c, nullptr);
        if (b) b->codePage = static_cast<uint8_t>(TypingCodePage);
    }
    static char page[32];
    std::snprintf(page, sizeof page, "%d / %d", list->selection + 1, list->count);
    AddValueButton(nullptr, x, y, x + 0.05f + width, y + 0.06f, 0, page, 0, 0, BUTTON_KIND_PLAIN, &C.titleGrey, nullptr);
}

float HalfWidth() {
    float half = 0.42f;
    if (ImeOpen()) return half;
    auto grow = [&](const char* text, int codePage) {
        const float w = ButtonWidthForText(text, 0.08f, codePage) * 0.5f;
        if (w > half) half = w > 0.69f ? 0.69f : w;
    };
    if (D.state == TEXT_STATE_EDITING || D.state == TEXT_STATE_NO_FILES) grow(D.prompt, InterfaceCodePage);
    if (D.state != TEXT_STATE_NO_FILES && D.mode != TEXT_DIALOG_HIDDEN) grow(TE::text, 0);
    return half;
}

ScreenProcess* Frame(ScreenProcess* p) {
    if (!p->alive) {
        ImeSaveOnClose();
        DialogOpen = 0;
        PendingFunctionKey = 0;
        DialogLayer = D.savedLayer;
        D.up = false;
        return nullptr;
    }
    if (PendingFunctionKey) {
        if (Editing()) {
            if (TE::InsertFunctionKeyText()) {
                TextDialogConfirm(p, 0, D.userValue + 1);
                return p->alive ? p : nullptr;
            }
        } else {
            const int n = PendingFunctionKey - 1;
            PendingFunctionKey = 0;
            SendFunctionKeyText(n);
        }
    }
    if (RunChildFirst(p)) return p;
    ImeFrame();

    const bool editing = Editing();
    float bottom = -0.19f;
    if (editing && D.charTable)
        bottom = D.tableLead ? 1.0f : 0.46f;
    else if (FileCount() > 0)
        bottom = -0.19f + 0.06f * static_cast<float>(FileCount() < TEXT_DIALOG_ROWS ? FileCount() : TEXT_DIALOG_ROWS) +
                 0.1f;
    const float half = HalfWidth();
    AddButton(nullptr, -half, kTop, half, bottom, 0, nullptr, 0, 0, BUTTON_KIND_ROW, &InterfacePalette[10], nullptr);
    const bool promptLine = D.state == TEXT_STATE_EDITING || D.state == TEXT_STATE_NO_FILES;
    AddButton(nullptr, -0.69f, -0.45f, 0.69f, -0.37f, 0, promptLine ? D.prompt : StateText(), -1, 0,
              BUTTON_KIND_EDIT_LINE, &C.textUnselected, nullptr);
    if (D.state == TEXT_STATE_NO_FILES)
        AddButton(nullptr, -0.69f, -0.37f, 0.69f, -0.29f, 0, Tx(TX_3g_nofilesl), -1, 0, BUTTON_KIND_EDIT_LINE,
                  &C.textUnselected, nullptr);
    else
        AddValueButton(nullptr, -0.69f, -0.37f, 0.69f, -0.29f, 0, TE::text, editing ? TE::textCursor : -1, 0,
                       D.mode == TEXT_DIALOG_HIDDEN ? BUTTON_KIND_HIDDEN_EDIT : BUTTON_KIND_EDIT_LINE,
                       &InterfacePalette[3], nullptr);

    if (editing) {
        AddButton(p, -0.35f, -0.29f, -0.15f, -0.21f, 0, Tx(TX_3a_cancel_b), 0, 0, BUTTON_KIND_ROW, &C.buttonRed,
                  TextDialogConfirm);
        AddButton(p, 0.15f, -0.29f, 0.35f, -0.21f, D.userValue + 1, Tx(TX_3a_capitlok), 0, 0, BUTTON_KIND_ROW,
                  &C.buttonGreen, TextDialogConfirm);
    } else if (D.state == TEXT_STATE_DELETE || D.state == TEXT_STATE_OVERWRITE) {
        AddButton(p, -0.35f, -0.29f, -0.15f, -0.21f, 0, Tx(TX_3a_small_no), 0, 0, BUTTON_KIND_ROW, &C.buttonRed,
                  TextDialogConfirm);
        AddButton(p, 0.15f, -0.29f, 0.35f, -0.21f, D.userValue + 1, Tx(TX_3a_smallyes), 0, 0, BUTTON_KIND_ROW,
                  &C.buttonGreen, TextDialogConfirm);
    } else {
        AddButton(p, -0.13f, -0.29f, 0.13f, -0.21f, 1, Tx(TX_3a_capitlok), 0, 0, BUTTON_KIND_ROW, &C.buttonGreen,
                  TextDialogConfirm);
    }
    if (!editing) return p;

    const bool ctrl = CtrlDown && !AltDown;
    if (ctrl && !KeyboardLayout.displayMs) ColourPicker(p);
    if (!D.charTable && FileCount() > 0) FileListRows(p);
    if (D.charTable) CharacterTable(p);
    const bool keyboardInside = VrFlag() && !Vr2DSetting() && !OskShown;
    if (keyboardInside) DrawOnScreenKeyboard();
    if (FileMode() && !ctrl && D.state == TEXT_STATE_EDITING && LineIsAFile()) {
        AddButton(p, -0.13f, -0.29f, 0.13f, -0.25f, 11, Tx(TX_3g_rename_b), 0, 0, BUTTON_KIND_ROW, &C.textUnselected,
                  TextDialogButton);
        AddButton(p, -0.13f, -0.25f, 0.13f, -0.21f, 12, Tx(TX_3a_del_butt), 0, 0, BUTTON_KIND_ROW, &C.textUnselected,
                  TextDialogButton);
    } else {
        InputMethodRow(p, keyboardInside);
    }
    Candidates(half);
    return p;
}

void Key(ScreenProcess* p, int key) {
    if (Editing()) {
        switch (key) {
            case 13: TextDialogConfirm(p, 0, D.userValue + 1); return;
            case 27: TextDialogConfirm(p, 0, 0); return;
            case SC_PAGE_UP:
            case SC_PAGE_DOWN:
                if (FileCount() > TEXT_DIALOG_ROWS) {
                    D.firstRow += key == SC_PAGE_UP ? -15 : 15;
                    KeepFirstRow();
                }
                return;
            case SC_COPY:
                if (D.mode != TEXT_DIALOG_HIDDEN) TE::OnKey(key);
                return;
            default:
                TE::OnKey(key);
                ScrollToTyped();
                return;
        }
    }
    if (D.state == TEXT_STATE_DELETE || D.state == TEXT_STATE_OVERWRITE) {
        TextDialogConfirm(p, 0, key == 13 || key == 'Y' || key == 'y' ? D.userValue + 1 : 0);
        return;
    }
    if (key == 13 || key == 27 || key == ' ') TextDialogConfirm(p, 0, 1);
}

}  // namespace

bool TypedNamePath(const char* folderFormat, const char* name, char* path, int size) {
    if (!folderFormat || !path || size <= 0) return false;
    char safe[TEXT_ENTRY_BYTES];
    SafeCopy(safe, name, sizeof safe);
    RemoveFileChars(safe);
    // Nor may the name be a folder of its own ("." or "..").
    if (std::strspn(safe, ".") == std::strlen(safe)) return false;
    const int n = std::snprintf(path, static_cast<size_t>(size), folderFormat, safe);
    return n >= 0 && n < size;
}

ScreenProcess* CreateTextDialog(ScreenProcess* caller, TextDialogHandler handler, const char* prompt, int maxLength,
                                int userValue, const char* initialText, int prefixLength, int mode,
                                const char* folderFormat) {
    if (!GraphicsEnabled || !caller) return nullptr;
    if (mode < TEXT_DIALOG_PLAIN || mode > TEXT_DIALOG_SAVE) mode = TEXT_DIALOG_PLAIN;
    InitProcess(&D.head, caller, Frame, Key, ProcessButtonsForward, nullptr, 0, 1);
    D.handler = handler;
    SafeCopy(D.prompt, prompt, sizeof D.prompt);
    TE::Begin(maxLength, initialText, prefixLength, kEntryModes[mode]);
    std::memset(D.prefix, 0, sizeof D.prefix);
    if (initialText && prefixLength >= 1 && prefixLength <= 7) SafeCopy(D.prefix, initialText, prefixLength + 1);
    D.oldName[0] = 0;
    D.mode = static_cast<uint8_t>(mode);
    D.folderFormat = folderFormat;
    D.userValue = userValue;
    D.firstRow = 0;
    D.sortByDate = 1;
    D.state = TEXT_STATE_EDITING;
    D.tableLead = 0;
    D.savedLayer = static_cast<uint8_t>(DialogLayer);
    D.up = true;
    DialogLayer = 2;
    DialogOpen = 1;
    D.files.Clear();
    if (folderFormat) {
        if (mode == TEXT_DIALOG_SAVE && !initialText) D.sortByDate = 0;
        FillFileList();
        D.charTable = 0;
    }
    SetActiveScreen(&D.head);
    const bool command = initialText && initialText[0] == '/';
    if (command || mode == TEXT_DIALOG_HIDDEN || mode == TEXT_DIALOG_SIMPLE)
        ImeSaveForCommand();
    else
        ImeRestoreOnOpen();
    if (TypingCodePage >= CharacterSetCodePageCount()) TypingCodePage = 0;
    caller->child = &D.head;
    return &D.head;
}

void AskText(ScreenProcess* caller, TextDialogHandler handler, const char* prompt, int maxLength, int userValue,
             const char* initialText, int prefixLength, int mode, const char* folderFormat) {
    if (!caller || caller->child) return;
    CreateTextDialog(caller, handler, prompt, maxLength, userValue, initialText, prefixLength, mode, folderFormat);
}

void TextDialogConfirm(ScreenProcess*, int, intptr_t value) {
    if (value == 0) {
        switch (D.state) {
            case TEXT_STATE_RENAMING:
                SafeCopy(TE::text, D.oldName, TE::maxLength);
                TE::Reset(0);
                D.state = TEXT_STATE_EDITING;
                return;
            case TEXT_STATE_DELETE:
            case TEXT_STATE_OVERWRITE: D.state = TEXT_STATE_EDITING; return;
            default: Close(false, 0); return;
        }
    }
    switch (D.state) {
        case TEXT_STATE_NO_FILES: Close(false, 0); return;
        case TEXT_STATE_EXISTS: D.state = TEXT_STATE_RENAMING; return;
        case TEXT_STATE_NOT_FOUND:
        case TEXT_STATE_NO_NAME: D.state = TEXT_STATE_EDITING; return;
        default: break;
    }
    TE::Trim();
    char path[plat::MAX_PATH_LEN], oldPath[plat::MAX_PATH_LEN];
    if (D.state == TEXT_STATE_RENAMING) {
        if (!TypedNamePath(D.folderFormat, TE::text, path, sizeof path)) return;
        if (plat::PathExists(path)) {
            D.state = TEXT_STATE_EXISTS;
            return;
        }
        if (TypedNamePath(D.folderFormat, D.oldName, oldPath, sizeof oldPath)) plat::RenameReplace(oldPath, path);
        D.state = TEXT_STATE_EDITING;
        FillFileList();
        return;
    }
    if (D.state == TEXT_STATE_DELETE) {
        if (TypedNamePath(D.folderFormat, TE::text, path, sizeof path)) plat::RemoveFile(path);
        D.state = TEXT_STATE_EDITING;
        FillFileList();
        return;
    }
    if (D.mode == TEXT_DIALOG_SAVE && D.state != TEXT_STATE_OVERWRITE) {
        if (TE::Length() <= TE::fixedPrefix) {
            D.state = TEXT_STATE_NO_NAME;
            return;
        }
        if (TypedFileExists(TE::text)) {
            D.state = TEXT_STATE_OVERWRITE;
            return;
        }
    }
    if (D.mode == TEXT_DIALOG_LOAD && !TypedFileExists(TE::text)) {
        D.state = TEXT_STATE_NOT_FOUND;
        return;
    }
    Close(true, static_cast<int>(value) - 1);
}

void TextDialogButton(ScreenProcess* p, int, intptr_t value) {
    switch (value) {
        case -4: OskShown = !OskShown; return;
        case -3:
            if (ImeOpen())
                SetIMMStatus(false);
            else if (D.mode == TEXT_DIALOG_HIDDEN || D.mode == TEXT_DIALOG_SIMPLE)
                PlayUISound(kRefusedSound);
            else
                SetIMMStatus(true);
            return;
        case -2: D.charTable = !D.charTable; return;
        case -1: {
            static const char* const* names[CODE_PAGE_COUNT];
            for (int i = 0; i < CODE_PAGE_COUNT; ++i) names[i] = CodePageNameSlot(i);
            AskChoice(p, CodePageChosen, Tx(TX_3g_seldefcp), names, CODE_PAGE_COUNT, 0, TypingCodePage);
            return;
        }
        case 9:
        case 10:
            D.sortByDate = value == 10;
            FillFileList();
            return;
        case 11:
            TE::Trim();
            SafeCopy(D.oldName, TE::text, sizeof D.oldName);
            D.state = TEXT_STATE_RENAMING;
            return;
        case 12:
            TE::Trim();
            D.state = TEXT_STATE_DELETE;
            return;
        default: break;
    }
    if (value >= 0 && value <= 8) {
        TE::colour = static_cast<int>(value);
        return;
    }
    if (value >= 32 && value < 256) {
        // A key of the character table: a lead byte is chosen (or let go),
        // any other code is typed.
        const CodePageTable* cp = CodePageAt(TypingCodePage);
        if (cp && (cp->Entry(static_cast<uint8_t>(value)).flags & (CP_LEAD_EXTRA | CP_LEAD_EMPTY))) {
            D.tableLead = D.tableLead == value ? 0 : static_cast<uint8_t>(value);
            return;
        }
        TE::OnKey(static_cast<int>(value));
        return;
    }
    if (value & 0x10000) TE::Insert((value >> 8) & 0xFF, value & 0xFF, TypingCodePage, TE::colour);
}

void FileRowClicked(ScreenProcess* p, int, intptr_t index) {
    if (index < 0 || index >= FileCount()) return;
    const char* name = D.files.entries[index].name;
    if (CompareNoCase(name, TE::text) == 0) {
        TextDialogConfirm(p, 0, D.userValue + 1);
        return;
    }
    SafeCopy(TE::text, name, TE::maxLength);
    TE::Reset(0);
}
