#pragma once
// What the multiplayer screens ask of the network layer. Screen code does
// not include net/connections.h (its frame handler type is not the
// screens'), so these go through here.
struct ScreenProcess;

// The connect workers still at work.
int BusyConnectSlots();
// The host's sockets (1 started); the network layer back to no session;
// the counted socket-system users of the multiplayer code and of skin
// downloads.
int StartHostNetwork(ScreenProcess* screen);
void ResetHostNetwork();
void EndMultiplayerNetworkUser();
bool StartSkinsNetworkUser();
void EndSkinsNetworkUser();
// The user's name on the master server ("" none).
const char* RegisteredUserName();

