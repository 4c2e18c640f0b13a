// What the car record uses of the multiplayer session. The control message
// to the host goes into the outgoing game messages until the multiplayer
// connection code replaces this file with its own sending.
#include "base/services.h"
#include "car/services.h"

bool CarMultiplayerActive() {
    static MultiplayerStatus status;  // large: kept out of the stack
    GetMultiplayerStatus(&status);
    return status.hosting || status.joined;
}

void SendControlToHost(const uint8_t* bytes, int length) { QueueGamePacket(bytes, length); }
