// Stand-in for the car record's values of the game packets (the car record
// replaces it); see net/carpackets_standin.h.
#include "net/carpackets_standin.h"

#include <cstring>

CarPacketState CarPackets[256];

void ResetCarPackets(uint8_t playerId) {
    CarPacketState& c = CarPackets[playerId];
    std::memset(static_cast<void*>(&c), 0, sizeof c);
    c.wantedBy = 255;
    c.offeredTo = 255;
}

void ResetAllCarPackets() {
    for (int i = 0; i < 256; ++i) ResetCarPackets(uint8_t(i));
}

namespace {
struct DefaultsSetter {
    DefaultsSetter() { ResetAllCarPackets(); }
} g_defaults;
}  // namespace
