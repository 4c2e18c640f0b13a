// Multiplayer replay playback through the packet flow.
#include "net/mprflow.h"

#include <cstring>

#include "net/connections.h"
#include "net/flow.h"
#include "net/session.h"
#include "net/syncreport.h"
#include "race/gameview.h"
#include "race/mpreplay.h"
#include "race/replayfile.h"
#include "race/services.h"

namespace {

// What the session was before the playback began, given back when it ends
// and taken again at every restart, so that every playback starts alike.
struct SavedSession {
    bool held;
    SessionState session;
    uint16_t netTime;
    uint8_t localIsServer;
};
SavedSession Saved;
// The replay's step whose lists the flow step holds, and its time.
const ReplayStep* PendingStep = nullptr;
uint32_t PendingTime = 0;

}  // namespace

void MprFlowBegin(uint32_t startTime) {
    if (!Saved.held) {
        Saved.session = Session;
        Saved.netTime = NetTime;
        Saved.localIsServer = LocalIsServer;
        Saved.held = true;
    }
    // The session's settings as they were; its connections are the
    // replay's, one fictitious record per recorded connection id.
    Session = Saved.session;
    std::memset(static_cast<void*>(Session.connections), 0, sizeof Session.connections);
    Session.multiplayer = false;
    Session.mprRecording = false;
    Session.sessionEndRequest = 0;
    ResetFlowShadow();
    PacketFlow::Reset();
    ClearOutgoingBundle();
    Session.mprPlayback = true;
    Session.replay = true;
    Session.connectionCount = SESSION_CONNECTIONS;
    Session.localIndex = 0;
    for (int i = 0; i < SESSION_CONNECTIONS; ++i) Session.connections[i].ucid = uint8_t(i);
    Session.processedSteps = int32_t(startTime);
    // The flow's closed steps count from the same step.
    Flow.steps = int32_t(startTime);
    NetTime = uint16_t(startTime);
    LocalIsServer = 1;
}

void MprFlowEnd() {
    if (!Saved.held) return;
    Session = Saved.session;
    NetTime = Saved.netTime;
    LocalIsServer = Saved.localIsServer;
    Saved.held = false;
    PendingStep = nullptr;
    PacketFlow::Reset();
    ClearOutgoingBundle();
}

void MprFlowSetRecording(bool on) { Session.mprRecording = on; }

void MprCloseFlowStep() {
    // Nothing of the own is sent while a replay plays.
    ClearOutgoingBundle();
    // A paused view holds the replay where it is: the flow step passes
    // empty.
    uint32_t time = 0;
    const ReplayStep* step = GamePaused ? nullptr : MprPlaybackPackets(&time);
    if (step) {
        for (int k = 0; k < step->count; ++k) {
            const ReplayPacket& p = step->packets[k];
            if (p.kind == MPR_MESSAGE_LIST) {
                // As a relayed entry of the recorded connection (0: the
                // host's own list, played with the host's rights).
                if (p.length <= 255)
                    PacketFlow::PushRelayed(p.bytes, p.length, p.arg);
                else
                    ProcessMessageList(&Session.connections[p.arg], p.arg, p.length, p.bytes);
            } else if (p.kind == MPR_CONTROL) {
                OnControlPacket(p.bytes, p.arg, p.length);
            }
        }
    }
    PacketFlow::PushOwn(nullptr, 0);
    PendingStep = step;
    PendingTime = time;
}

void MprFlowStepPlayed() {
    const ReplayStep* step = PendingStep;
    PendingStep = nullptr;
    MprApplyCarStates(step, PendingTime);
}
