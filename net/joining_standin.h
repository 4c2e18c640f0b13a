#pragma once
// Stand-in, replaced by the joining modules (net/: the host side of
// joining, joining a host, new connections and their start information,
// the guest's clock alignment): until they are built a guest in admission
// sends nothing the host takes, and an announced connection is only
// counted. Tests read what reached them.
#include <cstdint>

struct JoiningCallRecord {
    int32_t newUserFrames;
    int32_t catchUpBytes;
    int32_t bundleTimings;
    int32_t connectionsAdded;
};
extern JoiningCallRecord JoiningCalls;

// MP_CONNECTION_ADDED played on every side.
void OnConnectionAdded(const uint8_t* packet, int length);
