#pragma once
// The in-race options menu that Escape opens over a race or a replay: the
// actions that fit the situation (options, pits or garage, spectate or
// join, free view, replay restart, lap data, start or restart, qualify, end
// race or leave), each with its hot key shown as "SHIFT + <letter>", carried
// out once the menu has closed.
#include <cstdint>

#include "shell/process.h"

// Kinds: a live race, a replay of the current session, a loaded
// single-player replay, a loaded multiplayer replay.
constexpr int32_t ESC_MENU_LIVE = 0, ESC_MENU_SESSION_REPLAY = 1, ESC_MENU_LOADED_SPR = 2, ESC_MENU_LOADED_MPR = 3;
// Results.
enum EscMenuAction : int32_t {
    ESC_RESUME = 0,
    ESC_OPTIONS = 1,
    ESC_PITS = 2,
    ESC_REPLAY = 3,
    ESC_START = 4,
    ESC_END = 5,
    ESC_LEAVE = 6,
    ESC_SPECTATE = 7,
    ESC_JOIN = 8,
    ESC_LAP_DATA = 9,
    ESC_QUALIFY = 10,
    ESC_FREE_VIEW = 11,
};
constexpr int ESC_MENU_LABELS = 16;

struct EscMenu {
    ScreenProcess head;
    int32_t result;
    int32_t kind;
    int32_t labelCount;
    char labels[ESC_MENU_LABELS][16];
};
extern EscMenu* CurrentEscMenu;

// Makes the menu as the parent's child (the caller adds it).
ScreenProcess* CreateEscMenu(ScreenProcess* parent, int kind);
// Stores the action and ends the menu (free view goes at once).
void EscMenuChoose(ScreenProcess* menu, int mouseEvent, intptr_t action);
// "SHIFT + <letter>" in the next free label; with all 16 formed, the first.
const char* EscMenuHotKeyLabel(EscMenu* menu, char letter);
