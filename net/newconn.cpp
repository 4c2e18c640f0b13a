// New connections: MP_CONNECTION_ADDED on every side, the host's start
// information for the newcomer, the connection table's cancel, removal and
// renumbering, and the lag bars.
#include "net/newconn.h"

#include <cstdio>
#include <cstring>

#include "base/cmdline.h"
#include "base/colour.h"
#include "base/debuglog.h"
#include "base/services.h"
#include "base/text.h"
#include "net/connections.h"
#include "net/controlpackets.h"
#include "net/flow.h"
#include "net/framing.h"
#include "net/hostjoin.h"
#include "net/initialstate.h"
#include "net/mprace.h"
#include "net/master.h"
#include "net/masterlink.h"
#include "net/packetcheck.h"
#include "net/services.h"
#include "net/session.h"
#include "platform/bytes.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "shell/buttons.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"

uint32_t LastConnectionChangeMs = 0;

namespace {

constexpr Colour kConnectedColour = {160, 160, 255, 0};
constexpr int kSysMessageSound = 2;
// A newcomer's master id times out this long after its connection.
constexpr uint32_t kOnlineReportMs = 240000;
constexpr int kNewUserCodeInvalid = 4, kNewUserCodeDiffers = 5;

// Lag bars: the width of a bar and the height of one lag unit.
constexpr float kLagBarWidth = 0.005f;
constexpr float kLagUnitHeight = 0.0004f;
constexpr int kLagOwnMost = 100, kLagErrorMost = 190;
constexpr uint32_t kLeadColour = 0xFFA0FFA0u, kLocalColour = 0xFFFFFFA0u, kOtherColour = 0xFFA0A0FFu;
constexpr uint32_t kLagErrorColour = 0xFFFA8C78u, kLagRedColour = 0xFFFF0000u;

void DebugNote(const char* text, bool error) {
    NetDebugMsg(text, error ? InterfacePalette[PAL_ERROR] : InterfacePalette[PAL_INFO]);
    if (!NetDebugMessages || !MessageLogging) Log(text);
}

// The host's start information for the newcomer's record at a table
// position. False when it was not sent.
bool SendStartInformation(ConnInfo& c, int position, const uint8_t* packet) {
    ConnRecord* r = &ConnTable.records[position];
    char user[SESSION_NAME_BYTES];
    SafeCopy(user, reinterpret_cast<const char*>(packet + 36), sizeof user);
    int code = 0;
    if (CheckUserName(user) != 0)
        code = kNewUserCodeInvalid;
    else if (CompareNoCase(user, r->userName) != 0)
        code = kNewUserCodeDiffers;
    if (code == 0 && Session.masterReports && c.masterId == 0) code = kNewUserCodeDiffers;
    if (code != 0) {
        char line[128];
        std::snprintf(line, sizeof line, "Incomplete guest (%d, %s) : %s", code, r->addressText, user);
        NetReport(line);
        if (IsReportingToMaster()) ReportRefusedGuest(r, uint8_t(code));
        KickForBadPacket(&c, LEAVE_BAD_PACKET, "Invalid Connection");
        return false;
    }
    ConnRecord::SendUdp(r, "START INFO", UdpTestText, 4);
    BeginInitialState();
    while (InitialPhase < INITIAL_PHASE_DONE) {
        SendInitialPhase(position);
        NextInitialPhase();
        if (r->socket == plat::NO_SOCKET) {
            DebugNote("Guest closed while sending start info", true);
            return false;
        }
    }
    uint8_t clock[12] = {MP_CLOCK_SYNC, 0, 0, 0};
    plat::StoreLe32(clock + 4, uint32_t(Session.processedSteps) + 1);
    plat::StoreLe32(clock + 8, Session.stepZeroNetTime);
    SendToConnection(position, clock, 12);
    if (DexlinkIsOpen()) {
        uint8_t prefixes[12] = {MP_COMMAND_PREFIXES, 0, 0, 0};
        if (DexlinkCommandPrefixes(prefixes + 4)) SendToConnection(position, prefixes, 12);
    }
    // The newcomer's flow starts at the step after this one. Its empty
    // bundle closes that step and fills up to the steps the host had
    // closed when the guest was accepted; the game traffic since follows.
    const int32_t next = Session.processedSteps + 1;
    if (ProtectedFlowSteps > next) {
        const uint16_t stamp = uint16_t(ProtectedFlowSteps - Session.stepLead);
        const uint8_t start[6] = {5, FRAME_BUNDLE, uint8_t(stamp), uint8_t(stamp >> 8), 0, 0};
        QueueFrame(position, start, false);
    }
    if (CatchUp.length > 0 && r->socket != plat::NO_SOCKET) {
        if (TcpSendBuffer::Append(&r->sendBuffer, CatchUp.data, CatchUp.length, false, "ADD ERROR :"))
            ConnRecord::Close(r);
    }
    ClearCatchUpBuffer();
    if (GameMode == GAME_LIVE) Session.syncChecksSuspended = 1;
    if (c.admin && LogFileNamed()) LogF("Admin : %s", c.userName[0] ? c.userName : "?");
    return true;
}

}  // namespace

