#include "shell/textentry.h"

#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/text.h"
#include "platform/clipboard.h"
#include "platform/input_method.h"
#include "shell/charset.h"
#include "shell/glyphcache.h"
#include "shell/messagelist.h"
#include "shell/namefiles.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "world/services.h"

EntryChar TextEntry::chars[TEXT_ENTRY_BYTES];
char TextEntry::text[TEXT_ENTRY_BYTES];
int TextEntry::maxLength = TEXT_ENTRY_BYTES;
int TextEntry::cursor = 0;
int TextEntry::textCursor = 0;
int TextEntry::fixedPrefix = 0;
int TextEntry::historyLine = -1;
int TextEntry::colour = DEFAULT_COLOUR;
int TextEntry::pendingLead = 0;
int TextEntry::mode = ENTRY_PLAIN;
int TextEntry::remaining = 0;
EntryChar TextEntry::copiedChars[TEXT_ENTRY_BYTES];
char TextEntry::copiedText[TEXT_ENTRY_BYTES];
char TextEntry::nameA[TEXT_ENTRY_BYTES];
char TextEntry::nameB[TEXT_ENTRY_BYTES];
int32_t PendingFunctionKey = 0;

namespace {

constexpr Colour kErrorColour = {250, 140, 120, 0};
constexpr int kRefusedSound = 3;

using E = TextEntry;

bool IsLeadByte(int character, int codePage) {
    const CodePageTable* t = CodePageAt(codePage);
    return t && character >= 128 && (t->Entry(static_cast<uint8_t>(character)).flags & (CP_LEAD_EXTRA | CP_LEAD_EMPTY));
}

bool LooksDifferent(int character, int a, int b) {
    const CodePageTable* ta = CodePageAt(a);
    const CodePageTable* tb = CodePageAt(b);
    if (!ta || !tb) return a != b;
    const CodePageEntry& ea = ta->Entry(static_cast<uint8_t>(character));
    const CodePageEntry& eb = tb->Entry(static_cast<uint8_t>(character));
    return ea.glyph != eb.glyph || ea.accent != eb.accent || ea.flags != eb.flags;
}

bool IsCommand(const char* text) {
    if (text[0] != '/') return false;
    return !((text[1] | 0x20) == 'm' && (text[2] | 0x20) == 'e' && text[3] == ' ');
}

// The text of the characters with their codes; result the bytes it needs
// (written up to limit bytes).
int Build(char* out, int limit, int* cursorBytes) {
    int n = 0, need = 0;
    int page = 0, colour = DEFAULT_COLOUR;
    bool full = false;
    if (cursorBytes) *cursorBytes = -1;
    for (int i = 0; i < TEXT_ENTRY_BYTES && E::chars[i].character; ++i) {
        const EntryChar& c = E::chars[i];
        char unit[8];
        int k = 0;
        if (c.codePage != page && LooksDifferent(c.character, page, c.codePage)) {
            unit[k++] = '^';
            unit[k++] = CODE_PAGE_LETTERS[c.codePage < CODE_PAGE_COUNT ? c.codePage : 0];
            page = c.codePage;
        }
        if (c.character != ' ' && c.colour != colour) {
            unit[k++] = '^';
            unit[k++] = c.colour >= DEFAULT_COLOUR ? '9' : static_cast<char>('0' + c.colour);
            colour = c.colour;
        }
        const char escape = E::mode == ENTRY_FILE_NAME ? FileCharToEscape(static_cast<char>(c.character)) : 0;
        if (c.character == '^') {
            unit[k++] = '^';
            unit[k++] = '^';
        } else if (escape) {
            unit[k++] = '^';
            unit[k++] = escape;
        } else {
            unit[k++] = static_cast<char>(c.character);
            if (c.trail) unit[k++] = static_cast<char>(c.trail);
        }
        if (i == E::cursor && cursorBytes) *cursorBytes = n;
        need += k;
        if (!full && n + k <= limit) {
            std::memcpy(out + n, unit, static_cast<size_t>(k));
            n += k;
        } else {
            full = true;
        }
    }
    if (cursorBytes && *cursorBytes < 0) *cursorBytes = n;
    out[n] = 0;
    return need;
}

void Erase(int from, int count) {
    const int len = E::Length();
    if (count <= 0 || from < 0 || from >= len) return;
    if (from + count > len) count = len - from;
    std::memmove(&E::chars[from], &E::chars[from + count], sizeof(EntryChar) * static_cast<size_t>(len - from - count));
    std::memset(&E::chars[len - count], 0, sizeof(EntryChar) * static_cast<size_t>(count));
    if (E::cursor > from) E::cursor = E::cursor >= from + count ? E::cursor - count : from;
}

bool BlankAt(int i) { return i >= 0 && E::chars[i].character == ' '; }

void Recall(bool older) {
    char line[TEXT_ENTRY_BYTES];
    uint8_t page = 0;
    const int seq = older ? GetOlderMessage(line, E::historyLine, sizeof line, &page)
                          : GetNewerMessage(line, E::historyLine, sizeof line, &page);
    if (older && seq < 0) return;
    if (!older && seq < 0) {
        E::text[0] = 0;
        E::historyLine = -1;
        E::Reset(TypingCodePage);
        return;
    }
    SafeCopy(E::text, line, E::maxLength);
    E::historyLine = seq;
    E::Reset(page);
}

void Paste() {
    char clip[256];
    if (!plat::ClipboardGetText(clip, sizeof clip)) return;
    const char* from = clip;
    if (from[0] == '/' && E::Length() == 1 && E::chars[0].character == '/') ++from;
    char taken[TEXT_ENTRY_BYTES];
    const bool cut = std::strlen(from) > TEXT_ENTRY_BYTES - 1;
    SafeCopy(taken, from, TEXT_ENTRY_BYTES);
    if (!cut && std::strcmp(taken, E::copiedText) == 0 && E::copiedChars[0].character)
        E::InsertAttributed(E::copiedChars);
    else
        E::InsertPlain(taken);
}

void Copy() {
    char plain[2 * TEXT_ENTRY_BYTES];
    int n = 0;
    for (int i = 0; i < TEXT_ENTRY_BYTES && E::chars[i].character; ++i) {
        plain[n++] = static_cast<char>(E::chars[i].character);
        if (E::chars[i].trail) plain[n++] = static_cast<char>(E::chars[i].trail);
    }
    plain[n] = 0;
    if (const char* failed = CopyToClipboard(plain)) {
        MsgWithColonTag("Could not copy text to clipboard", failed, kErrorColour);
        return;
    }
    std::memcpy(E::copiedChars, E::chars, sizeof E::chars);
    SafeCopy(E::copiedText, plain, TEXT_ENTRY_BYTES);
}

// ---- Input method ------------------------------------------------------------------

struct ImeState {
    bool open;
    char composition[TEXT_ENTRY_BYTES];
    uint8_t attributes[TEXT_ENTRY_BYTES];
    int cursor;
    bool shown;
    uint32_t conversion, sentence;
    bool haveCandidates;
    ImeCandidates candidates;
    bool resetRequested, candidatesChanged, conversionChanged;
    int restoreState;  // a code page + 1, 0 none
    int commandState;
} g_ime = {};

int TypingNumber() {
    const CodePageInfo* info = CharacterSetCodePage(TypingCodePage);
    return info ? info->number : 1252;
}

void NoContext(const char* function) {
    char line[80];
    std::snprintf(line, sizeof line, "%s : Could not get input context", function);
    Msg(line, kErrorColour);
}

void ReadConversion() { g_ime.conversion = plat::GetConversionMode(); }

}  // namespace

