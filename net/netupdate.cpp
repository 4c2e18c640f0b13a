// The session's work of every frame and every step: reading every socket,
// accepting and admitting guests, the host's sync checks, sending the
// bundle and flushing the connections, the connections' timers and lost
// connections, the guest's clock alignment from its host's bundles and its
// watch over the host, the flow played a step at a time, the removal of
// connections at a step boundary and the fastest-lap notice.
#include "net/netupdate.h"

#include <cstdio>
#include <cstring>

#include "base/cmdline.h"
#include "base/colour.h"
#include "base/debuglog.h"
#include "base/services.h"
#include "base/text.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "net/carstate.h"
#include "net/connections.h"
#include "net/controlpackets.h"
#include "net/flow.h"
#include "net/framing.h"
#include "net/hostjoin.h"
#include "net/newconn.h"
#include "base/options.h"
#include "net/masterlink.h"
#include "net/outside_standin.h"
#include "net/packetcheck.h"
#include "net/services.h"
#include "net/session.h"
#include "net/skindownload.h"
#include "platform/bytes.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"
#include "shell/profile.h"
#include "shell/services.h"

GuestClockState GuestClock;
uint8_t ReconnectCount = 0;
bool ReconnectRequested = false;

namespace {

// The host checks sync every 12 s, and gives up on a report after 30 s.
constexpr uint32_t kSyncInterval = 1200;
constexpr uint32_t kSyncReportTimeout = 3000;
// A sync check goes out only with a small bundle.
constexpr int kSyncCheckBundleLimit = 64;
// No sync check for this many steps after a connection left.
constexpr uint32_t kNoCheckAfterRemoval = 800;
// A guest closes a host whose flow lags its net time this far (hundredths).
constexpr int kMostHostLag = 4000;
// The clock alignment's windows of bundles and its samples.
constexpr int kWindowBundles = 20, kWindowRestart = 24;
constexpr int kMostSampleLag = 3000;
constexpr int kCorrectionsBeforeTrim = 4;
constexpr int kTrimMost = 50;
constexpr int kAverageMostStep = 2;
constexpr int16_t kNoMinimum = 32767;
constexpr int kMostReconnects = 2;

const Colour& Info() { return InterfacePalette[PAL_INFO]; }

uint16_t NextSyncValue() {
    NextSharedRandom();
    return NextSharedRandom();
}

int ClampTrim(int t) { return t < -kTrimMost ? -kTrimMost : (t > kTrimMost ? kTrimMost : t); }

// The trim vote of a window: four votes of one sign in a row move the trim
// by one.
void TrimVote(int vote) {
    GuestClockState& g = GuestClock;
    const int sum = vote + g.history[0] + g.history[1] + g.history[2];
    int joins = vote;
    if (sum == -4 || sum == 4) {
        const int before = ClockTrim;
        ClockTrim = ClampTrim(ClockTrim + (sum < 0 ? 1 : -1));
        joins = 0;
        if (NetDebugMessages && ClockTrim != before) {
            char line[48];
            std::snprintf(line, sizeof line, "MP time speed adjust %.1f", double(ClockTrim) * 0.2);
            NetDebugMsg(line, Info());
        }
    }
    g.history[2] = g.history[1];
    g.history[1] = g.history[0];
    g.history[0] = int8_t(joins);
}

// The mean of five samples less the largest.
int SampleMean(const int32_t* s) {
    int largest = 0;
    for (int i = 1; i < 5; ++i)
        if (s[i] > s[largest]) largest = i;
    int32_t sum = 0;
    for (int i = 0; i < 5; ++i)
        if (i != largest) sum += s[i];
    return sum / 4;
}

// A correction of a (ms) in the direction sign (+1: the guest is behind).
void Correct(int a, int sign) {
    GuestClockState& g = GuestClock;
    const uint32_t now = ProgramTimeMs;
    const uint32_t since = now - g.lastCorrectionMs;
    const int before = ClockTrim;
    if (g.corrections >= kCorrectionsBeforeTrim && since != 0) {
        const double step = double(a) * 2500.0 / double(since);
        ClockTrim = ClampTrim(ClockTrim + sign * int(step >= 0 ? step + 0.5 : step - 0.5));
    } else if (since != 0) {
        ++g.corrections;
    }
    g.lastCorrectionMs = now;
    if (NetDebugMessages && ClockTrim != before) {
        char line[48];
        std::snprintf(line, sizeof line, "MP time speed adjust %.1f", double(ClockTrim) * 0.2);
        NetDebugMsg(line, Info());
    }
    TrimVote(ClockTrim == before ? -sign : 0);
    char line[48];
    if (sign > 0) {
        const uint32_t moved = Session.startMs < uint32_t(a) ? Session.startMs : uint32_t(a);
        Session.startMs -= moved;
        std::snprintf(line, sizeof line, "TCP ER : InitTime -= %d", a);
    } else {
        Session.startMs += uint32_t(a);
        std::snprintf(line, sizeof line, "TCP ES : InitTime += %d", a);
    }
    NetDebugMsg(line, Info());
}

void AddSample(int32_t* list, int* count, int d, int sign) {
    const int lag = d < -kMostSampleLag ? -kMostSampleLag : d;
    list[(*count)++] = -10 * lag;
    if (*count < 5) return;
    GuestClock.window = kWindowBundles;
    Correct(SampleMean(list), sign);
}

void RestartWindow() {
    GuestClockState& g = GuestClock;
    g.window = 0;
    g.minDifference = g.minEcho = kNoMinimum;
    g.samplesBehind = g.samplesAhead = 0;
}

void FastestLapNotice() {
    if (!Session.fastestLapPlayer || int32_t(uint32_t(Session.processedSteps) - Session.fastestLapStep) < 0) return;
    const uint8_t id = Session.fastestLapPlayer;
    Session.fastestLapPlayer = 0;
    const PlayerSlot* s = CurrentRace ? CurrentRace->PlayerById(id, nullptr) : nullptr;
    if (!s || !s->car || s->race.bestLap == 0) return;
    char time[24];
    FormatLapTime(time, "", 0, int(s->race.bestLap), 0);
    char line[128];
    std::snprintf(line, sizeof line, "Fastest lap : %s by %s^8 (%s)", time, NameToDisplay(s->desc.name),
                  s->carInfo.carName);
    MsgBeep(line);
}

}  // namespace

