#pragma once
// What the multiplayer code uses of the subsystems above it (remote
// control). Declared here, defined by the subsystem that owns each service.
#include <cstdint>

// ---- Remote control (Dexlink) -----------------------------------------------
// Remote-control programs are told of a game packet as it is played (the
// sender's connection index is GamePacketSender, net/gamepackets.h).
void DexlinkGamePacket(const uint8_t* packet, int length);