int TextEntry::Length() {
    int n = 0;
    while (n < TEXT_ENTRY_BYTES && chars[n].character) ++n;
    return n;
}

void TextEntry::Begin(int length, const char* initialText, int prefixLength, int entryMode) {
    cursor = textCursor = 0;
    mode = entryMode;
    std::memset(chars, 0, sizeof chars);
    std::memset(text, 0, sizeof text);
    maxLength = length < 1 ? 1 : length > TEXT_ENTRY_BYTES ? TEXT_ENTRY_BYTES : length;
    fixedPrefix = 0;
    historyLine = -1;
    colour = DEFAULT_COLOUR;
    pendingLead = 0;
    if (!initialText) {
        remaining = maxLength - 1;
        return;
    }
    SafeCopy(text, initialText, maxLength);
    Reset(0);
    const int len = Length();
    fixedPrefix = prefixLength < 0 ? len : prefixLength > len ? len : prefixLength;
}

int TextEntry::SetText(EntryChar* out, char* plainOut, const char* source, int defaultCodePage) {
    int n = 0;
    int page = defaultCodePage, col = DEFAULT_COLOUR;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(source ? source : "");
    auto put = [&](uint8_t c, uint8_t trail) {
        if (n >= TEXT_ENTRY_BYTES - 1) return;
        if (out) {
            out[n] = EntryChar{c, static_cast<uint8_t>(page), static_cast<uint8_t>(col), trail};
        } else if (plainOut) {
            *plainOut++ = static_cast<char>(c);
            if (trail) *plainOut++ = static_cast<char>(trail);
        }
        ++n;
    };
    while (*p) {
        uint8_t c = *p++;
        if (c == '^' && *p) {
            const uint8_t code = *p++;
            if (code == ':') {
                page = 0;
                col = DEFAULT_COLOUR;
            } else if (code == '9') {
                col = DEFAULT_COLOUR;
            } else if (code == '8') {
                page = defaultCodePage;
                col = DEFAULT_COLOUR;
            } else if (code >= '0' && code <= '7') {
                col = code - '0';
            } else if (code == '^') {
                put('^', 0);
            } else if (CodePageFromLetter(static_cast<char>(code)) >= 0) {
                page = CodePageFromLetter(static_cast<char>(code));
            } else if (const char fileChar = EscapeToFileChar(static_cast<char>(code))) {
                put(static_cast<uint8_t>(fileChar), 0);
            } else {
                put('^', 0);
                put(code, 0);
            }
            continue;
        }
        if (c < 32) continue;
        if (IsLeadByte(c, page) && *p) {
            put(c, *p++);
            continue;
        }
        put(c, 0);
    }
    if (out && n < TEXT_ENTRY_BYTES) out[n] = EntryChar{};
    if (!out && plainOut) *plainOut = 0;
    return n;
}

