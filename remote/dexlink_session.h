#pragma once
// What the Dexlink server reads and asks of the multiplayer session: the
// connections, who has authority, the admin bytes, and the control packets
// to a connection. Kept in one place so that the server's requests and
// reports read the session the same way.
#include <cstdint>

struct PlayerSlot;

namespace Dexlink::session {

// A multiplayer session runs and no multiplayer replay plays.
bool InMultiplayer();
// This side hosts a live multiplayer session.
bool IsHost();
// The host, or no session at all: the side that decides.
bool IsAuthority();
// A replay plays (single-player or multiplayer).
bool ReplayPlaying();
bool MprPlaying();
// Connections of the session, the host (or the single player) included.
int ConnectionCount();
int LocalIndex();
// -1 when no connection has the id.
int IndexOfUcid(uint8_t ucid);
uint8_t UcidOf(int index);
const char* UserName(int index);
const char* PlayerName(int index);
bool IsAdmin(int index);
bool HasJoinRequest(int index);
// The player id the pending join request of a connection is to give.
uint8_t JoinRequestPlayerId(int index);
// The connection's selected car, as its three-letter code ("" none).
const char* SelectedCarCode(int index);
// The connection's first player in the race (null none).
PlayerSlot* FirstPlayer(int index);
uint8_t FirstPlayerId(int index);
// A control packet to a connection (0: handled here, as the host's own),
// and to every connection.
void ControlTo(int index, const uint8_t* packet, int length);
void ControlToAll(const uint8_t* packet, int length);
// The host's system message (type 89, with an interface sound 0..4) to one
// connection, or to every connection and this side for -1.
void SystemMessage(int index, int sound, const char* text);
// The decision on a connection's pending join request: accepted, its
// player joins as the join code places it; refused, the request ends.
void DecideJoinRequest(int index, bool accept);
// A session action or any connection's vote is pending.
bool VotePending();
uint32_t AllowedCars();
// On a guest: the 8 command prefixes of the host's programs.
const uint8_t* HostPrefixes();
// The handicaps of the session for a catalogue car: added kg, restriction %.
void CarHandicap(int car, uint8_t* mass, uint8_t* restriction);

}  // namespace Dexlink::session
