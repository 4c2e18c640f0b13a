#include "shell/osk.h"

#include <cstring>

#include "base/colour.h"
#include "base/text.h"
#include "platform/window_events.h"
#include "shell/buttons.h"
#include "shell/glyphcache.h"
#include "shell/process.h"
#include "shell/uicolours.h"
#include "shell/window.h"

int32_t OskShown = 0;
uint8_t OskKeys[CHARACTER_KEYS][4];
int32_t OskLanguage = 0;
int32_t ShiftLatch = 0, CtrlLatch = 0, AltLatch = 0;
int32_t OskHeldKey = 0;

namespace {

constexpr uint16_t K(int vk, int width) { return static_cast<uint16_t>(vk << 8 | width); }
constexpr uint16_t Gap(int width) { return static_cast<uint16_t>(width); }
int Width(uint16_t e) { return e & 0x1F; }
int Code(uint16_t e) { return e >> 8; }

constexpr int BK = 8, TAB = 9, ENTER = 13, SHIFT = 16, CTRL = 17, ALT = 18, ESC = 27, DEL = 46;
constexpr int LEFT = 37, UP = 38, RIGHT = 39, DOWN = 40;

// The row of Esc and the function keys, widths in units of 0.0125.
const uint16_t kTopRow[16] = {K(ESC, 6), Gap(2),    K(112, 4), K(113, 4), K(114, 4), K(115, 4), Gap(2),    K(116, 4),
                              K(117, 4), K(118, 4), K(119, 4), Gap(2),    K(120, 5), K(121, 5), K(122, 5), K(123, 5)};

constexpr OskLayoutTable kUs = {{
    {K(0xC0, 2), K('1', 2), K('2', 2), K('3', 2), K('4', 2), K('5', 2), K('6', 2), K('7', 2), K('8', 2), K('9', 2),
     K('0', 2), K(0xBD, 2), K(0xBB, 2), K(BK, 6)},
    {K(TAB, 3), K('Q', 2), K('W', 2), K('E', 2), K('R', 2), K('T', 2), K('Y', 2), K('U', 2), K('I', 2), K('O', 2),
     K('P', 2), K(0xDB, 2), K(0xDD, 2), K(0xDC, 2), K(DEL, 3)},
    {K(VK_CAPITAL, 4), K('A', 2), K('S', 2), K('D', 2), K('F', 2), K('G', 2), K('H', 2), K('J', 2), K('K', 2),
     K('L', 2), K(0xBA, 2), K(0xDE, 2), K(ENTER, 6)},
    {K(SHIFT, 5), K('Z', 2), K('X', 2), K('C', 2), K('V', 2), K('B', 2), K('N', 2), K('M', 2), K(0xBC, 2), K(0xBE, 2),
     K(0xBF, 2), K(UP, 2), K(SHIFT, 5)},
    {K(CTRL, 3), K(ALT, 3), K(' ', 14), K(ALT, 3), K(LEFT, 2), K(DOWN, 2), K(RIGHT, 2), K(CTRL, 3)},
}};

// The bottom row with AltGr in place of the right Alt.
constexpr uint16_t kAltGrRow[16] = {K(CTRL, 3), K(ALT, 3), K(' ', 14), K(VK_ALTGR, 3),
                                    K(LEFT, 2), K(DOWN, 2), K(RIGHT, 2), K(CTRL, 3)};

constexpr OskLayoutTable WithAltGr(OskLayoutTable t) {
    for (int i = 0; i < 16; ++i) t.rows[4][i] = kAltGrRow[i];
    return t;
}

// The US keys with AltGr.
constexpr OskLayoutTable kDefault = WithAltGr(kUs);

// The keyboards of the ISO shape: a key beside the left Shift.
constexpr OskLayoutTable kUk = WithAltGr({{
    {K(0xDF, 2), K('1', 2), K('2', 2), K('3', 2), K('4', 2), K('5', 2), K('6', 2), K('7', 2), K('8', 2), K('9', 2),
     K('0', 2), K(0xBD, 2), K(0xBB, 2), K(BK, 6)},
    {K(TAB, 3), K('Q', 2), K('W', 2), K('E', 2), K('R', 2), K('T', 2), K('Y', 2), K('U', 2), K('I', 2), K('O', 2),
     K('P', 2), K(0xDB, 2), K(0xDD, 2), K(DEL, 5)},
    {K(VK_CAPITAL, 4), K('A', 2), K('S', 2), K('D', 2), K('F', 2), K('G', 2), K('H', 2), K('J', 2), K('K', 2),
     K('L', 2), K(0xBA, 2), K(0xC0, 2), K(0xDE, 2), K(ENTER, 4)},
    {K(SHIFT, 3), K(0xDC, 2), K('Z', 2), K('X', 2), K('C', 2), K('V', 2), K('B', 2), K('N', 2), K('M', 2), K(0xBC, 2),
     K(0xBE, 2), K(0xBF, 2), K(UP, 2), K(SHIFT, 5)},
}});

// QWERTZ: Y and Z exchanged, 0xDC left of 1, 0xE2 beside the left Shift.
constexpr OskLayoutTable kGerman = WithAltGr({{
    {K(0xDC, 2), K('1', 2), K('2', 2), K('3', 2), K('4', 2), K('5', 2), K('6', 2), K('7', 2), K('8', 2), K('9', 2),
     K('0', 2), K(0xDB, 2), K(0xDD, 2), K(BK, 6)},
    {K(TAB, 3), K('Q', 2), K('W', 2), K('E', 2), K('R', 2), K('T', 2), K('Z', 2), K('U', 2), K('I', 2), K('O', 2),
     K('P', 2), K(0xBA, 2), K(0xBB, 2), K(DEL, 5)},
    {K(VK_CAPITAL, 4), K('A', 2), K('S', 2), K('D', 2), K('F', 2), K('G', 2), K('H', 2), K('J', 2), K('K', 2),
     K('L', 2), K(0xC0, 2), K(0xDE, 2), K(0xBF, 2), K(ENTER, 4)},
    {K(SHIFT, 3), K(0xE2, 2), K('Y', 2), K('X', 2), K('C', 2), K('V', 2), K('B', 2), K('N', 2), K('M', 2), K(0xBC, 2),
     K(0xBE, 2), K(0xBD, 2), K(UP, 2), K(SHIFT, 5)},
}});

// AZERTY.
constexpr OskLayoutTable kFrench = WithAltGr({{
    {K(0xDE, 2), K('1', 2), K('2', 2), K('3', 2), K('4', 2), K('5', 2), K('6', 2), K('7', 2), K('8', 2), K('9', 2),
     K('0', 2), K(0xDB, 2), K(0xBB, 2), K(BK, 6)},
    {K(TAB, 3), K('A', 2), K('Z', 2), K('E', 2), K('R', 2), K('T', 2), K('Y', 2), K('U', 2), K('I', 2), K('O', 2),
     K('P', 2), K(0xDD, 2), K(0xBA, 2), K(DEL, 5)},
    {K(VK_CAPITAL, 4), K('Q', 2), K('S', 2), K('D', 2), K('F', 2), K('G', 2), K('H', 2), K('J', 2), K('K', 2),
     K('L', 2), K('M', 2), K(0xC0, 2), K(0xDC, 2), K(ENTER, 4)},
    {K(SHIFT, 3), K(0xE2, 2), K('W', 2), K('X', 2), K('C', 2), K('V', 2), K('B', 2), K('N', 2), K(0xBC, 2), K(0xBE, 2),
     K(0xBF, 2), K(0xDF, 2), K(UP, 2), K(SHIFT, 5)},
}});

const OskLayoutTable* g_layout = nullptr;
bool g_spaceThroughKeyDown = false;
// The record that owns the keyboard's buttons, so that they take clicks; it
// is never run as a screen.
ScreenProcess g_owner = {};

const char* const kNames[23] = {nullptr, "esc", "f1",  "f2",    "f3",  "f4",    "f5",  "f6",
                                "f7",    "f8",  "f9",  "f10",   "f11", "f12",   "bksp", "tab",
                                "del",   "caps", "enter", "shift", "ctrl", "alt", "alt gr"};
const char* const kArrows[4] = {"\xB9", "\xBA", "\xB6", "\xB7"};  // up, down, left, right

const OskLayoutTable* TableFor(int id) {
    switch (id) {
        case 1033: return &kUs;
        case 1031:
        case 2055:
        case 4108:
        case 1029:
        case 1051:
        case 1038:
        case 1050:
        case 1060:
        case 2074: return &kGerman;
        case 1036:
        case 2060:
        case 2067: return &kFrench;
        case 2057:
        case 6153:
        case 4105:
        case 1034:
        case 1040:
        case 1043:
        case 2070:
        case 1046:
        case 1030:
        case 1035:
        case 1044:
        case 1053:
        case 1061:
        case 1055:
        case 1026:
        case 61610:
        case 1032:
        case 1048:
        case 61459:
        case 61605:
        case 61606: return &kUk;
        default: return &kDefault;
    }
}

void PressLatched(bool up) {
    if (ShiftLatch) SendKey(SHIFT, up);
    if (CtrlLatch) SendKey(CTRL, up);
    if (AltLatch) SendKey(ALT, up);
}

void ClearLatches() { ShiftLatch = CtrlLatch = AltLatch = 0; }

bool KeyIsOn(int vk) {
    switch (vk) {
        case SHIFT: return ShiftLatch;
        case CTRL: return CtrlLatch;
        case ALT: return AltLatch;
        case VK_ALTGR: return CtrlLatch && AltLatch;
        case VK_CAPITAL: return CapsLockOn;
        default: return false;
    }
}

}  // namespace

