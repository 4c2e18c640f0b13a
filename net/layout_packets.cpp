// The game packets' side of layouts: a played layout packet goes to the
// world's layout, and a layout record places a car.
#include <cstring>

#include "net/gamepackets.h"
#include "net/session.h"
#include "race/gameview.h"
#include "world/layout.h"

// This program sent the packet when it came from its own connection and no
// replay is being played (a replay's packets are never answered).
void WorldLayoutPacket(const uint8_t* packet, int length, int sender) {
    const bool sentHere = sender == Session.localIndex && GameMode != GAME_REPLAY;
    OnLayoutPacket(packet, length, sentHere);
}

bool LayoutRecordToPlacement(const uint8_t* bytes, int32_t position[3], float* heading) {
    LayoutRecord r;
    std::memcpy(&r, bytes, sizeof r);
    FixVec p;
    float height, pitch, roll;
    if (!r.ToPlacement(&p, &height, heading, &pitch, &roll)) return false;
    position[0] = p.x;
    position[1] = p.y;
    position[2] = p.z;
    return true;
}
