// Stand-in, replaced section by section by the screens and skin textures;
// see
// net/outside_standin.h.
#include "net/outside_standin.h"

#include <cstring>

#include "base/text.h"
#include "net/connections.h"
#include "net/flow.h"
#include "net/session.h"
#include "race/services.h"

OutsideCallRecord OutsideCalls;

void ResetOutsideCalls() { std::memset(static_cast<void*>(&OutsideCalls), 0, sizeof OutsideCalls); }

// ---- Skins ----
uint32_t RequestCarSkinTexture(const char*, const char*) {
    ++OutsideCalls.skinRequests;
    return 0x100u + static_cast<uint32_t>(OutsideCalls.skinRequests);
}

// ---- The single-player replay's game packets (race/spreplay) ----
void SprWriteGamePacket(const uint8_t*, int, int) { ++OutsideCalls.sprPackets; }