void TextEntry::Reset(int defaultCodePage) {
    std::memset(chars, 0, sizeof chars);
    SetText(chars, nullptr, text, defaultCodePage);
    cursor = Length();
    Rebuild();
}

int TextEntry::Rebuild() {
    const int limit = maxLength - 1;
    Build(text, limit, &textCursor);
    const int len = static_cast<int>(std::strlen(text));
    remaining = limit - len;
    return len;
}

int TextEntry::Insert(int character, int trailByte, int codePage, int charColour) {
    const int len = Length();
    if (len >= maxLength - 1) {
        PlayUISound(kRefusedSound);
        return 0;
    }
    if (character < 32 || character > 255 || character == 127) return 1;
    if (mode == ENTRY_FILE_NAME && character == '.' && cursor == 0) return 1;
    int lead = character, trail = trailByte;
    if (pendingLead) {
        lead = pendingLead;
        trail = character;
    } else if (IsLeadByte(character, codePage)) {
        if (mode == ENTRY_SIMPLE) {
            PlayUISound(kRefusedSound);
            return 0;
        }
        if (!trail) {
            pendingLead = character;
            return 1;
        }
    }
    EntryChar saved[TEXT_ENTRY_BYTES];
    std::memcpy(saved, chars, sizeof chars);
    const int savedCursor = cursor;
    std::memmove(&chars[cursor + 1], &chars[cursor], sizeof(EntryChar) * static_cast<size_t>(len - cursor));
    chars[cursor] = EntryChar{static_cast<uint8_t>(lead), static_cast<uint8_t>(codePage), static_cast<uint8_t>(charColour),
                              static_cast<uint8_t>(trail)};
    pendingLead = 0;
    ++cursor;
    char scratch[4 * TEXT_ENTRY_BYTES];
    const int need = Build(scratch, static_cast<int>(sizeof scratch) - 1, nullptr);
    if (need > maxLength - 1 || (IsCommand(scratch) && need > COMMAND_MAX_BYTES)) {
        std::memcpy(chars, saved, sizeof chars);
        cursor = savedCursor;
        Rebuild();
        PlayUISound(kRefusedSound);
        return 0;
    }
    Rebuild();
    return 1;
}

