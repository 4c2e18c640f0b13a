// Stand-in, replaced section by section by the screens, the master-server
// link, Dexlink's layout objects, bans and skin downloads; see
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

// ---- Screens ----
void SetupOpenGarage() { ++OutsideCalls.garageOpened; }
void SyncSessionTrack() { ++OutsideCalls.trackLoads; }
int LayoutEditorSelection(uint8_t*, int) { return 0; }
void LayoutEditorSetSelection(int, int, const uint8_t*) { ++OutsideCalls.selectionsSet; }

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
uint32_t MasterTicket() { return 0; }

// ---- Layout objects over Dexlink ----
void DexlinkSendAXM(int, const uint8_t*, int, int, int) {}

// ---- Bans ----
// Until bans are kept, a vote or an admin still removes the user: its
// connection gets the leave reason.
void BanUser(const char* userName, bool ban, int, ConnRecord*) {
    ++OutsideCalls.bans;
    OutsideCalls.lastBanWasBan = ban ? 1 : 0;
    SafeCopy(OutsideCalls.lastBanned, userName ? userName : "", sizeof OutsideCalls.lastBanned);
    const int i = FindConnByUserName(userName);
    if (i > 0) Session.connections[i].leaveReason = ban ? LEAVE_BANNED : LEAVE_KICKED;
}

bool IsUserBanned(const char*) { return false; }

// ---- Skins ----
void RequestSkinDownload(const char*, const char*) { ++OutsideCalls.skinDownloads; }
void SkinDownloadUpkeep() {}
uint32_t RequestCarSkinTexture(const char*, const char*) {
    ++OutsideCalls.skinRequests;
    return 0x100u + static_cast<uint32_t>(OutsideCalls.skinRequests);
}

// ---- The single-player replay's game packets (race/spreplay) ----
void SprWriteGamePacket(const uint8_t*, int, int) { ++OutsideCalls.sprPackets; }