// ---- Sync checks and sending ----------------------------------------------------------

void ScheduleSyncCheck() {
    if (!LocalIsServer || OutgoingBundle[0] - BUNDLE_HEAD >= kSyncCheckBundleLimit) return;
    const uint32_t steps = uint32_t(Session.processedSteps);
    if (int32_t(steps - Session.nextSyncCheck) < 0) return;
    for (int i = 1; i < SessionConnCount(); ++i) {
        ConnInfo& c = Session.connections[i];
        if (c.leaveReason || !c.syncReportPending) continue;
        if (steps - Session.lastSyncCheck > kSyncReportTimeout) c.leaveReason = LEAVE_TIMED_OUT;
        SetStepMark200();
    }
    if (int32_t(steps - Session.noCheckBefore) < 0 || Session.syncChecksHeld) return;
    if (int32_t(steps - Session.nextSyncCheck) < 0) return;
    const uint32_t x = NextSyncValue();
    uint8_t packet[8] = {MP_SYNC_CHECK, 0, 0, 0};
    plat::StoreLe32(packet + 4, x * 65537u);
    QueueGamePacket(packet, 8);
    Session.lastSyncCheck = steps;
    Session.ownReportBuilt = 0;
    for (int i = 0; i < SessionConnCount(); ++i) {
        std::memset(Session.connections[i].syncReport, 0, SYNC_REPORT_BYTES);
        Session.connections[i].syncReportPending = i > 0 ? 1 : 0;
    }
    Session.nextSyncCheck = steps + kSyncInterval;
}

void FlushAndCheckConnections() {
    if (LocalIsServer && Session.multiplayer) ScheduleSyncCheck();
    FlushOutgoingBundle();
    if (Session.multiplayer && !Session.replay && !Session.mprPlayback) {
        if (LocalIsServer) CheckLostConnections();
        StartNextSkinDownload();
    }
}

