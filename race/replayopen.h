#pragma once
// Opening a saved replay for the replay viewer: the header is read, the
// session's track becomes the replay's and its world is opened (it loads
// over the following frames), then the replay's race is made (the players
// of a single-player replay from its records, those of a multiplayer replay
// from its join state) and the game view plays it.
//
//     if (!OpenReplay(name, mpr)) ...          // the world may still load
//     while (ReplayWorldLoading()) one load step a frame
//     if (!LoadReplayRace()) ...
//     StartReplayView(owner);
//
// Every failure is told as a message, frees what the replay made and
// leaves the program without a race.
#include <cstdint>

// The replay being opened.
struct ReplayOpening {
    bool open;         // OpenReplay succeeded, LoadReplayRace not yet run
    bool multiplayer;  // an .mpr of data\mpr, else an .spr of data\spr
    bool raceLoaded;   // LoadReplayRace succeeded
    uint8_t format;
    uint32_t length;  // the replay's steps, 0 unknown
    uint8_t qualifyingMinutes;
    char name[65];
    char path[96];
    char trackName[32];
    int32_t configuration, variant, environment;
};
extern ReplayOpening ReplayOpen;

// Opens data\spr\<name>.spr (data\mpr\<name>.mpr): a plain name of 64
// characters at most. False with the message shown when it cannot be
// played (no file, an obsolete or damaged one, a track not installed).
bool OpenReplay(const char* name, bool multiplayer);
// The replay's world is still loading.
bool ReplayWorldLoading();
// One load step of the replay's world.
void ReplayWorldLoadStep();
// The race of the replay once its world has loaded; false with its
// message when the players cannot be made or the playback not begun.
bool LoadReplayRace();
// The players of the single-player replay at path added to race as they
// were recorded (their descriptions with the player flags, car choices and
// computer skills; the hot-lap mode from the header), then its playback
// opened: null, or the reason it cannot be played.
struct RaceSession;
const char* LoadSprPlayers(RaceSession* race, const char* path);
// The game view playing the replay, owned by owner (which runs its frame);
// false when it could not be made.
bool StartReplayView(void* owner);
// Gives up a replay opened but not started: its race goes.
void CancelReplayOpen();
