// The network layer as the multiplayer screens use it.
#include "net/connections.h"
#include "net/mpscreens_net.h"
#include "net/session.h"

int BusyConnectSlots() {
    int busy = 0;
    for (const ConnectSlot& s : ConnectSlots) busy += s.state != 0;
    return busy;
}

int StartHostNetwork(ScreenProcess* screen) { return NetInit(1, screen); }

void ResetHostNetwork() {
    if (NetInitialised) NetReset();
}

void EndMultiplayerNetworkUser() {
    if (NetInitialised && !Session.multiplayer) NetReset();
    NetCleanup(NET_USER_MULTIPLAYER);
}

bool StartSkinsNetworkUser() { return NetStartup(NET_USER_SKINS) != 0; }
void EndSkinsNetworkUser() { NetCleanup(NET_USER_SKINS); }

const char* RegisteredUserName() { return LocalUserName; }
