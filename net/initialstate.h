#pragma once
// The initial state of a session: what a host sends a guest it admits so
// that the guest holds the whole session as it is, in four phases (the
// track's layout objects and light states; every player with its car
// information, wear and damage; the results; every connection, the race
// state of every player's car and the session's settings, which end it),
// and the guest's appliers of each packet. The packets go as raw frames on
// the guest's connection, one phase per call.
#include <cstdint>

constexpr int INITIAL_PHASE_LAYOUT = 0;
constexpr int INITIAL_PHASE_PLAYERS = 1;
constexpr int INITIAL_PHASE_RESULTS = 2;
constexpr int INITIAL_PHASE_CONNECTIONS = 3;
constexpr int INITIAL_PHASE_DONE = 4;

constexpr int SESSION_STATE_BYTES = 72;
constexpr int RACE_STATES_BYTES = 132;
constexpr int RACE_STATES_PER_PACKET = 8;

extern int32_t InitialPhase;
// Starts the phases for a new target.
void BeginInitialState();
// Skips the phases with nothing to send: the layout without layout
// objects, the players without players, the results without results.
void NextInitialPhase();
// Sends the current phase to the admitted record at a table position and
// moves the counter on.
void SendInitialPhase(int position);
// Every phase at once.
void SendInitialState(int position);

// The MP_RESULTS_RESYNC packets of every player, in groups of eight: as
// control packets (a resync) or as raw frames (the initial state).
void SendRaceStates(int position, bool asControl);
// The records of one packet for the players that exist: applied at once,
// or kept in the player slots for when their cars are made. The race of
// each (laps, best lap, race time, finished) is taken either way.
void ApplyRaceStates(const uint8_t* packet, bool applyNow);
// One record of a player's car.
void WriteRaceStateRecord(uint8_t out[16], const struct PlayerSlot& slot);

// ---- The guest's side ----------------------------------------------------------
// What the guest has taken so far (for its status line).
struct InitialStateCounts {
    int32_t players, connections, results, objects;
};
extern InitialStateCounts InitialCounts;
void ResetInitialCounts();
// One packet of the initial state: 0 taken (more to come), 1 the session
// state ended it, -1 refused ("IPC : PACKET ERROR (%d)" for a wrong size,
// "IPC : UNEXPECTED PACKET (%d)" for a type the initial state does not
// carry): the join then ends.
int JoinInitialState(int length, const uint8_t* packet);
// The appliers, one per type (the multiplayer replay may use them too).
void AddInitialWear(const uint8_t* packet);
void AddInitialPlayer(const uint8_t* packet);
void AddInitialCarInfo(const uint8_t* packet, int length);
void AddInitialConnection(const uint8_t* packet);
void ApplySessionState(const uint8_t* packet);
void AddInitialResult(const uint8_t* packet);
void AddInitialDamage(const uint8_t* packet);
void AddInitialLayout(const uint8_t* packet, int length);
void AddInitialLightStates(const uint8_t* packet);
