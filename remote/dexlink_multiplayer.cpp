// What the multiplayer session tells the Dexlink programs of itself: the
// session begun and ended, the race's players cleared, a vote cancelled, a
// guest's interface state and join request, and the external buttons that
// travel between the host and its guests.
#include <cstring>

#include "net/services.h"
#include "remote/dexlink.h"
#include "remote/dexlink_session.h"

namespace Dexlink {

void ReportSessionBegun() {
    if (!State.open) return;
    SendMultiplayerState(0);
    // A guest has joined a host: the host's connection and its car.
    if (!session::IsAuthority() && session::InMultiplayer() && session::ConnectionCount() > 0) {
        SendNCN(0, 0);
        SendSLC(0, 0);
    }
}

void SendViewState(int ucid, int kind, int a, int b) {
    if (!State.open) return;
    const dl::ViewState v{sizeof(dl::ViewState), dl::DLP_VIEW_STATE, 0,          uint8_t(ucid),
                          uint8_t(kind),         uint8_t(a),         uint8_t(b), 0};
    constexpr int kViewStateVersion = 8;
    Send(&v, kViewStateVersion);
}

}  // namespace Dexlink

// ---- What the session calls --------------------------------------------------------

void DexlinkTiny(int subtype) {
    if (!Dexlink::State.open) return;
    if (subtype == DEXLINK_TINY_MULTIPLAYER_ON) return Dexlink::ReportSessionBegun();
    switch (subtype) {
        case DEXLINK_TINY_ACTION_CLEARED: Dexlink::ReportVotesCleared(); return;
        case DEXLINK_TINY_MULTIPLAYER_OFF:
        case DEXLINK_TINY_RACE_CLEARED: Dexlink::SendTiny(0, uint8_t(subtype)); return;
        default: return;
    }
}

void DexlinkExternalButton(const uint8_t* record, int length) {
    if (record) Dexlink::OnButtonControlPacket(record, length);
}

void DexlinkViewState(int ucid, int kind, int a, int b) { Dexlink::SendViewState(ucid, kind, a, b); }

void DexlinkJoinRequest(int connection, const uint8_t* desc64) {
    Dexlink::SendJoinRequest(connection, desc64);
}

void DexlinkGuestCommandText(int connection, const char* line, int result) {
    Dexlink::SendCommandTextPacket(Dexlink::session::UcidOf(connection),
                                   Dexlink::session::FirstPlayerId(connection), result, line);
}
