#pragma once
// Multiplayer replays inside the game view. Recording writes down what the
// packet flow played (every connection's message lists, stamped with the
// flow step they were played at) and the compact state of every car, into
// the stashes of race/replayfile.h and from there into the file. Playback
// rebuilds the players from the replay's join state and feeds the recorded
// message lists back through the packet flow (net/mprflow.cpp) one network
// step at a time, with a fictitious set of connections; the recorded car
// states move the cars, which the physics steps in between.
//
// At every sync point (every MPR_SYNC_INTERVAL flow steps from the start)
// the recorder writes the state of every car; the playback compares each
// car with its recorded state before it takes it in. A car further away
// than it travels between two of its states (at least MPR_SYNC_TOLERANCE),
// a car missing or one too many is out of sync: the playback halts with
// "replay OOS error" as a single-player replay does.
#include <cstdint>

struct RaceSession;
struct ReplayStep;

// Where a multiplayer session is recorded; saved by renaming it into the
// folder of multiplayer replays.
constexpr const char* MPR_TEMP_PATH = "data\\mpr\\temp_mpr.mpr";
constexpr const char* MPR_FOLDER = "data\\mpr";
// The longest name a host gives a replay it saves while it records.
constexpr int MPR_SAVE_NAME_MAX = 31;
// Flow steps between two states of a car: the host's default rate of 4
// car states a second.
constexpr uint32_t MPR_POSITION_INTERVAL = 25;
// Flow steps between two sync points: the host's sync check period (12 s).
constexpr uint32_t MPR_SYNC_INTERVAL = 1200;
// How far (16.16, per axis) a played car may at least stand from its
// recorded place at a sync point: the pose tolerance within which a car
// state is not taken in (1/16 m), so a car standing still stays in sync.
constexpr int32_t MPR_SYNC_TOLERANCE = 4096;

struct MprPlaybackState {
    bool playing;           // a replay is open and plays this view's network steps
    bool halted;            // a check failed or the file went bad: nothing moves on
    bool outOfSync;         // a sync point differed from the race
    bool ended;             // the end packet was played
    bool endPending;        // the end was reached this step: the view hears of it
    int32_t mismatches;     // sync points that differed
    int32_t checksPassed;   // sync points that matched
    uint32_t playedLength;  // flow steps played since the replay's start
    uint32_t replayLength;  // flow steps of the replay (its header)
    const char* message;    // what the display shows about the playback, null none
};
extern MprPlaybackState MprPlayback;
// The seek's fast mode: set while more than 128 steps of a multiplayer
// seek remain (remote cars may skip work then).
extern int32_t SeekFastMode;
extern int32_t SeekCareful;

// ---- Recording -------------------------------------------------------------------
// Begins recording the session from the current flow step: header, race
// information, the join state of the current players, then the stream.
// startValue: the game view's start value (0 at a race start).
bool StartMprRecording(int startValue, const char* path = MPR_TEMP_PATH);
// Ends the recording with its end packet and the results; true when saved
// whole.
bool StopMprRecording();
bool MprRecording();
// What the flow played (net/): one connection's message list. Its flow
// step (time) is not the stamp: every entry is stamped with the race step
// it came before, as a playback plays it.
void MprRecordMessageList(uint32_t time, int connection, const uint8_t* list, int length);
// A control packet of a connection.
void MprRecordControlPacket(uint32_t time, int connection, const uint8_t* packet, int length);
// Each simulation step, before and after the physics (race/spreplay.cpp).
void MprRecordStep(RaceSession* race);
void MprAfterPhysicsStep();

// The game view's cars were made (start 0: the race starts; else its start
// value, cars made into a race under way): a live multiplayer session is
// recorded from this flow step when the multiplayer replay option is on. A
// recording still open ends; the new one begins with the session's next
// flow entry or race step.
void MprRaceStarted(int start);
// The game view ends or the race ends: a multiplayer recording is stopped,
// and saved under its automatic name when the option says so and the
// session was not short. False when none was being recorded.
bool EndMprRecording(bool shortSession);
// Saves the stopped recording under the automatic name of the session:
// track code, then the race kind and its length, players and results.
bool MakeMprName();
// Renames the stopped recording into the replay folder under name (then
// "<name>_2", ... unless overwrite), with its message. A name is a plain
// file name: one holding a folder separator is refused and the recording
// stays where it is.
bool SaveMprAs(const char* name, bool overwrite);
// The host's save while it records: stops the recording and keeps it under
// name, replacing a replay of that name. Result null, or why not: "Not
// recording", no name, a name too long, or the save's own failure.
const char* SaveMprRecordingAs(const char* name);

// ---- Playback --------------------------------------------------------------------
// Opens a replay into the current race, which must hold no players: they
// are made from the join state. Then create the game view with
// MprStartValue(). Result null, or the reason it was refused (then nothing
// else changed).
const char* OpenMprPlayback(const char* path);
// The path of the replay last opened for playback ("" none).
const char* MprPlaybackPath();
int MprStartValue();
// Ends the playback and puts the session back as it was before it began.
void CloseMprPlayback();
// The packets of the replay's next flow step (its time in *time), null
// when there are none to play (halted, no playback, or the file went bad:
// then halted).
const ReplayStep* MprPlaybackPackets(uint32_t* time);
// After the flow played the step: the car states of the step are compared
// at a sync point and taken in.
void MprApplyCarStates(const ReplayStep* step, uint32_t time);
// Whether the recorder simulated the cars of a connection itself (its own
// players and computer drivers); the others it moved by their states.
bool MprRecorderSimulated(uint8_t connectionId);
// Plays the replay again from its start (nothing without a playback).
bool RestartMprReplay();
// Leaving the game view: a recording is saved, a playback closed.
void MprLeaveView();
