#pragma once
// What the multiplayer code uses of the subsystems above it (remote
// control). Declared here, defined by the subsystem that owns each service.
#include <cstdint>

// ---- Remote control (Dexlink) -----------------------------------------------
// Remote-control programs are told of a game packet as it is played (the
// sender's connection index is GamePacketSender, net/gamepackets.h).
void DexlinkGamePacket(const uint8_t* packet, int length);
// A connection joined the session (the host also tells of its record);
// a connection left with a reason (10 and above sent as 0).
void DexlinkConnectionAdded(int connection, bool withRecord);
void DexlinkConnectionLeft(uint8_t ucid, uint8_t reason, int connectionsLeft);
// The command prefixes of the 8 Dexlink connections into out; false when
// none is set.
bool DexlinkCommandPrefixes(uint8_t out[8]);
// A remote-control program asked to decide join requests.
bool DexlinkDecidesJoins();
// A player of the race took its car information (the new-player report).
void DexlinkPlayerJoined(int slotIndex);