const OskLayoutTable* OskLayout() { return g_layout; }

int OskKeyName(int vk) {
    switch (vk) {
        case VK_ALTGR: return 22;
        case BK: return 14;
        case TAB: return 15;
        case ENTER: return 18;
        case SHIFT: return 19;
        case CTRL: return 20;
        case ALT: return 21;
        case VK_CAPITAL: return 17;
        case ESC: return 1;
        case DEL: return 16;
        case LEFT: return 25;
        case UP: return 23;
        case RIGHT: return 26;
        case DOWN: return 24;
        default: break;
    }
    if (vk >= 112 && vk <= 123) return 2 + vk - 112;
    const int index = CharacterKeyIndex(vk);
    return index >= 0 ? 27 + index : 0;
}

void SendKey(int virtualKey, int up) {
    plat::PostWindowEvent(up ? plat::WM_KEYUP_MSG : plat::WM_KEYDOWN_MSG, virtualKey, plat::KEY_INJECTED);
}

void SetOskLanguage(int identifier) {
    if (identifier == OskLanguage) return;
    OskLanguage = identifier;
    g_layout = nullptr;
}

void BuildOnScreenKeyboard() {
    std::memset(OskKeys, 0, sizeof OskKeys);
    const int layout = OskLanguage ? OskLanguage : KeyboardLayoutId;
    for (int i = 0; i < CHARACTER_KEYS; ++i) {
        const KeyCharacters c = LayoutCharacters(layout, CharacterKeyCodes[i]);
        OskKeys[i][0] = c.plain;
        OskKeys[i][1] = c.shifted;
        OskKeys[i][2] = c.altGr;
        OskKeys[i][3] = c.dead;
    }
    g_layout = TableFor(layout);
}