void CheckConnTimers() {
    for (int i = 1; i < SessionConnCount(); ++i) {
        ConnInfo& c = Session.connections[i];
        if (c.joinRequestPending && c.pendingJoinDeadline && int32_t(ProgramTimeMs - c.pendingJoinDeadline) >= 0)
            JoinRequestTimedOut(&c);
    }
}

// ---- The frame ------------------------------------------------------------------------

void NetFrameUpdate() {
    const int32_t stepsBefore = Flow.steps;
    AcceptGuests(nullptr, OnReceivedFrame);
    const bool messages = OutgoingBundle[0] > BUNDLE_HEAD;
    if (LocalIsServer) {
        if (Session.vote.action && Session.voteTimeoutMs > 0) {
            Session.voteTimeoutMs -= int32_t(FrameTimeMs);
            if (Session.voteTimeoutMs <= 0) CancelVote();
        }
        const bool behind = int32_t(uint32_t(Flow.steps) - NetworkTime()) <= 0;
        if (Session.relayDone || behind || messages || !Session.multiplayer) {
            CheckConnTimers();
            FlushAndCheckConnections();
        }
        Session.relayDone = false;
        FlushAllConnections();
        PollHostUDP();
        if (Options.connToMaster != 0 && Session.multiplayer && !Session.replay) PollMasterLink();
        return;
    }
    if (messages || Flow.steps != stepsBefore) FlushAndCheckConnections();
    if (GuestLostConnection() == 1) {
        DexlinkClearButtons(false);
        for (int i = SessionConnCount() - 1; i >= 1; --i) RemoveConn(i);
        Session.localIndex = 0;
        Session.sessionEndRequest = 1;
    }
    FlushAllConnections();
    PollHostUDP();
}

int GuestLostConnection() {
    if (LocalIsServer || !Session.multiplayer || Session.sessionEndRequest || ConnTable.admitted != 1) return 0;
    ConnRecord* host = &ConnTable.records[0];
    if (host->socket != plat::NO_SOCKET &&
        int64_t(NetworkTime()) - int64_t(Flow.steps) + FLOW_STEP_LEAD > kMostHostLag) {
        NetReport("The host's messages stopped - connection closed");
        ConnRecord::CloseSocket(host);
    }
    if (host->socket != plat::NO_SOCKET) return 0;
    switch (Session.disconnectCause) {
        case 1: return 1;
        case 2:
            MsgBeep("Initial synchronisation failed");
            if (ReconnectCount < kMostReconnects) {
                ++ReconnectCount;
                ReconnectRequested = true;
            }
            return 1;
        case 3: MsgWarnBeep("Lost synchronisation with host"); return 1;
        default: MsgWarnBeep("Lost connection to host"); return 1;
    }
}

void GuestBundleTiming(uint16_t) {
    GuestClockState& g = GuestClock;
    const ConnInfo& c0 = Session.connections[0];
    const int d1 = int16_t(c0.measuredDifference), d2 = int16_t(c0.echoReceived);
    if (g.window >= kWindowBundles) {
        if (++g.window >= kWindowRestart) RestartWindow();
        return;
    }
    if (d1 < 0) {
        AddSample(g.behind, &g.samplesBehind, d1, +1);
        return;
    }
    if (d2 < 0) {
        AddSample(g.ahead, &g.samplesAhead, d2, -1);
        return;
    }
    if (d1 < g.minDifference) g.minDifference = int16_t(d1);
    if (d2 < g.minEcho) g.minEcho = int16_t(d2);
    if (++g.window < kWindowBundles) return;
    const int e = (g.minDifference - g.minEcho) * 5;
    char line[48];
    if (e >= 4) {
        const int move = e / 4 < kAverageMostStep ? e / 4 : kAverageMostStep;
        Session.startMs += uint32_t(move);
        std::snprintf(line, sizeof line, "TCP AV : InitTime += %d", move);
        NetDebugMsg(line, Info());
        TrimVote(+1);
    } else if (e < -3) {
        const int move = e / 4 > -kAverageMostStep ? e / 4 : -kAverageMostStep;
        const uint32_t back = Session.startMs < uint32_t(-move) ? Session.startMs : uint32_t(-move);
        Session.startMs -= back;
        std::snprintf(line, sizeof line, "TCP AV : InitTime -= %d", -move);
        NetDebugMsg(line, Info());
        TrimVote(-1);
    } else {
        TrimVote(0);
    }
}

