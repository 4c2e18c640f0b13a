// The session's work of every frame and every step: reading every admitted
// connection and the session's UDP socket, the host's sync checks, sending
// the bundle and flushing the connections, and playing the flow.
//
// Still to come with the joining modules: the listen socket's accept loop
// and the join stages, the connections' timers and lost connections, the
// guest's clock trim from its host's bundles, the removal of connections at
// a step boundary and the fastest-lap notice.
#include <cstring>

#include "base/colour.h"
#include "base/services.h"
#include "net/carstate.h"
#include "net/connections.h"
#include "net/controlpackets.h"
#include "net/flow.h"
#include "net/framing.h"
#include "net/packetcheck.h"
#include "net/session.h"
#include "platform/bytes.h"
#include "race/services.h"
#include "shell/mainloop.h"

namespace {

// The host checks sync every 12 s, and gives up on a report after 30 s.
constexpr uint32_t kSyncInterval = 1200;
constexpr uint32_t kSyncReportTimeout = 3000;
// A sync check goes out only with a small bundle.
constexpr int kSyncCheckBundleLimit = 64;

void ReadConnections() {
    for (int i = 0; i < ConnTable.admitted; ++i) {
        ConnRecord* r = &ConnTable.records[i];
        if (r->socket == plat::NO_SOCKET || !r->sending) continue;
        ConnRecord::Receive(r, OnReceivedFrame);
    }
}

uint16_t NextSyncValue() {
    NextSharedRandom();
    return NextSharedRandom();
}

}  // namespace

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
}

void NetFrameUpdate() {
    const int32_t stepsBefore = Flow.steps;
    ReadConnections();
    const bool messages = OutgoingBundle[0] > BUNDLE_HEAD;
    if (LocalIsServer) {
        if (Session.vote.action && Session.voteTimeoutMs > 0) {
            Session.voteTimeoutMs -= int32_t(FrameTimeMs);
            if (Session.voteTimeoutMs <= 0) CancelVote();
        }
        const bool behind = int32_t(uint32_t(Flow.steps) - NetworkTime()) <= 0;
        if (Session.relayDone || behind || messages || !Session.multiplayer) FlushAndCheckConnections();
        Session.relayDone = false;
        FlushAllConnections();
        PollPositionDatagrams();
        return;
    }
    if (messages || Flow.steps != stepsBefore) FlushAndCheckConnections();
    FlushAllConnections();
    PollPositionDatagrams();
}

void NetStep() {
    if (HasUnprocessedSteps())
        PlayFlowStep();
    else
        ++Session.processedSteps;
}
