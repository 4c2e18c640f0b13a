// The host's reports on the master link and the link's upkeep. Reports
// are plain frames of a 3-letter tag and a zero, or master packets with a
// connection's master id; each goes out only while the host reports.
#include "net/masterlink.h"

#include <cstring>

#include "base/colour.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "net/connections.h"
#include "net/controlpackets.h"
#include "net/flow.h"
#include "net/hostjoin.h"
#include "net/hostregistration.h"
#include "net/master.h"
#include "net/packetcheck.h"
#include "net/session.h"
#include "platform/bytes.h"
#include "race/services.h"
#include "shell/commands.h"
#include "shell/mainloop.h"
#include "world/services.h"
#include "world/world.h"

MasterLinkUpkeep MasterUpkeep;

namespace {

constexpr uint32_t kKeepAliveAfterMs = 80000;   // quiet this long: one keep-alive
constexpr uint32_t kGiveUpAfterMs = 120000;     // quiet this long: the link is closed
constexpr uint32_t kFirstReconnectMs = 60000;
constexpr int kOnlinePacketType = 8;
constexpr uint32_t kHostFlagQualify = 1u << 2;
constexpr uint32_t kHostFlagPassword = 1u << 3;
constexpr uint32_t kCommandTarget = 0xFFFFFFFFu;
constexpr int kHostTextSound = 2;
const char* const kLostText = "Lost connection to master server";

// The reconnection schedule: up to this many attempts, this delay.
struct ReconnectStep {
    int32_t below;
    uint32_t delayMs;
};
constexpr ReconnectStep kReconnectSteps[] = {{10, 60000}, {20, 300000}, {60, 1200000}, {400, 3600000}};

const Colour& ErrorColour() { return InterfacePalette[PAL_ERROR]; }

uint32_t Jittered(uint32_t delayMs) {
    const uint64_t r = NextSharedRandom();
    return uint32_t((r + 32768) * delayMs / 65536);
}

void Tagged(uint8_t* frame, const char* tag) { std::memcpy(frame, tag, 3), frame[3] = 0; }

void SendStatus(bool forced) {
    if (Session.raceState == 0) return;
    uint8_t status[3];
    BuildRaceStatus(status);
    if (!forced && std::memcmp(status, MasterUpkeep.lastStatus, 3) == 0) return;
    uint8_t frame[8];
    Tagged(frame, "HRS");
    std::memcpy(frame + 4, status, 3);
    frame[7] = forced ? 0 : 1;
    std::memcpy(MasterUpkeep.lastStatus, status, 3);
    MasterUpkeep.statusDue = false;
    SendMasterFramed(frame, sizeof frame);
}

void SendDetails() {
    uint8_t details[20];
    BuildHostDetails(details);
    if (std::memcmp(details, MasterUpkeep.lastDetails, sizeof details) != 0) {
        std::memcpy(MasterUpkeep.lastDetails, details, sizeof details);
        if (!SendMasterFramed(details, sizeof details)) return;
    }
    if (MasterUpkeep.statusDue) SendStatus(true);
}

void SendIdFrame(const char* tag, uint32_t id, int length) {
    if (!IsReportingToMaster()) return;
    uint8_t frame[12] = {};
    Tagged(frame, tag);
    plat::StoreLe32(frame + 4, id);
    SendMasterFramed(frame, length);
}

void ShowOnHost(const char* text) {
    Msg(text[0] == ':' ? text : TranslateIfNumbered(text), InterfacePalette[PAL_INFO]);
    PlayUISound(kHostTextSound);
}

void OnMasterMessage(const uint8_t* p) {
    const uint32_t target = plat::LoadLe32(p);
    char text[64];
    std::memcpy(text, p + 4, sizeof text);
    text[sizeof text - 1] = 0;
    const int count = SessionConnCount();
    if (target == kCommandTarget) {
        DoCommand(0, text, CMD_SOURCE_MASTER);
    } else if (target == 0) {
        for (int i = 1; i < count; ++i) SendHostText(i, text);
        ShowOnHost(text);
    } else if (target == Session.connections[0].masterId) {
        ShowOnHost(text);
    } else {
        for (int i = 1; i < count; ++i)
            if (Session.connections[i].masterId == target) SendHostText(i, text);
    }
}

void OnAnnouncedGuest(const uint8_t* p) {
    NetReport("Guest wants to join");
    AnnouncedGuest g;
    std::memcpy(&g, p, sizeof g);
    g.userName[sizeof g.userName - 1] = 0;
    const int result = AddAnnouncedGuest(g);
    uint8_t frame[12] = {};
    Tagged(frame, "JOK");
    plat::StoreLe32(frame + 4, g.ticket);
    plat::StoreLe16(frame + 8, uint16_t(result));
    SendMasterFramed(frame, sizeof frame);
}

}  // namespace

