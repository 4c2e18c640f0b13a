#pragma once
// The shell's side of a file handed over by a second start of the program,
// and the program-wide start-up state the command line sets.

// Whether the entry screen is the active screen (hand-overs of replays are
// taken only then).
extern bool EntryScreenActive;
// The file type of the last replay handed over (0 none); its name is
// ReplayArgumentName (base/cmdline.h).
extern int HandedOverFileType;
// Counts the requests to reread the setup lists.
extern int SetupListRereadRequests;
// Set once every screen was asked to close.
extern bool CloseAllScreensRequested;