int TextEntry::InsertTyped(int character) { return Insert(character, 0, TypingCodePage, colour); }

int TextEntry::InsertPlain(const char* plain) {
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(plain ? plain : ""); *p; ++p)
        if (!InsertTyped(*p)) return 0;
    return 1;
}

int TextEntry::InsertAttributed(const EntryChar* list) {
    for (int i = 0; list && i < TEXT_ENTRY_BYTES && list[i].character; ++i)
        if (!Insert(list[i].character, list[i].trail, list[i].codePage, list[i].colour)) return 0;
    return 1;
}

int TextEntry::InsertFunctionKeyText() {
    const int key = PendingFunctionKey;
    PendingFunctionKey = 0;
    if (key <= 0 || key > FUNCTION_KEY_TEXTS) return 0;
    EntryChar list[TEXT_ENTRY_BYTES] = {};
    SetText(list, nullptr, FunctionKeyTexts[key - 1], TypingCodePage);
    return InsertAttributed(list);
}

void TextEntry::Trim() {
    int len = Length();
    while (fixedPrefix < len && (chars[fixedPrefix].character == ' ' ||
                                 (mode == ENTRY_FILE_NAME && chars[fixedPrefix].character == '.'))) {
        Erase(fixedPrefix, 1);
        --len;
    }
    while (len > fixedPrefix && chars[len - 1].character == ' ') {
        chars[len - 1] = EntryChar{};
        --len;
    }
    cursor = len;
    Rebuild();
}

void TextEntry::OnKey(int key) {
    const bool ctrl = CtrlDown && !AltDown;
    const int len = Length();
    switch (key) {
        case SC_UP:
            if (mode == ENTRY_PLAIN && fixedPrefix == 0) Recall(true);
            return;
        case SC_DOWN:
            if (historyLine != -1) Recall(false);
            return;
        case SC_RIGHT:
            if (cursor < len) ++cursor;
            if (ctrl)
                while (cursor < len && !BlankAt(cursor - 1)) ++cursor;
            break;
        case SC_LEFT:
            if (cursor > fixedPrefix) --cursor;
            if (ctrl)
                while (cursor > fixedPrefix && !BlankAt(cursor - 1)) --cursor;
            break;
        case SC_DELETE:
            if (cursor < len) {
                int count = 1;
                if (ctrl)
                    while (cursor + count <= len && !BlankAt(cursor + count - 1)) ++count;
                if (cursor + count > len) count = len - cursor;
                Erase(cursor, count);
            }
            break;
        case SC_COPY: Copy(); return;
        case SC_HOME: cursor = fixedPrefix; break;
        case SC_END: cursor = len; break;
        case SC_PASTE: Paste(); return;
        case VK_BACK:
            if (cursor > fixedPrefix) Erase(cursor - 1, 1);
            break;
        case 127:
            if (cursor > fixedPrefix) Erase(cursor - 1, 1);
            while (cursor > fixedPrefix && !BlankAt(cursor - 1)) Erase(cursor - 1, 1);
            break;
        case ' ':
            if (cursor == fixedPrefix) return;
            InsertTyped(key);
            return;
        default:
            if (ctrl && ((key >= '0' && key <= '9') || (key >= VK_NUMPAD0 && key <= VK_NUMPAD9))) {
                const int digit = key >= VK_NUMPAD0 ? key - VK_NUMPAD0 : key - '0';
                if (digit <= 8) colour = digit;
                return;
            }
            if (key >= 256) return;
            InsertTyped(key);
            return;
    }
    Rebuild();
}