bool IsReportingToMaster() {
    return Session.multiplayer && !Session.replay && LocalIsServer && MasterLinkUp() &&
           !RegistrationThreadRunning() && !MasterUpkeep.closedByUser;
}

void SetMasterLinkClosedByUser(bool closed) { MasterUpkeep.closedByUser = closed; }

void BuildHostDetails(uint8_t* d) {
    std::memset(d, 0, 20);
    Tagged(d, "HIP");
    const int track = FindTrack(Session.trackName);
    d[4] = uint8_t(track > 0 ? track : 0);
    d[5] = uint8_t(Session.configuration ? Session.configuration - 1 : 0);
    d[6] = Session.variant;
    d[7] = uint8_t(HostMaxConnections() - (DedicatedMode ? 1 : 0));
    plat::StoreLe32(d + 8, Session.sessionFlags);
    plat::StoreLe32(d + 12, (CanQualify() ? kHostFlagQualify : 0) | (Options.gamePass[0] ? kHostFlagPassword : 0));
    d[17] = uint8_t(Session.maxCars);
}

void BuildRaceStatus(uint8_t* s) {
    const bool qualifying = Session.raceState == 2;
    s[0] = qualifying ? 0 : Session.raceLaps;
    s[1] = qualifying ? Session.qualifyingMinutes : 0;
    const int w = CurrentWorld ? CurrentWorld->checkpointCount : 0;
    s[2] = uint8_t(w > 0 ? 64 + (w - 1) : 192);
}

void ReportToMaster(int connection, int type) {
    if (!IsReportingToMaster() || connection < 0 || connection >= SessionConnCount()) return;
    uint8_t id[4];
    plat::StoreLe32(id, Session.connections[connection].masterId);
    SendMasterPacket(type, id, sizeof id, connection);
}

// The game view's results for the master server.
void SendMasterPacket(const uint8_t* bytes, int length, int type) { SendMasterPacket(type, bytes, length); }

void ReportHostDetails() {
    if (IsReportingToMaster()) SendDetails();
}

void SendHostDetails() { SendDetails(); }

void ReportRaceStatus(bool forced) {
    if (IsReportingToMaster()) SendStatus(forced);
}

void ReportRaceCleared(uint8_t byte) {
    if (!IsReportingToMaster()) return;
    uint8_t frame[8] = {};
    Tagged(frame, "HCL");
    frame[7] = byte;
    SendMasterFramed(frame, sizeof frame);
}

void ReportJoinedOnline(uint32_t masterId) { SendIdFrame("JOJ", masterId, 8); }
void ReportLeftOnline(uint32_t masterId) { SendIdFrame("JOL", masterId, 12); }

void ReportJoined(uint32_t masterId, const char* userName) {
    if (!IsReportingToMaster()) return;
    uint8_t frame[32] = {};
    Tagged(frame, "JNJ");
    plat::StoreLe32(frame + 4, masterId);
    SafeCopy(reinterpret_cast<char*>(frame + 8), userName ? userName : "", 24);
    SendMasterFramed(frame, sizeof frame);
}

void ResetMasterLinkUpkeep() {
    MasterUpkeep.quietMs = 0;
    MasterUpkeep.keepAliveSent = false;
    std::memset(MasterUpkeep.lastDetails, 0, sizeof MasterUpkeep.lastDetails);
    std::memset(MasterUpkeep.lastStatus, 0, sizeof MasterUpkeep.lastStatus);
    MasterUpkeep.statusDue = true;
}

