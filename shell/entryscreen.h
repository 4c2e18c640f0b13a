#pragma once
// The entry screen: the program's main menu and the root screen after the
// intro (or the first-run wizard). It offers the program's activities
// (single player, multiplayer, options, replays, training, hot lapping),
// runs the script "autoexec" when it opens, follows the start mode of the
// command line, opens a replay handed over by another instance or chosen on
// the replays screen and plays it in a game view it owns, restarts a
// multiplayer host on request and, when the user leaves it, hands over to
// the credits screen.
#include <cstdint>

#include "shell/handover.h"
#include "shell/process.h"

// Replay opening states: 0 idle, 1 asked, 2 open, 3 world loading, 4 skin
// downloads, 5 length, 6 length being computed, 7 start.
constexpr uint8_t ENTRY_REPLAY_IDLE = 0, ENTRY_REPLAY_ASKED = 1, ENTRY_REPLAY_OPEN = 2,
                  ENTRY_REPLAY_LOADING = 3, ENTRY_REPLAY_DOWNLOADS = 4, ENTRY_REPLAY_LENGTH = 5,
                  ENTRY_REPLAY_MEASURE = 6, ENTRY_REPLAY_START = 7;

// The menu's values.
constexpr int ENTRY_SINGLE_PLAYER = 1, ENTRY_MULTIPLAYER = 2, ENTRY_OPTIONS = 3, ENTRY_REPLAYS = 4,
              ENTRY_TRAINING = 5, ENTRY_HOT_LAPPING = 6;

struct EntryScreen {
    ScreenProcess head;
    uint8_t playing;          // a replay runs in a game view started from here
    uint8_t replayState;      // ENTRY_REPLAY_...
    uint8_t multiplayerReplay;
    uint8_t restoreAfterReplay;
    uint8_t replayOptions;  // REPLAY_OPEN_... (shell/handover.h) of the replay opening
    int32_t resetSessionOnReturn;
    int32_t openSetupOnReturn;
    uint32_t restartTime;  // ProgramTimeMs at which a host restart goes on
    char replayName[65];
    char statusText[64];
    bool hadChild;  // a child ran in the last frame
    int32_t frames;
};
extern EntryScreen* CurrentEntryScreen;

// Host restart: 0 none, 2 restart, 4 restart after disconnecting the
// guests, 3 waiting for the restart time, -1 leave without the credits.
// The multiplayer code asks for a restart by setting 2 or 4.
extern int32_t HostRestartState;
constexpr uint32_t HOST_RESTART_DELAY_MS = 3000;

// Makes the entry screen as a process of parent and the active screen; the
// command line's start mode and "autoexec" run from here.
ScreenProcess* CreateEntryScreen(ScreenProcess* parent);
// Records a replay to open (kind 1 multiplayer) when none is opening;
// options REPLAY_OPEN_....
void OpenReplayLater(ScreenProcess* screen, const char* name, int multiplayer, int options = REPLAY_OPEN_DEFAULT);
// With no display to show it on, a headless run ends once the entry screen
// has been up for this many frames, unless told to stay (0: it stays).
extern int EntryScreenHeadlessFrames;
// Whether the entry screen has run a frame since the program started.
bool EntryScreenSeen();
