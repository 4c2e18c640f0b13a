#pragma once
// What the front-end screens use of the subsystems above them (the
// multiplayer session, remote control, the skin downloads). Declared here, defined by the
// subsystem that owns each service, so that the screens never include a
// higher header. The race session's own services (race/services.h) serve
// the screens as well: the authority, the start positions, the processed
// steps and the local packet flow's step.
#include <cstdint>

// ---- The multiplayer session (net/) --------------------------------------------------
// The session's connections (1 in single player) and the own one's index.
int SessionConnCount();
int LocalConnIndex();
// A connection has declared itself ready (MP_READY played); every
// connection's readiness cleared (a race starts).
bool ConnectionReady(int index);
void ClearConnectionsReady();
// Game messages wait in the outgoing bundle (not yet in the flow).
bool BundleHasMessages();
// The connection may change the race settings and the grid.
bool IsLocalAdmin();
// A multiplayer session runs (host or guest).
bool InMultiplayerSession();
// A track change or a track load of the session is in progress.
bool IsChangingTrack();
// While the track changes: "Can't %s - changing track" with the action word,
// result 1 (refused); else 0.
int RefuseWhileChangingTrack(const char* action);
// A qualifying session is possible (minutes set, a race, a closed lap).
bool CanQualify();
// The local driver (player id 0: a new player) or a computer driver
// (NextAIDriverName, the selected car) asks the authority to join the grid;
// 1 when the request went out.
int SendJoinRequest(uint8_t playerId);
int SendAIJoinRequest();
// The session track: its world file's name, configuration (1-based),
// variant 0..3 and environment; false when none is set.
bool GetSessionTrack(char* name, int nameSize, int* configuration, int* variant, int* environment);
void SetSessionTrack(const char* name, int configuration, int variant, int environment);
// The race settings of the session: laps byte, qualifying minutes, wind.
int SessionLapsByte();
int SessionQualifyingMinutes();
int SessionWind();
void SetSessionRaceSettings(int lapsByte, int qualifyingMinutes, int wind);
// The session's players may not share names with another connection's.
const char* LocalDriverName();
// Lowers the session's step counters by steps (a multiple of 100) as the
// setup screen re-bases its clock: the processed steps and the flow's.
void RebaseSessionSteps(uint32_t steps);
// The track's car-class restrictions are brought up to date, and whether
// they let that car (catalogue index) drive here.
void UpdateTrackCarRestrictions();
bool IsCarAllowedOnTrack(int carIndex);
// One connection of the session as the connection lists show it.
struct ConnectionView {
    uint8_t ucid;
    uint8_t ready;
    uint8_t admin;
    uint8_t voted;  // 0, or 1..3 (end, restart, qualify)
    uint8_t setupOffered;
    uint8_t lag;  // the encoded lag byte
    char driverName[24];
    char userName[24];
    const char* controlLabel;  // "W", "M", "Kn", "Ks" (none: "")
};
// The connection at index (0 the host); false outside the session.
bool GetConnectionView(int index, ConnectionView* out);
// The index shown in row (the connections sorted by name, the host first).
int ConnectionAtRow(int row);
// This guest's kind of position updates (0 UDP, 1 TCP) and the request for
// the other kind.
int PositionUpdateKind();
void RequestPositionUpdates(int kind, bool quiet);
// The session's end request (0 none, 1 the guest lost its host, others
// the host ends or restarts its session): the setup screen goes.
extern uint8_t& SessionEndState;
// The lag bars of the session's connections (net/newconn.cpp).
void DrawLagBars(int layoutOption);
// Multiplayer: the session closes (host) or the guest leaves its host.
void CloseMultiplayerSession();
int LeaveHost();

// ---- Multiplayer: joining the race ----------------------------------------------

// A car stands near the layout's own start position: nobody may join.
bool IsStartBlocked();
// The local driver joins the race (1 when a join started).
int JoinRace();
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
// High-resolution skins are asked for again (a skin option was set to
// them after the server had said no).
void AllowHighResolutionSkins();
