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
// The file type of the last replay handed over (0 none); its name is also
// ReplayArgumentName (base/cmdline.h).
extern int HandedOverFileType;
// Counts the requests to reread the setup lists.
extern int SetupListRereadRequests;
