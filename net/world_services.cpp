// What the track world uses of the multiplayer session.
#include "base/services.h"
#include "world/services.h"

bool InMultiplayer() {
    static MultiplayerStatus status;  // large: kept out of the stack
    GetMultiplayerStatus(&status);
    return status.hosting || status.joined;
}
