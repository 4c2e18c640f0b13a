#pragma once
// A single-player session set up and run by commands alone, without the
// game setup screen: the way a headless program, a script or a Dexlink
// program starts a race of computer drivers (and the local driver).
//
//   "/sp"     on the entry screen: a fresh session on the selected track
//             ("/track=" of the command line); its world loads over the
//             next frames;
//   "/ai [n]" a computer driver in the selected car ("/car");
//   "/join"   the local driver in the selected car;
//   "/ready"  the race (laps and hours of "/laps=" and "/hours=") starts in
//             the game view;
//   "/cancel" leaves the session (Escape too; in a race Escape leaves the
//             race first and the session stays with its results).
//
// The screen is a child of the entry screen, whose frame keeps running (and
// polling Dexlink) above it. It owns the race object and the world while it
// lives. The setup screen, when it is built, takes over these commands and
// starts its races through LocalRaceStart.
#include <cstdint>

struct ScreenProcess;
struct PlayerDesc;

// The session's screen, or none.
ScreenProcess* LocalRaceScreen();
// Opens the session over the parent (the entry screen); false when one is
// open already or the selected track cannot be opened (told as a message).
bool LocalRaceOpen(ScreenProcess* parent);
// The world has loaded and no game view runs: players may be added and the
// race started.
bool LocalRaceIdle();
// Adds a player (its id given here) in the car of that name; false when the
// race is full or the car is unknown.
bool LocalRaceAddPlayer(PlayerDesc desc, const char* carName);
// Starts the race in a game view owned by the session's screen; false
// without players or while the world loads.
bool LocalRaceStart();
// Ends the session: the race, its game view and the world go.
void LocalRaceClose();
