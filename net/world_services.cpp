// What the track world uses of the multiplayer session.
#include "base/services.h"
#include "net/flow.h"
#include "world/services.h"

bool InMultiplayer() {
    static MultiplayerStatus status;  // large: kept out of the stack
    GetMultiplayerStatus(&status);
    return status.hosting || status.joined;
}

// Layout packets travel through the packet flow like every game packet.
void QueueLayoutPacket(const uint8_t* packet, int length) { QueueGamePacket(packet, length); }
