#pragma once
// Single-player replays inside the game view: recording of every race
// step (the control changes of each car and a check value every 256 steps)
// and playback that feeds the recorded controls into the cars and compares
// the check values with the running race.
#include <cstdint>

struct RaceSession;

// Where a live race is recorded; the replay is saved by renaming it.
constexpr const char* SPR_TEMP_PATH = "data\\spr\\temp_spr.spr";

struct SprPlaybackState {
    bool playing;           // a replay is open and plays this view's steps
    bool halted;            // a check failed or the file went bad: no step moves on
    bool outOfSync;         // a check value differed from the race
    bool ended;             // the end packet was played
    int32_t mismatches;     // check values that differed
    int32_t checksPassed;   // check values that matched
    uint32_t playedLength;  // steps played since the replay's start
    const char* message;    // what the display shows about the playback, null none
};
extern SprPlaybackState SprPlayback;
// Set while a replay's check failed or its file went bad.
extern int32_t ReplayHalted;

// Begins recording the current race at its current step (a recording still
// open is given up first). False when the file cannot be created.
bool StartSprRecording(const char* path = SPR_TEMP_PATH);
// Ends the recording with its end packet; true when the replay was saved
// whole. Also closes a playback.
bool StopSprRecording();
// Asks for a recording from the next simulation step on: the race start
// records the step it starts at, where the program's own folder holds.
void RequestSprRecording();
bool SprRecording();
// Queues a game message of the race that comes from the driver's choices
// (not from the simulation, which a playback runs again) and writes it into
// the recording, stamped delaySteps before the step it goes out in.
void QueueAndRecordGamePacket(const uint8_t* bytes, int length, int delaySteps);

// At a race start, before anything draws a random number: a live race
// keeps the shared random numbers' state as its seed, a replay puts the
// recorded seed back, so that both draw the same numbers.
void SeedRaceRandom(RaceSession* race, bool replay);
// Sets every random source a race draws from: the shared random numbers
// (start delay, wind, figures) from the seed's low 16 bits, the second
// shared random numbers (the computer drivers' reaction and pit-start
// delays) from its high 16 bits. The next race start takes them as the
// race's seed, so a race started again from the same seed repeats,
// whatever ran before it in the process.
void SetRaceRandomSeed(uint32_t seed);

// Opens a replay for playback into the current race, whose players must be
// those of the replay. Result null, or the reason it was refused (nothing
// else changes then).
const char* OpenSprPlayback(const char* path);
// Stops playing; the file stays open for a restart until the view leaves
// (StopSprRecording closes it).
void CloseSprPlayback();
// The path of the replay last opened for playback ("" none), the way it
// was given.
const char* SprPlaybackPath();
// The playback of one step before the physics: 1 when the replay ended.
int SprPlayStep(RaceSession* race, uint32_t replayStartStep);

// ---- Seeking ------------------------------------------------------------------
// A replay cannot jump: a seek runs the simulation fast towards its
// target, and one behind the race step restarts the replay from its start.
constexpr int SEEK_REACHED = 0;  // the seek started (and ends when the target is reached)
constexpr int SEEK_ALREADY_THERE = 1;
constexpr int SEEK_NO_VIEW = 9;
constexpr int SEEK_HALTED = 11;  // the replay is halted and the target lies ahead
extern int32_t SeekActive;
extern uint32_t SeekTargetStep;
extern int32_t LastSeekResult;  // the result the last seek ended with
// Starts a seek to the race step target (clamped into the replay); pause
// is the pause state wanted when it ends. A seek behind restarts the
// replay at once (its cars are built again from the data folder).
// A fast seek (the replay bar's and the replay keys') lets the recorded
// cars of a multiplayer replay skip their own simulation while more than
// 128 steps remain and runs up to 4096 steps a frame; a careful one (a
// remote control program's, unless it asks for speed) simulates every car
// fully at the single-player pace, so that it lands where a straight
// playback would.
int ReplaySeek(uint32_t target, bool pause, bool careful = false);
// Steps the frame runs while seeking (at most 1024 per car count).
uint32_t SeekStepsThisFrame();
// Called by the frame after its steps: ends the seek at its target or when
// the replay halted.
void UpdateReplaySeek();
void FinishReplaySeek(int result);
// The length (steps) of the single-player replay open for playback, 0
// without one.
uint32_t SprReplayLength();
// Plays the replay again from its start (nothing without a playback).
bool RestartSprReplay();
