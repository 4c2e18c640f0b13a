#pragma once
// The host's command interpreter: the command lines meant for the host,
// from its own user (typed, from scripts, from remote control programs,
// all through DoCommand) and from its guests (chat lines that begin with
// "/"). It checks the sender's rights, changes the host settings and the
// running session, acts on players and connections, loads and saves
// layouts, saves the multiplayer replay, runs scripts, keeps a command log
// and passes some user lines on to the master server or the remote control
// programs. Beside it the small senders other code uses to act on players.
//
// Commands that name a file take a plain base name only (no folder, no
// "..", no ":"), and the file is always the one in that command's folder
// with that command's extension:
//   axload, axsave   data\layout\<track code>_<name>.lyt
//   save_mpr         the multiplayer replay folder, <name>.mpr
//   hrun             data\script\<name>.vkr
//   welcome, tracks  data\misc\<name>.txt
//   hlog             data\misc\<name>.log
#include <cstdint>

struct PlayerSlot;

// Results of HostCommandResult.
constexpr int HOST_COMMAND_NOT_MINE = 0;  // an ordinary line (chat)
constexpr int HOST_COMMAND_DONE = 1;
constexpr int HOST_COMMAND_FAILED = 2;   // HostCommandError holds the text
constexpr int HOST_COMMAND_UNKNOWN = 3;  // HostCommandError: "Unknown command"

// The English text of the last failure (room for a translated "Driver
// already in race" too).
constexpr int HOST_COMMAND_ERROR_BYTES = 64;
extern char HostCommandError[HOST_COMMAND_ERROR_BYTES];
// The race control message the "rcm" words send (empty: none).
constexpr int RACE_CONTROL_MESSAGE_BYTES = 64;
extern char RaceControlMessage[RACE_CONTROL_MESSAGE_BYTES];
// The host log ("hlog"): while named, the debug log goes to this file and
// guests' command lines are logged. The path as opened.
constexpr int HOST_LOG_NAME_BYTES = 64;
extern char HostLogFileName[HOST_LOG_NAME_BYTES];

// Runs a line (its leading "/" included) of the sender's connection index
// (0 the host's own user). *tell is set to 1 for every line that reached
// the rights check (the remote control programs hear of it); left as it
// was otherwise.
int HostCommandResult(const char* line, int connection, int* tell);

// A text to the sender: a guest gets MP_HOST_TEXT, the host's own user a
// message line.
void HostReply(const char* text, int connection);
// The player leaves the start grid (setup), or leaves the race (toPits) or
// joins the spectators.
void SendPlayerToSpecOrPits(uint8_t playerId, int toPits);
void SendRaceControlMessage(uint8_t playerId);
void ClearRaceControlMessage(uint8_t playerId);
void SendPenalty(uint8_t playerId, int kind);
// 1 (HostCommandError set) when a layout may not change now.
int RefuseLayoutChange(bool admin);
// 0 for a user name of 3..23 characters, else 1 with "Invalid user name".
int CheckCommandUserName(const char* name);
// The host's password and modified flags to the master server.
void ReportHostFlags();
// "name number" from the end of text: 0, or 41 / 60 as the refusal.
int ParseNameAndNumber(const char* text, char name[24], int* number);
// The race player a command names (user name of a connection with one
// human driver, else a unique driver name).
PlayerSlot* FindPlayerForCommand(const char* name);

