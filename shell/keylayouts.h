#pragma once
// The keyboard layouts the program knows: which character each character
// key types without modifiers, with Shift and with AltGr (in the code page
// of the system, 1252 here), which of them are dead keys, and how a dead
// key combines with the next character. The window code types characters
// by them and the on-screen keyboard shows them.
#include <cstdint>

// The character keys (virtual-key codes), in the on-screen keyboard's order.
constexpr int CHARACTER_KEYS = 53;
extern const uint8_t CharacterKeyCodes[CHARACTER_KEYS];
// The position of a virtual-key code in that list, -1 when it is none.
int CharacterKeyIndex(int virtualKey);

// Dead-key bits of KeyCharacters::dead.
constexpr uint8_t DEAD_PLAIN = 1, DEAD_SHIFTED = 2, DEAD_ALTGR = 4;

struct KeyCharacters {
    uint8_t plain, shifted, altGr;  // 0: the key types nothing
    uint8_t dead;
};

// Layout identifiers (the low word of a Windows keyboard layout).
constexpr int LAYOUT_US = 1033;
constexpr int LAYOUT_UK = 2057;
constexpr int LAYOUT_GERMAN = 1031;
constexpr int LAYOUT_FRENCH = 1036;

// The keyboard layout in use; the US layout until told otherwise.
extern int KeyboardLayoutId;
// Switches the layout and tells the on-screen keyboard.
void SetKeyboardLayoutId(int identifier);

// The characters of a key in a layout (layouts without tables of their own
// type as the US layout does).
KeyCharacters LayoutCharacters(int layoutId, int virtualKey);
// The character a dead key's character makes with the next one; 0 when
// they do not combine.
uint8_t CombineDeadKey(uint8_t dead, uint8_t character);
