#pragma once
// The session's per-frame update and its per-step work (see
// net/netupdate.cpp): the frame's reading, sending and upkeep of
// connections, the guest's clock alignment, the removal of connections at
// a step boundary.
#include <cstdint>

struct PlayerSlot;

struct ConnInfo;

// The game screens call these (race/services.h declares them for the race).
void NetFrameUpdate();
void NetStep();
// On the host, first the periodic sync check; then the bundle goes out;
// then, in a live session, the host's lost connections and the skin
// downloads' upkeep.
void FlushAndCheckConnections();
void ScheduleSyncCheck();
// Join requests whose decision time ran out.
void CheckConnTimers();
// A guest must leave: its host's connection closed (or its flow lagged
// about 40 s and was closed); 1 with the reason shown.
int GuestLostConnection();
// How often a guest whose initial synchronisation failed reconnects.
extern uint8_t ReconnectCount;
extern bool ReconnectRequested;

// Removes a connection from the session (at a step boundary on every side):
// its players, its table entry (the last one moves into its place), its
// record.
void RemoveConn(int index);
void DisconnectAllGuests();
// Marks the connection for removal at the next step with the reason and
// shows its notice; for 7, 8 and 9 gives the tag for the caller's message.
const char* LeaveNotice(ConnInfo* ci, int reason);
int FindConnRecordByIndex(int connection, const char* tag);
int FindConnRecordByUCID(uint8_t ucid);

// The guest's alignment of its clock with the host's, once per bundle from
// the host: the window of 20 bundles, the samples of a clock behind or
// ahead, the corrections and the trim votes.
struct GuestClockState {
    int32_t window;
    int16_t minDifference, minEcho;
    int32_t behind[5], ahead[5];
    int32_t samplesBehind, samplesAhead;
    int32_t corrections;
    uint32_t lastCorrectionMs;
    int8_t history[3];
};
extern GuestClockState GuestClock;
void ResetGuestClock();
void GuestBundleTiming(uint16_t hostStamp);

// The local driver's flags as the session keeps them for its player: the
// view flags (mask 0x22D8) go out as MP_PLAYER_FLAGS when they differ, once
// per frame from the main loop; the control flags (mask 0x3ED8) as
// MP_PLAYER_FLAGS2 when the controls tab closes. Neither runs in a replay
// or while the program ends.
void ReportPlayerViewFlags();
void SendControlFlagsIfChanged();
// The view bits of a flags word taken into a player, its other bits kept.
void ApplyViewFlags(PlayerSlot* player, uint16_t flags);