void ResetGuestClock() {
    GuestClock = GuestClockState{};
    RestartWindow();
}

// ---- The step -------------------------------------------------------------------------

void NetStep() {
    if (HasUnprocessedSteps())
        PlayFlowStep();
    else
        ++Session.processedSteps;
    for (int i = SessionConnCount() - 1; i >= 1; --i) {
        if (i >= SessionConnCount()) continue;
        if (i != Session.localIndex && Session.connections[i].removeAtNextStep) RemoveConn(i);
    }
    FastestLapNotice();
}

const char* LeaveNotice(ConnInfo* ci, int reason) {
    ci->removeAtNextStep = uint8_t(reason == 0 ? LEAVE_LEFT : reason);
    const char* name = NameToDisplay(ci->playerName[0] ? ci->playerName : DisplayName(ci));
    const char* pattern = nullptr;
    switch (reason) {
        case 0:
        case LEAVE_LEFT: pattern = "%s^8 disconnected"; break;
        case LEAVE_TIMED_OUT: pattern = "%s^8 timed out"; break;
        case LEAVE_LOST: pattern = "Lost connection to %s^8"; break;
        case LEAVE_KICKED: pattern = "%s^8 was kicked"; break;
        case LEAVE_BANNED: pattern = "%s^8 was banned"; break;
        case LEAVE_OUT_OF_SYNC: return "OOS";
        case LEAVE_NEVER_IN_SYNC: return "JOOS";
        case LEAVE_BAD_PACKET: return "HACK";
        default: return nullptr;
    }
    char line[160];
    std::snprintf(line, sizeof line, pattern, name);
    char user[48];
    std::snprintf(user, sizeof user, " (%s)", DisplayName(ci));
    std::strncat(line, user, sizeof line - std::strlen(line) - 1);
    Msg(line, Info());
    return nullptr;
}

void RemoveConn(int i) {
    SetStepMark200();
    const int count = SessionConnCount();
    if (i < 1 || i >= count || i >= Session.connectionCount) return;
    ConnInfo& leaving = Session.connections[i];
    const uint8_t ucid = leaving.ucid;
    const uint32_t leavingId = leaving.masterId;
    LogF("connection %d (%s) removed at step %d", ucid, DisplayName(&leaving), Session.processedSteps);
    const uint8_t reason = leaving.removeAtNextStep ? leaving.removeAtNextStep : leaving.leaveReason;
    if (LocalIsServer) {
        Session.noCheckBefore = uint32_t(Session.processedSteps) + kNoCheckAfterRemoval;
        if (Session.vote.action && Session.vote.target == ucid) CancelVote();
        RememberUCID(ucid);
    }
    if (RaceSession* race = CurrentRace) {
        for (int k = race->playerCount - 1; k >= 0; --k) {
            if (race->players[k].desc.connectionId != i) continue;
            DeletePlayerCar(&race->players[k]);
            race->RemovePlayer(k);
        }
    }
    DexlinkConnectionLeft(ucid, reason, count - 1);
    const int last = count - 1;
    if (i != last) {
        Session.connections[i] = Session.connections[last];
        Session.connections[i].joinRequestPending = 0;
        if (Session.localIndex == last) Session.localIndex = i;
        SwapConnectionNumbers(last, i);
    }
    if (LocalIsServer) {
        if (NewGuest == JS_HOST_INFO_SENT) {
            Log("Forced to disconnect new guest");
            CancelGuestJoin();
        } else if (NewGuest == JS_PROTECTED || NewGuest == JS_P_ERROR) {
            Log(NewGuest == JS_PROTECTED ? "RemoveConn while JS_PROTECTED" : "RemoveConn while JS_P_ERROR");
        }
    }
    Session.connectionCount = last;
    Session.playerListDirty = true;
    Session.connections[last] = ConnInfo{};
    SortConnectionsByName();
    ReportLeftOnline(leavingId);
    WriteStatusFile();
    // The leaving connection's record has its number now; a guest being
    // admitted keeps the number after the last connection.
    const int at = FindConnRecordByNumber(last);
    if (at >= 0 && !(LocalIsServer && NewGuest >= JS_PROTECTED && at == ConnTable.admitted - 1 &&
                     ConnTable.records[at].sending == 0))
        RemoveConnRecordAt(at);
    if (LocalIsServer && (NewGuest == JS_PROTECTED || NewGuest == JS_P_ERROR) && ConnTable.admitted > 0)
        ConnTable.records[ConnTable.admitted - 1].connectionNumber = uint8_t(Session.connectionCount);
}

