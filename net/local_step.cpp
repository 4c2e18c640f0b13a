// The game view's steps of the packet flow. One step plays the flow's next
// closed step into the game packet handler; a single-player game closes its
// own step first, with the messages it queued, as it is its own host.
#include "net/connections.h"
#include "net/flow.h"
#include "net/gamesession_standin.h"
#include "net/session_standin.h"
#include "platform/clock.h"
#include "race/gameview.h"
#include "race/net_standin.h"
#include "race/services.h"
#include "shell/mainloop.h"

uint32_t NetworkTime() {
    // The 16-bit net time of the bundles wraps; the frame counts in 32 bits.
    if (!Session.started) return NetTime;
    return (plat::TimeMs() - Session.startMs) / 10;
}

int PlayoutDelaySteps() { return GameSession.playDelay; }

void NetStep() {
    if (HasUnprocessedSteps())
        PlayFlowStep();
    else
        ++Session.processedSteps;
    // The race reads the played steps through its session record.
    RaceNetStandIn.processedSteps = static_cast<uint32_t>(Session.processedSteps);
}

void PlayLocalNetworkStep() {
    if (!Flow.data) PacketFlow::Reset();
    LocalIsServer = 1;
    // The local network time moves on by one step with the flow it closes:
    // taken from the played steps, a time left over from an earlier session
    // cannot fill the flow with empty steps ahead of the own messages.
    NetTime = static_cast<uint16_t>(Session.processedSteps + 1);
    FlushOutgoingBundle();
    NetStep();
}

void ResetLocalSession() {
    ResetRaceNetStandIn();
    ResetSessionStandIn();
    PacketFlow::Reset();
    ClearOutgoingBundle();
    NetTime = 0;
    ProgramTimeMs = StepClockBaseMs = 0;
    SimSpeedFactor = 1.0f;
}