void OnConnectionAdded(const uint8_t* p, int n) {
    if (!p || n < 60 || Session.connectionCount >= SESSION_CONNECTIONS) return;
    const int index = Session.connectionCount < 1 ? 1 : Session.connectionCount;
    ConnInfo& c = Session.connections[index];
    c = ConnInfo{};
    c.ucid = p[1];
    c.admin = p[2] ? 1 : 0;
    std::memcpy(c.playerName, p + 4, SESSION_NAME_BYTES);
    c.playerName[SESSION_NAME_BYTES - 1] = 0;
    std::memcpy(c.plate, p + 28, sizeof c.plate);
    std::memcpy(c.userName, p + 36, SESSION_NAME_BYTES);
    c.userName[SESSION_NAME_BYTES - 1] = 0;
    Session.connectionCount = index + 1;
    char line[128];
    std::snprintf(line, sizeof line, "%s^8 connected (%s)", c.playerName, c.userName);
    Msg(line, kConnectedColour);
    PlayUISound(kSysMessageSound);
    int position = -1;
    if (IsLiveMultiplayerHost() && !Session.replay) {
        if (NewGuest != JS_NONE && Session.connectionCount == ConnTable.admitted + 1) {
            position = ConnTable.admitted - 1;
            ConnRecord* r = &ConnTable.records[position];
            r->sending = 1;
            c.masterId = r->masterTicket;
            c.onlineReportDeadline = ProgramTimeMs + kOnlineReportMs;
            if (c.masterId) ReportJoined(c.masterId, c.userName);
        }
        if (NewGuest == JS_P_ERROR)
            DebugNote("JS_P_ERROR - will not send start info", true);
        else if (position < 0)
            DebugNote("Guest vanished - will not send start info", true);
        else if (ConnTable.records[position].socket == plat::NO_SOCKET)
            DebugNote("Guest has fatal error - will not send start info", true);
        else if (c.ucid == 0) {
            ConnRecord::CloseSocket(&ConnTable.records[position]);
            DebugNote("Guest corrupted - will not send start info", true);
        } else
            SendStartInformation(c, position, p);
        ClearCatchUpBuffer();
    }
    DexlinkConnectionAdded(index, position >= 0);
    SortConnectionsByName();
    WriteStatusFile();
    LastConnectionChangeMs = ProgramTimeMs;
    if (LocalIsServer) {
        NewGuest = JS_NONE;
        LastAdmissionEndMs = ProgramTimeMs;
    }
    SetStepMark200();
    if (IsLiveMultiplayerHost()) SendSessionVotes();
}

int CancelGuestJoin() {
    if (Session.mprPlayback) return 0;
    DebugNote("Cancelled join", true);
    ClearCatchUpBuffer();
    NewGuest = JS_NONE;
    LastAdmissionEndMs = ProgramTimeMs;
    if (ConnTable.admitted > 0) {
        ConnRecord* r = &ConnTable.records[ConnTable.admitted - 1];
        ConnRecord::Close(r);
        ConnRecord::Clear(r);
        --ConnTable.admitted;
    } else {
        DebugNote("No client to remove", true);
    }
    return 0;
}

void RemoveConnRecordAt(int position) {
    if (position < 0 || position >= ConnTable.admitted) return;
    ConnRecord::Close(&ConnTable.records[position]);
    for (int i = position; i + 1 < ConnTable.admitted; ++i) {
        ForgetFrameCutting(&ConnTable.records[i + 1]);
        std::memcpy(static_cast<void*>(&ConnTable.records[i]), &ConnTable.records[i + 1], sizeof(ConnRecord));
    }
    --ConnTable.admitted;
    ConnRecord::Clear(&ConnTable.records[ConnTable.admitted]);
}

void SwapConnectionNumbers(int a, int b) {
    for (int i = 0; i < ConnTable.admitted; ++i) {
        ConnRecord& r = ConnTable.records[i];
        if (r.connectionNumber == a)
            r.connectionNumber = uint8_t(b);
        else if (r.connectionNumber == b)
            r.connectionNumber = uint8_t(a);
    }
    if (RaceSession* race = CurrentRace) {
        for (int i = 0; i < race->playerCount; ++i) {
            uint8_t& id = race->players[i].desc.connectionId;
            if (id == a)
                id = uint8_t(b);
            else if (id == b)
                id = uint8_t(a);
        }
    }
}

// ---- Lag bars --------------------------------------------------------------------------

LagBarParts LagBarSegments(int v) {
    LagBarParts p{0, 0, 0};
    if (v <= 0) return p;
    p.own = v < kLagOwnMost ? v : kLagOwnMost;
    if (v > kLagOwnMost) p.error = (v < kLagErrorMost ? v : kLagErrorMost) - kLagOwnMost;
    if (v > kLagErrorMost) p.red = v - kLagErrorMost;
    return p;
}

void DrawLagBar(float x, float top, int v, uint32_t argb) {
    const LagBarParts p = LagBarSegments(v);
    float foot = top;
    const int lengths[3] = {p.own, p.error, p.red};
    const uint32_t colours[3] = {argb, kLagErrorColour, kLagRedColour};
    for (int k = 0; k < 3; ++k) {
        if (lengths[k] <= 0) continue;
        const float head = foot - float(lengths[k]) * kLagUnitHeight;
        DrawColourBar(x, head, x + kLagBarWidth, foot, colours[k]);
        foot = head;
    }
}

void DrawLagBars(int layoutOption) {
    if (!Session.multiplayer) return;
    float x = -1.0f;
    const float top = layoutOption == 1 ? 0.85f : 1.0f;
    const int lead = EncodeLag(int(NetworkTime()) - Flow.steps + FLOW_STEP_LEAD);
    if (lead > 0) DrawLagBar(x, top, lead, kLeadColour);
    x += kLagBarWidth;
    const int count = SessionConnCount();
    for (int k = 0; k + 1 < count; ++k) {
        const int i = Session.displayOrder[k];
        if (i < 1 || i >= count) continue;
        const int lag = Session.connections[i].lag;
        if (lag <= 0) continue;
        DrawLagBar(x, top, lag, i == Session.localIndex ? kLocalColour : kOtherColour);
        x += kLagBarWidth;
    }
}
