#include "shell/keylayouts.h"

#include "shell/osk.h"

const uint8_t CharacterKeyCodes[CHARACTER_KEYS] = {
    ' ',  '0',  '1',  '2',  '3',  '4',  '5',  '6',  '7',  '8',  '9',  'A',  'B',  'C',
    'D',  'E',  'F',  'G',  'H',  'I',  'J',  'K',  'L',  'M',  'N',  'O',  'P',  'Q',
    'R',  'S',  'T',  'U',  'V',  'W',  'X',  'Y',  'Z',  0xBC, 0xBE, 0xBD, 0xBB, 0xBA,
    0xBF, 0xC0, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xC1, 0xC2, 0xE1, 0xE2,
};

int KeyboardLayoutId = LAYOUT_US;

namespace {

struct Entry {
    uint8_t vk;
    KeyCharacters c;
};

// Only the keys that differ from plain letters and digits.
const Entry kUs[] = {
    {'1', {'1', '!', 0, 0}},    {'2', {'2', '@', 0, 0}},   {'3', {'3', '#', 0, 0}},   {'4', {'4', '$', 0, 0}},
    {'5', {'5', '%', 0, 0}},    {'6', {'6', '^', 0, 0}},   {'7', {'7', '&', 0, 0}},   {'8', {'8', '*', 0, 0}},
    {'9', {'9', '(', 0, 0}},    {'0', {'0', ')', 0, 0}},   {0xBC, {',', '<', 0, 0}},  {0xBE, {'.', '>', 0, 0}},
    {0xBD, {'-', '_', 0, 0}},   {0xBB, {'=', '+', 0, 0}},  {0xBA, {';', ':', 0, 0}},  {0xBF, {'/', '?', 0, 0}},
    {0xC0, {'`', '~', 0, 0}},   {0xDB, {'[', '{', 0, 0}},  {0xDC, {'\\', '|', 0, 0}}, {0xDD, {']', '}', 0, 0}},
    {0xDE, {'\'', '"', 0, 0}},  {0xE2, {'\\', '|', 0, 0}},
};

const Entry kUk[] = {
    {'1', {'1', '!', 0, 0}},    {'2', {'2', '"', 0, 0}},   {'3', {'3', 0xA3, 0, 0}},  {'4', {'4', '$', 0x80, 0}},
    {'5', {'5', '%', 0, 0}},    {'6', {'6', '^', 0, 0}},   {'7', {'7', '&', 0, 0}},   {'8', {'8', '*', 0, 0}},
    {'9', {'9', '(', 0, 0}},    {'0', {'0', ')', 0, 0}},   {0xBC, {',', '<', 0, 0}},  {0xBE, {'.', '>', 0, 0}},
    {0xBD, {'-', '_', 0, 0}},   {0xBB, {'=', '+', 0, 0}},  {0xBA, {';', ':', 0, 0}},  {0xBF, {'/', '?', 0, 0}},
    {0xC0, {'\'', '@', 0, 0}},  {0xDB, {'[', '{', 0, 0}},  {0xDC, {'\\', '|', 0, 0}}, {0xDD, {']', '}', 0, 0}},
    {0xDE, {'#', '~', 0, 0}},   {0xDF, {'`', 0xAC, 0xA6, 0}},
};

const Entry kGerman[] = {
    {'1', {'1', '!', 0, 0}},           {'2', {'2', '"', 0xB2, 0}},         {'3', {'3', 0xA7, 0xB3, 0}},
    {'4', {'4', '$', 0, 0}},           {'5', {'5', '%', 0, 0}},            {'6', {'6', '&', 0, 0}},
    {'7', {'7', '/', '{', 0}},         {'8', {'8', '(', '[', 0}},          {'9', {'9', ')', ']', 0}},
    {'0', {'0', '=', '}', 0}},         {'Q', {'q', 'Q', '@', 0}},          {'E', {'e', 'E', 0x80, 0}},
    {'M', {'m', 'M', 0xB5, 0}},        {0xBC, {',', ';', 0, 0}},           {0xBE, {'.', ':', 0, 0}},
    {0xBD, {'-', '_', 0, 0}},          {0xBB, {'+', '*', '~', 0}},         {0xBA, {0xFC, 0xDC, 0, 0}},
    {0xBF, {'#', '\'', 0, 0}},         {0xC0, {0xF6, 0xD6, 0, 0}},         {0xDB, {0xDF, '?', '\\', 0}},
    {0xDC, {'^', 0xB0, 0, DEAD_PLAIN}}, {0xDD, {0xB4, '`', 0, DEAD_PLAIN | DEAD_SHIFTED}},
    {0xDE, {0xE4, 0xC4, 0, 0}},        {0xE2, {'<', '>', '|', 0}},
};

const Entry kFrench[] = {
    {'1', {'&', '1', 0, 0}},           {'2', {0xE9, '2', '~', DEAD_ALTGR}}, {'3', {'"', '3', '#', 0}},
    {'4', {'\'', '4', '{', 0}},        {'5', {'(', '5', '[', 0}},           {'6', {'-', '6', '|', 0}},
    {'7', {0xE8, '7', '`', DEAD_ALTGR}}, {'8', {'_', '8', '\\', 0}},         {'9', {0xE7, '9', '^', 0}},
    {'0', {0xE0, '0', '@', 0}},        {'E', {'e', 'E', 0x80, 0}},          {0xDB, {')', 0xB0, ']', 0}},
    {0xBB, {'=', '+', '}', 0}},        {0xDE, {0xB2, 0, 0, 0}},             {0xDD, {'^', 0xA8, 0, DEAD_PLAIN | DEAD_SHIFTED}},
    {0xBA, {'$', 0xA3, 0xA4, 0}},      {0xC0, {0xF9, '%', 0, 0}},           {0xDC, {'*', 0xB5, 0, 0}},
    {0xE2, {'<', '>', 0, 0}},          {0xBC, {',', '?', 0, 0}},            {0xBE, {';', '.', 0, 0}},
    {0xBF, {':', '/', 0, 0}},          {0xDF, {'!', 0xA7, 0, 0}},
};

template <int N>
bool Find(const Entry (&table)[N], int vk, KeyCharacters* out) {
    for (const Entry& e : table)
        if (e.vk == vk) {
            *out = e.c;
            return true;
        }
    return false;
}

// Dead characters and the vowels they accent (lower case; upper case is
// 32 less in code page 1252).
struct Accent {
    uint8_t dead;
    uint8_t space;
    uint8_t a, e, i, o, u, y, n;
};
const Accent kAccents[] = {
    {0xB4, 0xB4, 0xE1, 0xE9, 0xED, 0xF3, 0xFA, 0xFD, 0},     // acute
    {'`', '`', 0xE0, 0xE8, 0xEC, 0xF2, 0xF9, 0, 0},          // grave
    {'^', '^', 0xE2, 0xEA, 0xEE, 0xF4, 0xFB, 0, 0},          // circumflex
    {0xA8, 0xA8, 0xE4, 0xEB, 0xEF, 0xF6, 0xFC, 0xFF, 0},     // diaeresis
    {'~', '~', 0xE3, 0, 0, 0xF5, 0, 0, 0xF1},                // tilde
};

}  // namespace