void TextEntry::SetPrimary(const char* name) { SetText(nullptr, nameA, name, 0); }

int TextEntry::SetSecondaryAndCompare(const char* name) {
    SetText(nullptr, nameB, name, 0);
    return CompareNoCase(nameA, nameB) == 0 ? 1 : 0;
}

// ---- Input method ----------------------------------------------------------------------

void ClearComposition() {
    g_ime.haveCandidates = false;
    g_ime.composition[0] = 0;
    g_ime.cursor = -1;
    g_ime.shown = false;
}

void UpdateComposition(uint32_t flags) {
    g_ime.composition[0] = 0;
    g_ime.shown = false;
    if (!plat::InputContextAvailable()) {
        NoContext("UpdateComposition");
        return;
    }
    const int number = TypingNumber();
    if (flags & plat::IME_RESULT_STRING) {
        char result[TEXT_ENTRY_BYTES];
        if (plat::GetCompositionString(plat::IME_RESULT_STRING, number, result, sizeof result) > 0)
            TextEntry::InsertPlain(result);
    }
    if (flags & plat::IME_COMPOSITION_STRING) {
        if (plat::GetCompositionString(plat::IME_COMPOSITION_STRING, number, g_ime.composition,
                                       sizeof g_ime.composition) >= 0) {
            g_ime.shown = g_ime.composition[0] != 0;
            if (static_cast<int>(std::strlen(g_ime.composition)) > TextEntry::remaining) PlayUISound(kRefusedSound);
        }
    }
    if (flags & plat::IME_COMPOSITION_ATTRIBUTES) std::memset(g_ime.attributes, 0, sizeof g_ime.attributes);
    if (flags & plat::IME_CURSOR_POSITION) g_ime.cursor = plat::GetCompositionCursor(number);
}

int ImeNotify(int code) {
    switch (code) {
        case plat::IMN_CLOSESTATUSWINDOW:
        case plat::IMN_OPENSTATUSWINDOW:
        case plat::IMN_SETOPENSTATUS:
        case plat::IMN_SETSTATUSWINDOWPOS: g_ime.resetRequested = true; return 0;
        case plat::IMN_CHANGECANDIDATE:
        case plat::IMN_OPENCANDIDATE: g_ime.candidatesChanged = true; return 1;
        case plat::IMN_CLOSECANDIDATE: g_ime.haveCandidates = false; return 1;
        case plat::IMN_SETCONVERSIONMODE:
        case plat::IMN_SETSENTENCEMODE: g_ime.conversionChanged = true; return 0;
        case plat::IMN_SETCANDIDATEPOS:
        case plat::IMN_SETCOMPOSITIONFONT:
        case plat::IMN_SETCOMPOSITIONWINDOW: return 1;
        case plat::IMN_GUIDELINE: ImeGuideLine(); return 1;
        default: return 0;
    }
}

bool ImeResetPending() { return g_ime.resetRequested; }

void ImeReset() {
    g_ime.resetRequested = false;
    const bool open = plat::GetOpenStatus();
    if (open && TextEntry::remaining == 0) {
        plat::SetOpenStatus(false);
        g_ime.open = false;
    }
    ClearComposition();
    GetKeyboardLayoutName(false);
    ReadConversion();
}

void ImeFrame() {
    if (g_ime.conversionChanged) {
        g_ime.conversionChanged = false;
        GetKeyboardLayoutName(false);
        ReadConversion();
    }
    if (g_ime.candidatesChanged) UpdateCandidates();
}

void UpdateCandidates() {
    g_ime.candidatesChanged = false;
    g_ime.haveCandidates = false;
    if (!plat::InputContextAvailable()) {
        NoContext("UpdateCandidates");
        return;
    }
    plat::CandidateList list;
    if (!plat::GetCandidateList(&list)) {
        MsgWarnBeep("UpdateCandidates : No candidates");
        return;
    }
    if (list.count <= 0 || list.pageSize <= 0) {
        MsgWarnBeep("UpdateCandidates : Could not get candidate list");
        return;
    }
    ImeCandidates& c = g_ime.candidates;
    c.count = list.count > 32 ? 32 : list.count;
    c.selection = list.selection < 0 ? 0 : list.selection >= c.count ? c.count - 1 : list.selection;
    c.pageSize = list.pageSize;
    for (int i = 0; i < c.count; ++i) plat::Utf8ToCodePage(list.items[i], TypingNumber(), c.items[i], sizeof c.items[i]);
    g_ime.haveCandidates = true;
}

