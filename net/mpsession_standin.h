#pragma once
// Stand-in, replaced by the multiplayer menu and the start-new-host screen
// (net/, the host screens) and the game setup screen's multiplayer frame
// (screens/): the one screen that holds a multiplayer session between its
// races. It hosts with the host settings of the options and the command
// line (a dedicated host drives no car), or opens the join screen as its
// child; once a session runs it loads the session's track, plays the
// session's steps while nobody races, sends the car choices of the local
// drivers, starts the race when every connection with a driver is ready
// and runs the game view, and leaves the session when it ends.
//
// The plain start functions are what the entry screen and the connection
// panels call.
#include <cstdint>

struct ScreenProcess;

// Hosts a session over the parent with the host settings: its sockets on
// "Game Port " ("Game IP "), the track of "/track", the limits and rules.
// False (with the reason shown) when it cannot start.
bool StartHostSession(ScreenProcess* parent);
// Joins the host at a local-network address and port: the session screen
// over the parent with the join screen as its child.
ScreenProcess* StartJoinSession(ScreenProcess* parent, const char* address, const char* port,
                                const char* password);
// What the command line asked for (host or join); nothing for other starts.
void StartMultiplayerFromCommandLine(ScreenProcess* parent);
// The session screen, or none.
ScreenProcess* MultiplayerSessionScreen();
// The session runs and no race: drivers may be added and get ready.
bool MultiplayerSessionIdle();
// The local connection reports ready (and cancels it).
void MultiplayerReady();
void MultiplayerCancelReady();
// The race of this screen's session starts once every connection with a
// driver is ready: StartRaceWhenAllReady (screens/setupscreen.cpp), which
// the game packets call when a ready message is played, hands over to it
// while no setup screen is open.
void StartSessionRaceWhenAllReady();
// Leaves the session (a guest leaves its host; a host ends it).
void MultiplayerLeave();

// The session's world and race object (the setup screen's): the session
// track loaded (false when it cannot be opened), a fresh race object, and
// both freed.
bool LoadSessionTrack();
void CreateSessionRace();
void FreeSessionWorldAndRace();
