#pragma once
// What the multiplayer code uses of the subsystems above it (remote
// control). Declared here, defined by the subsystem that owns each service.
#include <cstdint>

// ---- Remote control (Dexlink) -----------------------------------------------
// Remote-control programs are told of a game packet as it is played (the
// sender's connection index is GamePacketSender, net/gamepackets.h).
void DexlinkGamePacket(const uint8_t* packet, int length);
// A guest's "/i" text (the host command "i") to the programs: the
// sender's UCID, its first human player's id or 0.
void DexlinkSendGuestText(int ucid, int playerId, const char* text);
