#pragma once
// What the front-end screens use of the subsystems above them (multiplayer).
// Declared here, defined once by the owner.
#include <cstdint>

// ---- Multiplayer: joining the race ----------------------------------------------

// A car stands near the layout's own start position: nobody may join.
bool IsStartBlocked();
// The local driver joins the race (1 when a join started).
int JoinRace();
// Asks the host to put the local player (its id) into the race.
int SendJoinRequest(uint8_t playerId);
// "%s (%d)" of text with the seconds left while joining is blocked after a
// start; false when it is not.
bool FormatJoinBlockedCountdown(char* out, int size, const char* text);
// Stores the selected car (a car the host allows).
void SetSelectedCar(const char* name);
// The local driver's control flags go to the session when they changed
// (net/netupdate.cpp).
void SendControlFlagsIfChanged();

// ---- Multiplayer: the host options of a running host ---------------------------

struct ScreenProcess;
// The host options screen over the game setup screen of a host: its
// master-server visibility, names, bans and host settings rows.
ScreenProcess* OpenHostOptions(ScreenProcess* parent);

// ---- Multiplayer: the skin download queue -------------------------------------

// One queued download of a car's (or, with the car code "HEL", a helmet's)
// skin.
struct SkinDownloadInfo {
    char carCode[4];
    char skinName[16];
    uint8_t highResolution;
};
// The queue is shared with the download thread: every call below runs under
// its lock, held for nothing else.
// The queued requests, in order: copies up to max into out; result the
// number queued.
int ListSkinDownloads(SkinDownloadInfo* out, int max);
// Removes every queued car-skin request (helmets false) or every helmet
// request (true), keeping the order of the others.
void RemoveSkinDownloads(bool helmets);
// Queues the download of a skin to the file path; false when refused.
bool QueueSkinDownload(const char* carCode, const char* skinName, const char* path, int highResolution);
