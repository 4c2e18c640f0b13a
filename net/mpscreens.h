#pragma once
// The screens of running a host: the multiplayer menu (the ways into
// online play and the skin download choices), the start-new-host form with
// its settings rows and bandwidth estimate, the host options screen of a
// running host, the ban editor and the replay skins screen. Each is a
// screen process made the child of the screen that opens it; each has one
// instance behind its Current... pointer while it is open.
#include <cstdint>

#include "net/mpscreens_net.h"
#include "shell/process.h"

// A line of text that lives until the next frame begins (buttons keep a
// pointer to their text): at most 95 characters, the oldest of 128 lines
// is reused within one frame.
char* FrameLine();
const char* FrameLinef(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The end of a host screen: its child removed, the screen that opened it
// active again, its Current... pointer cleared and the screen freed.
template <typename T>
void FreeHostScreen(T* screen, T*& current) {
    ScreenProcess* p = &screen->head;
    if (p->child) RemoveSub(p, "host screen");
    if (ActiveScreen == p) SetActiveScreen(p->parent);
    if (current == screen) current = nullptr;
    delete screen;
}

// ---- The multiplayer menu -------------------------------------------------------------

// The menu's choices (its buttons' values).
constexpr int MP_CHOICE_BACK = 0, MP_CHOICE_START_HOST = 1, MP_CHOICE_JOIN_HOST = 2, MP_CHOICE_HOST_LIST = 3,
              MP_CHOICE_FIND_USER = 4;

struct MultiplayerScreen {
    ScreenProcess head;
    bool closing;          // leaving: waits for the connect workers
    bool hostAfterTrack;   // the start-new-host form follows the track choice
    bool restoreWindowed;  // the display went to a window for connecting
    int32_t confirming;    // 0 none, 1 car skins, 2 helmet skins: the high resolution is asked
    int32_t previousCarSkins, previousHelmetSkins;
    char title[48];
};
extern MultiplayerScreen* CurrentMultiplayerScreen;

// The menu as the parent's child (the entry screen's "Multiplayer"); a
// program started to host (or join) from the command line goes straight to
// the start-new-host form (or the join screen).
ScreenProcess* CreateMultiplayerScreen(ScreenProcess* parent);
void MultiplayerMenuChoice(ScreenProcess* screen, int choice);
// With the window-while-connecting option, outside the headset view and in
// full screen: the display goes to a window until the screen ends (true
// when it was asked to).
void ApplyWindowWhileConnecting(MultiplayerScreen* screen);
bool GoWindowedForConnecting();
// A screen that went to a window for connecting goes back to full screen
// when it ends.
void RestoreDisplayAfterConnecting(bool switched);
// The headset shows the 3D view (the rows of the window choice are left out).
bool HeadsetViewShown();

// ---- The start-new-host form and the host settings rows -------------------------------

constexpr int START_HOST_FORM = 0, START_HOST_OPENING = 1, START_HOST_REGISTERING = 2;

struct StartNewHostScreen {
    ScreenProcess head;
    int32_t state;
    bool bandwidthOk;
    bool commandLine;  // started by the command line: a host without a window that fails ends the program
};
extern StartNewHostScreen* CurrentStartNewHost;

ScreenProcess* OpenStartNewHost(ScreenProcess* parent);
// 1: validate and start; 2: ask first whether the bandwidth may be
// exceeded.
void StartNewHost(ScreenProcess* screen, int value);
// "Visibility :" from *y down and, with names, the host's name and its
// two passwords (y moves below them).
void HostVisibilityRows(ScreenProcess* screen, float* y, bool names);
// The settings rows from *y down (y moves below them); the estimate beside
// them; the running-host form changes the session at once. Result whether
// the upload is enough.
bool HostSettingsRows(ScreenProcess* screen, float* y, bool runningHost);

// ---- The host options screen ----------------------------------------------------------

struct HostOptionsScreen {
    ScreenProcess head;
    int32_t state;  // 0 idle, 1 connecting to the master server
};
extern HostOptionsScreen* CurrentHostOptions;
ScreenProcess* OpenHostOptions(ScreenProcess* parent);
void HostOptionsConnect(ScreenProcess* screen);

// ---- The ban editor -------------------------------------------------------------------

constexpr int BAN_EDITOR_PAGE = 60;
struct BanEditorScreen {
    ScreenProcess head;
    int32_t first;  // the first ban shown, a multiple of 60
    bool modified;
};
extern BanEditorScreen* CurrentBanEditor;
ScreenProcess* OpenBanEditor(ScreenProcess* parent);
// "%d:%.2d", "1 day %d:%.2d" or "%d days %d:%.2d" of the time a ban has
// left (100-ns units).
void FormatBanTimeLeft(uint64_t left, char* out, int size);

// ---- The replay skins screen ----------------------------------------------------------

constexpr int REPLAY_SKINS_NO = 0, REPLAY_SKINS_YES = 1, REPLAY_SKINS_NEVER = 2, REPLAY_SKINS_ALWAYS = 3;
struct ReplaySkinsScreen {
    ScreenProcess head;
    int32_t state;  // 0 asking, 1 starting, 2 downloading
    int32_t missing;
    bool done;
    bool restoreWindowed;
    bool networkUser;
    char progress[96];
};
extern ReplaySkinsScreen* CurrentReplaySkins;
// Over the parent after a replay was loaded with skins missing here (the
// list of Session.replaySkins); with "Replay Skins " 2 the downloads start
// at once.
ScreenProcess* OpenReplaySkins(ScreenProcess* parent);
void ReplaySkinsChoice(ScreenProcess* screen, int choice);
