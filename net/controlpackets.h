#pragma once
// Control packets: the packets of a running session that must not wait for
// the step-ordered flow (chat and command lines, join requests, votes,
// refusals and notices, clock and sync traffic, external buttons, layout
// selections). They travel as frame kind 1 and act at once, on arrival.
// One handler serves the authority side (the host, or a single player
// handing its own packets to it as connection 0), a guest (which hears
// only its host, connection 0) and multiplayer replay playback (recorded
// chat and notices).
//
// Every packet first passes the packet check table; one that fails, or
// whose texts are not terminated inside it, changes nothing. Unknown
// UCIDs, players and connection records make the handler ignore it.
#include <cstdint>

#include "net/session.h"

// connection: the index of the sender's ConnInfo (0 for the host on a
// guest, and for the local side on the authority side).
void OnControlPacket(const uint8_t* packet, int connection, int length);

// Host: compares a guest's stored report with its own; a guest never in
// sync that differs only in "RES" is resynchronised (up to five times),
// any other difference marks it out of sync (leave reason 7, or 8 when it
// was never in sync) with the verdict and a system message.
void CompareSyncReport(int connection);

// The host's text to one connection (MP_HOST_TEXT, byte 3 the interface
// code page): a numbered message travels as its English text.
void SendHostText(int connection, const char* text);
void SendHostNumbered(int connection, int number);

// A control packet: from a guest to its host (the authority side hands it
// to its own handler as connection 0); to one UCID (0: handled here); to
// every connection and handled here.
void SendControlToHost(const uint8_t* packet, int length);
void SendControlTo(const uint8_t* packet, int length, uint8_t ucid);
void BroadcastControlPacket(const uint8_t* packet, int length);

// The layout editor's selection as MP_LAYOUT_OBJECTS (type 100): byte 1 the
// count; result the packet's size. Sent to the host with bytes 2 and 3.
int BuildSelectionPacket(uint8_t* buffer);
// Whether the host asked to watch the layout editor's selection, with the
// two bytes its answers carry.
bool HostWatchesSelection(uint8_t* a, uint8_t* b);
void SendSelectionPacket(uint8_t* buffer, uint8_t a, uint8_t b);

// The smallest player id from 1 that no player, connection or recently
// released id uses; 0 when none is free.
uint8_t AllocatePlayerId();

// Join requests that wait for a remote-control program's decision: taken
// when it accepts or when its time runs out (CheckConnTimers), refused with
// MP_REFUSAL when it refuses.
void JoinRequestTimedOut(ConnInfo* ci);
void RefuseJoinRequest(ConnInfo* ci);
void ClearJoinRequest(ConnInfo* ci);
void DecideJoinRequest(int connection, bool accept);
