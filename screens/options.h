#pragma once
// The options screen: a column of nine tab buttons on the left, two arrows
// that step through the tabs and "OK", over exactly one tab screen that runs
// as its child. Each tab draws its rows every frame and writes every change
// straight into the options block (or the record the setting lives in); the
// options file, the interface colours, the controller profile and the
// driver's profile are written when the options screen closes, and again at
// shut-down.
//
// The screen reopens at the tab it was left on: the options file keeps the
// last tab ("Options ", Options.options).
#include <cstdint>

#include "base/types.h"

struct ScreenProcess;

enum OptionsTab : int {
    OPTIONS_TAB_NONE = 0,  // the "OK" button's value: close
    OPTIONS_TAB_AUDIO = 1,
    OPTIONS_TAB_SCREEN = 2,
    OPTIONS_TAB_GRAPHICS = 3,
    OPTIONS_TAB_VIEW = 4,
    OPTIONS_TAB_DISPLAY = 5,
    OPTIONS_TAB_DRIVER = 6,
    OPTIONS_TAB_CONTROLS = 7,
    OPTIONS_TAB_GAME = 8,
    OPTIONS_TAB_MISC = 9,
};
constexpr int OPTIONS_TABS = 9;

// The tab whose screen is open now; 0 while the options screen is closed.
// The in-game display shows its interface preview while it is 5.
extern int32_t OptionsOpenTab;

// Makes the options screen over parent and makes it the active screen; the
// caller hands it to AddSub. It opens at the remembered tab (during replay
// playback a remembered Driver or Controls tab becomes Audio).
ScreenProcess* OpenOptions(ScreenProcess* parent);
// The same, opening at the Driver tab.
ScreenProcess* OpenOptionsAtDriver(ScreenProcess* parent);
// The options screen that is open, or none.
ScreenProcess* OptionsScreenOpen();

// Click handlers of the frame: a tab button (tab 0 is "OK") and the arrows
// (direction 1 next, 0 previous).
void SelectOptionsTab(ScreenProcess* screen, int button, intptr_t tab);
void StepOptionsTab(ScreenProcess* screen, int button, intptr_t direction);

// A single-player replay or a multiplayer replay plays back: the Driver and
// Controls tabs are left out.
bool OptionsReplayPlayback();
// The colour of a tab button, and of the tabs' status labels (selected while
// the interface mode on top of its stack is 2).
const Colour* TabButtonColour(int tab);
const Colour* InterfaceModeColour();

// Writes what the tabs change that lives in files: the options file, the
// interface colours, the car's custom view when it changed, the driver's
// profile and controller profile. Run when the options screen closes.
void SaveOptionFiles();
