#pragma once
// The on-screen keyboard: a keyboard drawn with buttons at the top of the
// interface for when the real one cannot be reached (a headset on). Its
// character keys show what the keyboard layout types, and clicking a key
// sends the key press into the program's own window queue, so that every
// screen receives it as a typed key. Keys never go to another program.
#include <cstdint>

#include "shell/keylayouts.h"

struct ScreenProcess;

// 1 while the keyboard is shown on its own (drawn by the overlay).
extern int32_t OskShown;
// The characters of the keys for the layout in use: plain, Shift, AltGr
// and the dead-key bits; built before the keyboard is drawn.
extern uint8_t OskKeys[CHARACTER_KEYS][4];
extern int32_t OskLanguage;  // the layout the keys were built for
extern int32_t ShiftLatch, CtrlLatch, AltLatch;
extern int32_t OskHeldKey;  // the character key held down with the mouse, 0 none

// A layout: 5 rows of 16 entries of a width (low 5 bits, units of 0.025)
// and a virtual-key code (0: a gap).
struct OskLayoutTable {
    uint16_t rows[5][16];
};
const OskLayoutTable* OskLayout();  // null until built

// Virtual-key codes of the keyboard besides the character keys.
constexpr int VK_ALTGR = 7;  // the program's own code for AltGr
constexpr int VK_CAPITAL = 20;

// One key press or release into the window queue.
void SendKey(int virtualKey, int up);
// A new keyboard layout: the keys are built again before the next drawing.
void SetOskLanguage(int identifier);
void BuildOnScreenKeyboard();
void DrawOnScreenKeyboard();
void OskSpecialKey(ScreenProcess* owner, int pressCode, intptr_t virtualKey);
void OskCharKeyDown(ScreenProcess* owner, int pressCode, intptr_t virtualKey);
// The mouse button was released while a character key is held.
void OskKeyUp();
// The name index of a virtual-key code (0 none; 1..22 named keys, 23..26
// arrows, 27 and up character key number index - 27).
int OskKeyName(int virtualKey);
// Back to the start state (tests).
void ResetOnScreenKeyboard();