void SetIMMStatus(bool open) {
    if (g_ime.open == open) return;
    if (!plat::InputContextAvailable()) {
        NoContext("SetIMMStatus");
        return;
    }
    if (TypingCodePage == 9)
        plat::SetConversionMode(open ? plat::IME_CMODE_NATIVE : 0);
    else
        plat::SetOpenStatus(open);
    g_ime.open = open;
}

void ImeSaveOnClose() {
    TextEntry::remaining = 0;
    if (g_ime.open) {
        g_ime.restoreState = TypingCodePage + 1;
        SetIMMStatus(false);
    }
    if (g_ime.commandState == TypingCodePage + 1) {
        g_ime.restoreState = g_ime.commandState;
        g_ime.commandState = 0;
    }
    ClearComposition();
}

void ImeRestoreOnOpen() {
    if (TextEntry::remaining == 0) TextEntry::remaining = TextEntry::maxLength - 1;
    if (g_ime.restoreState == TypingCodePage + 1) SetIMMStatus(true);
}

void ImeSaveForCommand() {
    if (g_ime.open) {
        g_ime.commandState = TypingCodePage + 1;
        SetIMMStatus(false);
    }
}

bool ImeOpen() { return g_ime.open; }

bool ImeActive() {
    switch (TypingCodePage) {
        case 4:
        case 9: return g_ime.open;
        case 7:
        case 8: return g_ime.open && !KeyboardLayout.inputMethod;
        default: return false;
    }
}

int ImeIndicator(const Colour** colour, const char** caption) {
    const Colour* c = &InterfaceColours.textUnselected;
    const char* text = "+";
    if (ImeActive()) c = &InterfaceColours.textSelected;
    if (g_ime.conversion & plat::IME_CMODE_NATIVE) text = "\x95";
    if (colour) *colour = c;
    if (caption) *caption = text;
    return (TypingCodePage == 7 || TypingCodePage == 8) && KeyboardLayout.text[0] && KeyboardLayout.displayMs > 0;
}

void ImeGuideLine() {
    if (!plat::InputContextAvailable()) {
        NoContext("IMMGuideLine");
        return;
    }
    const char* name;
    switch (plat::GetGuideLine()) {
        case 0: name = "UNKNOWN"; break;
        case 1: name = "NOMODULE"; break;
        case 16: name = "NODICTIONARY"; break;
        case 17: name = "CANNOTSAVE"; break;
        case 32: name = "NOCONVERT"; break;
        case 33: name = "TYPINGERROR"; break;
        case 34: name = "TOOMANYSTROKE"; break;
        case 35: name = "READINGCONFLICT"; break;
        case 36: name = "INPUTREADING"; break;
        case 37: name = "INPUTRADICAL"; break;
        case 38: name = "INPUTCODE"; break;
        case 40: name = "CHOOSECANDIDATE"; break;
        case 41: name = "REVERSECONVERSION"; break;
        default: name = "Unknown Error"; break;
    }
    char line[64];
    std::snprintf(line, sizeof line, "IMM : %s", name);
    Msg(line, InterfacePalette[10]);
}

bool ImeCompositionShown() { return g_ime.shown; }
const char* ImeCompositionText() { return g_ime.composition; }
int ImeCompositionCursor() { return g_ime.cursor; }
const ImeCandidates* ImeCandidateList() { return g_ime.haveCandidates ? &g_ime.candidates : nullptr; }

void ResetInputMethodState() {
    g_ime = ImeState{};
    g_ime.cursor = -1;
    PendingFunctionKey = 0;
}