void ScheduleMasterReconnect(uint32_t delayMs) {
    StartHostRegistration();
    ++MasterUpkeep.attempts;
    MasterUpkeep.reconnectAtMs = ProgramTimeMs + Jittered(delayMs);
    Msg("Auto reconnection to master", InterfacePalette[PAL_INFO]);
}

void ResetMasterReconnect() {
    MasterUpkeep.attempts = 0;
    MasterUpkeep.reconnectAtMs = ProgramTimeMs + Jittered(kFirstReconnectMs);
}

void PollMasterLink() {
    if (RegistrationThreadRunning()) return;  // the thread holds the link
    MasterLinkUpkeep& u = MasterUpkeep;
    if (MasterLinkUp() && !u.closedByUser) {
        if (!PollMaster(OnMasterSessionPacket)) {
            MsgF2("Listen :", kLostText, ErrorColour());
            ResetMasterReconnect();
        } else {
            u.quietMs += FrameTimeMs;
            if (u.quietMs >= kGiveUpAfterMs) {
                CloseMasterLink();
                MsgF2("Time out :", kLostText, ErrorColour());
                ResetMasterReconnect();
            } else if (u.quietMs < kKeepAliveAfterMs || u.keepAliveSent) {
                ReportHostDetails();
                ReportRaceStatus(false);
            } else if (!SendMasterTiny(0)) {
                MsgF2("Send :", kLostText, ErrorColour());
                ResetMasterReconnect();
            } else {
                u.keepAliveSent = true;
            }
        }
    }
    if (MasterLinkUp()) {
        const bool reporting = IsReportingToMaster();
        for (int i = 0; i < SessionConnCount(); ++i) {
            ConnInfo& c = Session.connections[i];
            if (!c.masterId || int32_t(ProgramTimeMs - c.onlineReportDeadline) < 0) continue;
            if (reporting)
                ReportToMaster(i, kOnlinePacketType);
            else
                c.onlineReportDeadline += MASTER_ONLINE_REPORT_MS;
        }
        return;
    }
    if (u.closedByUser || int32_t(ProgramTimeMs - u.reconnectAtMs) < 0) return;
    for (const ReconnectStep& step : kReconnectSteps) {
        if (u.attempts < step.below) {
            ScheduleMasterReconnect(step.delayMs);
            return;
        }
    }
    MsgWarnBeep(kLostText);
    u.reconnectAtMs = ProgramTimeMs + kReconnectSteps[3].delayMs;
}

void OnMasterSessionPacket(int, int n, const uint8_t* p) {
    MasterUpkeep.quietMs = 0;
    MasterUpkeep.keepAliveSent = false;
    const bool tagged = n >= 4 && p[3] == 0;
    if (n == 1) return;  // the keep-alive's answer
    if (n == 4) {
        const uint32_t id = plat::LoadLe32(p);
        NetReport("Guest must be kicked");
        for (int i = 1; id && i < SessionConnCount(); ++i)
            if (Session.connections[i].masterId == id) Session.connections[i].leaveReason = LEAVE_KICKED;
        return;
    }
    if (n == 8 && tagged && std::memcmp(p, "MGS", 3) == 0) {
        if (SessionConnCount() > 1) {
            const uint8_t packet[4] = {MP_HOST_OPTIONS, 0, p[4], p[5]};
            QueueGamePacket(packet, sizeof packet);
        }
        return;
    }
    if (n == 32) {
        OnAnnouncedGuest(p);
        return;
    }
    if (n == 60 && tagged && std::memcmp(p, "MHC", 3) == 0) {
        uint8_t packet[60] = {MP_CAR_HANDICAPS};
        std::memcpy(packet + 4, p + 4, 56);
        QueueGamePacket(packet, sizeof packet);
        return;
    }
    if (n == 68) {
        OnMasterMessage(p);
        return;
    }
    NetReport(Tx(TX_3a_unexmstr));
}