int CharacterKeyIndex(int virtualKey) {
    for (int i = 0; i < CHARACTER_KEYS; ++i)
        if (CharacterKeyCodes[i] == virtualKey) return i;
    return -1;
}

void SetKeyboardLayoutId(int identifier) {
    KeyboardLayoutId = identifier;
    SetOskLanguage(identifier);
}

KeyCharacters LayoutCharacters(int layoutId, int vk) {
    KeyCharacters c = {};
    bool found = false;
    switch (layoutId) {
        case LAYOUT_UK:
        case 6153: found = Find(kUk, vk, &c); break;
        case LAYOUT_GERMAN: found = Find(kGerman, vk, &c); break;
        case LAYOUT_FRENCH: found = Find(kFrench, vk, &c); break;
        default: found = Find(kUs, vk, &c); break;
    }
    if (found) return c;
    if (vk >= 'A' && vk <= 'Z') return KeyCharacters{static_cast<uint8_t>(vk + 32), static_cast<uint8_t>(vk), 0, 0};
    if (vk >= '0' && vk <= '9') return KeyCharacters{static_cast<uint8_t>(vk), 0, 0, 0};
    if (vk == ' ') return KeyCharacters{' ', ' ', 0, 0};
    return c;
}

uint8_t CombineDeadKey(uint8_t dead, uint8_t character) {
    for (const Accent& a : kAccents) {
        if (a.dead != dead) continue;
        if (character == ' ') return a.space;
        const bool upper = character >= 'A' && character <= 'Z';
        const uint8_t lower = upper ? static_cast<uint8_t>(character + 32) : character;
        uint8_t r = 0;
        switch (lower) {
            case 'a': r = a.a; break;
            case 'e': r = a.e; break;
            case 'i': r = a.i; break;
            case 'o': r = a.o; break;
            case 'u': r = a.u; break;
            case 'y': r = a.y; break;
            case 'n': r = a.n; break;
            default: return 0;
        }
        if (!r) return 0;
        if (upper) return r == 0xFF ? 0 : static_cast<uint8_t>(r - 32);
        return r;
    }
    return 0;
}
