#pragma once
// The entry screen, the root screen of the program once it is up.
struct ScreenProcess;

// Makes the entry screen (there is only one) and makes it the active screen.
ScreenProcess* CreateEntryScreen();
// With no display to show it on, a headless run ends once the entry screen
// has been up for this many frames, unless told to stay (0: it stays).
extern int EntryScreenHeadlessFrames;
// Whether the entry screen has run a frame since the program started.
bool EntryScreenSeen();
