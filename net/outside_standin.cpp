// Stand-in, replaced section by section by the screens, the master-server
// link, Dexlink's layout objects and skin textures; see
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

// ---- Master server ----
void ReportToMaster(int type, int) {
    ++OutsideCalls.masterReports;
    OutsideCalls.lastMasterReport = type;
}
void SendMasterPacket(int type, const uint8_t* data, int length) {
    ++OutsideCalls.masterPackets;
    OutsideCalls.lastMasterPacketType = type;
    std::memset(OutsideCalls.lastMasterPacket, 0, sizeof OutsideCalls.lastMasterPacket);
    if (data && length > 0)
        std::memcpy(OutsideCalls.lastMasterPacket, data,
                    size_t(length < int(sizeof OutsideCalls.lastMasterPacket)
                               ? length
                               : int(sizeof OutsideCalls.lastMasterPacket)));
}
void SendMasterFramed(const uint8_t* data, int length) {
    ++OutsideCalls.masterFrames;
    const int n = length < int(sizeof OutsideCalls.lastMasterFrame) ? length : int(sizeof OutsideCalls.lastMasterFrame);
    std::memset(OutsideCalls.lastMasterFrame, 0, sizeof OutsideCalls.lastMasterFrame);
    if (data && n > 0) std::memcpy(OutsideCalls.lastMasterFrame, data, size_t(n));
    OutsideCalls.lastMasterFrameLength = length;
}
uint32_t MasterTicket() { return 0; }

// ---- Layout objects over Dexlink ----
void DexlinkSendAXM(int, const uint8_t*, int, int, int) {}

// ---- Skins ----
uint32_t RequestCarSkinTexture(const char*, const char*) {
    ++OutsideCalls.skinRequests;
    return 0x100u + static_cast<uint32_t>(OutsideCalls.skinRequests);
}

// ---- The single-player replay's game packets (race/spreplay) ----
void SprWriteGamePacket(const uint8_t*, int, int) { ++OutsideCalls.sprPackets; }