void DisconnectAllGuests() {
    for (int i = SessionConnCount() - 1; i >= 1; --i) RemoveConn(i);
    CloseAllConnections();
}

int FindConnRecordByIndex(int connection, const char* tag) {
    const int at = FindConnRecordByNumber(connection);
    if (at < 0 && tag) {
        char line[96];
        std::snprintf(line, sizeof line, "%s : Could not find client for connection %d", tag, connection);
        NetReport(line);
    }
    return at;
}

int FindConnRecordByUCID(uint8_t ucid) {
    for (int i = 0; i < ConnTable.admitted; ++i) {
        const int c = ConnTable.records[i].connectionNumber;
        if (c < SessionConnCount() && Session.connections[c].ucid == ucid) return i;
    }
    return -1;
}

// ---- The local driver's flags -----------------------------------------------------------

namespace {

constexpr uint16_t kViewFlagsMask = 0x22D8;
constexpr uint16_t kControlFlagsMask = 0x3ED8;
constexpr uint16_t kAnnounceFlag = 1;  // the others are told of the change

// What was last sent for the local driver, so that a change in flight is
// not sent again every frame until it is played.
struct SentFlags {
    uint8_t playerId;
    uint16_t view, control;
    bool viewSent, controlSent;
};
SentFlags g_sent = {};

PlayerSlot* LocalDriver() {
    RaceSession* race = CurrentRace;
    if (!race || Session.replay || Session.mprPlayback || GameMode == GAME_REPLAY || QuitFlag) return nullptr;
    if (CurrentGameView && CurrentGameView->replayPlayback) return nullptr;
    PlayerSlot* s = race->PlayerByConnection(uint8_t(Session.localIndex), nullptr);
    if (!s || s->desc.kind != PLAYER_LOCAL) return nullptr;
    if (g_sent.playerId != s->desc.playerId) g_sent = SentFlags{s->desc.playerId, 0, 0, false, false};
    return s;
}

}  // namespace

void ApplyViewFlags(PlayerSlot* player, uint16_t flags) {
    player->desc.flags = uint16_t((player->desc.flags & ~kViewFlagsMask) | (flags & kViewFlagsMask));
}

void ReportPlayerViewFlags() {
    PlayerSlot* s = LocalDriver();
    if (!s) return;
    const uint16_t flags = uint16_t(PlayerViewFlags(-1) & kViewFlagsMask);
    if ((s->desc.flags & kViewFlagsMask) == flags) {
        g_sent.viewSent = false;
        return;
    }
    if (g_sent.viewSent && g_sent.view == flags) return;
    const uint8_t packet[4] = {MP_PLAYER_FLAGS, s->desc.playerId, uint8_t(flags), uint8_t(flags >> 8)};
    QueueAndRecordPacket(packet, 4, 0);
    g_sent.view = flags;
    g_sent.viewSent = true;
}

void SendControlFlagsIfChanged() {
    PlayerSlot* s = LocalDriver();
    if (!s) return;
    const uint16_t flags = uint16_t(PlayerViewFlags(-1) & kControlFlagsMask);
    if ((s->desc.flags & kControlFlagsMask) == flags) {
        g_sent.controlSent = false;
        return;
    }
    if (g_sent.controlSent && g_sent.control == flags) return;
    const uint16_t word = uint16_t(flags | kAnnounceFlag);
    const uint8_t packet[4] = {MP_PLAYER_FLAGS2, s->desc.playerId, uint8_t(word), uint8_t(word >> 8)};
    QueueGamePacket(packet, 4);
    g_sent.control = flags;
    g_sent.controlSent = true;
}