void DrawOnScreenKeyboard() {
    if (!g_layout) BuildOnScreenKeyboard();
    InterfaceColoursRecord& C = InterfaceColours;
    AddButton(nullptr, -0.42f, -0.9f, 0.42f, -0.47f, 0, nullptr, 0, 0, BUTTON_KIND_ROW, &InterfacePalette[10], nullptr);
    float x = -0.4f;
    for (uint16_t e : kTopRow) {
        const float w = static_cast<float>(Width(e)) * 0.0125f;
        const int vk = Code(e), name = vk ? OskKeyName(vk) : 0;
        if (name >= 1 && name <= 22)
            AddValueButton(&g_owner, x, -0.88f, x + w, -0.82f, vk, kNames[name], 0, 0, BUTTON_KIND_PLAIN,
                           &C.textUnselected, OskSpecialKey);
        x += w;
    }
    const bool shift = ShiftDown || ShiftLatch, ctrl = CtrlDown || CtrlLatch, alt = AltDown || AltLatch;
    const int column = shift && !ctrl && !alt ? 1 : ctrl && alt && !shift ? 2 : 0;
    const int saved = InterfaceCodePage;
    InterfaceCodePage = TypingCodePage;
    for (int row = 0; row < 5; ++row) {
        const float y = -0.79f + 0.06f * static_cast<float>(row);
        x = -0.4f;
        for (uint16_t e : g_layout->rows[row]) {
            if (!e) break;
            const float w = static_cast<float>(Width(e)) * 0.025f;
            const int vk = Code(e), name = vk ? OskKeyName(vk) : 0;
            if (name >= 27) {
                const int index = name - 27;
                const char caption[2] = {static_cast<char>(OskKeys[index][column]), 0};
                const bool dead = OskKeys[index][3] & (1 << column);
                AddPressButton(&g_owner, x, y, x + w, y + 0.06f, vk, caption, dead, &C.textUnselected, OskCharKeyDown);
            } else if (name >= 23) {
                AddButtonFirst(&g_owner, x, y, x + w, y + 0.06f, vk, kArrows[name - 23], 0, 0, BUTTON_KIND_PLAIN,
                               &C.textUnselected, OskSpecialKey);
            } else if (name >= 1) {
                AddValueButton(&g_owner, x, y, x + w, y + 0.06f, vk, kNames[name], 0, 0, BUTTON_KIND_PLAIN,
                               KeyIsOn(vk) ? &C.bigText : &C.textUnselected, OskSpecialKey);
            }
            x += w;
        }
    }
    InterfaceCodePage = saved;
}

