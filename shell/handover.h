#pragma once
// The shell's side of a file handed over by a second start of the program,
// and the program-wide start-up state the command line sets.

// Whether the entry screen is the active screen (hand-overs of replays are
// taken only then).
extern bool EntryScreenActive;
// A replay handed over by another instance, for the entry screen to pick
// up: its name without extension and its type (0 none; the entry screen
// clears it when it took it).
constexpr int HAND_OVER_NAME_BYTES = 65;
extern char HandOverName[HAND_OVER_NAME_BYTES];
extern int HandOverType;
// How the replay handed over plays: REPLAY_OPEN_LOOP plays it again from
// its start at its end (clear: its view leaves there, back to the menu),
// REPLAY_OPEN_ASK_SKINS asks for its missing skins on the replay skins
// screen before it plays. A second start's file and the replays screen's
// choice play with both; a remote control program chooses. Put back to
// REPLAY_OPEN_DEFAULT when the hand-over is taken.
constexpr int REPLAY_OPEN_LOOP = 1, REPLAY_OPEN_ASK_SKINS = 2;
constexpr int REPLAY_OPEN_DEFAULT = REPLAY_OPEN_LOOP | REPLAY_OPEN_ASK_SKINS;
extern int HandOverReplayOptions;
// The file type of the last replay handed over (0 none); its name is also
// ReplayArgumentName (base/cmdline.h).
extern int HandedOverFileType;
// Counts the requests to reread the setup lists.
extern int SetupListRereadRequests;
