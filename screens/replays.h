#pragma once
// The replays screen: the saved single-player replays (data\spr) and
// multiplayer replays (data\mpr), by name or newest first, with a short
// description of the chosen one read from its header, to play, rename or
// delete. The entry screen opens it with the two actions that play a
// replay; the last chosen replay is remembered for the life of the program
// and chosen again when the screen opens.
#include "base/filelist.h"
#include "base/textfile.h"
#include "shell/process.h"
#include "shell/services.h"

constexpr int REPLAYS_ROWS = 35;
constexpr int REPLAY_NAME_MAX = 64;

struct ReplaysScreen {
    ScreenProcess head;
    int firstRow;
    FileList files;  // the second wildcard's entries are the multiplayer replays
    int selected;    // -1 none
    ReplayChosenHandler playSingle;
    ReplayChosenHandler playMulti;
    TextBlock description;
};
extern ReplaysScreen* CurrentReplaysScreen;
// The order of the list for the life of the program: 0 by name, 1 newest first.
extern int ReplaysSortOrder;

ReplaysScreen* CreateReplaysScreen(ScreenProcess* parent, ReplayChosenHandler single, ReplayChosenHandler multi);
// The list read again by the listing option ("ALL SPR MPR "), the last
// replay chosen when it is there.
void RefreshReplaysList(ReplaysScreen* s);
// A click on a row: the chosen row plays, another is chosen.
void ReplaysSelectRow(ScreenProcess* screen, int mouseEvent, intptr_t row);
void ReplaysPlay(ScreenProcess* screen, int mouseEvent, intptr_t value);
// The rename with the new name typed (the dialog's handler).
void ReplaysRenameTo(ScreenProcess* screen, const char* name, int value);
void ReplaysDeleteAnswered(ScreenProcess* screen, int a, int b);
// The last replay: kind 0 single-player, 1 multiplayer.
const char* LastReplayName();
int LastReplayKind();