void OskSpecialKey(ScreenProcess*, int, intptr_t virtualKey) {
    const int vk = static_cast<int>(virtualKey);
    switch (vk) {
        case VK_ALTGR:
            if (CtrlLatch && AltLatch)
                CtrlLatch = AltLatch = 0;
            else
                CtrlLatch = AltLatch = 1;
            return;
        case SHIFT: ShiftLatch = !ShiftLatch; return;
        case CTRL: CtrlLatch = !CtrlLatch; return;
        case ALT: AltLatch = !AltLatch; return;
        case VK_CAPITAL:
            SendKey(VK_CAPITAL, 0);
            SendKey(VK_CAPITAL, 1);
            return;
        default:
            PressLatched(false);
            SendKey(vk, 0);
            PressLatched(true);
            SendKey(vk, 1);
            ClearLatches();
            return;
    }
}

void OskCharKeyDown(ScreenProcess*, int, intptr_t virtualKey) {
    const int vk = static_cast<int>(virtualKey);
    if (vk == ' ') {
        if (ActiveScreen && !ActiveScreen->rawKeys) {
            OnChar(' ');
            g_spaceThroughKeyDown = false;
        } else {
            OnKeyDown(' ');
            g_spaceThroughKeyDown = true;
        }
        OskHeldKey = vk;
        return;
    }
    PressLatched(false);
    SendKey(vk, 0);
    OskHeldKey = vk;
}

void OskKeyUp() {
    if (OskHeldKey == ' ') {
        if (g_spaceThroughKeyDown) OnKeyUp(' ');
    } else if (OskHeldKey) {
        PressLatched(true);
        SendKey(OskHeldKey, 1);
    }
    OskHeldKey = 0;
    g_spaceThroughKeyDown = false;
    ClearLatches();
}

void ResetOnScreenKeyboard() {
    OskShown = 0;
    OskLanguage = 0;
    g_layout = nullptr;
    ClearLatches();
    OskHeldKey = 0;
    g_spaceThroughKeyDown = false;
}
