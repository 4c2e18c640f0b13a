// The game view's steps of the packet flow. One step plays the flow's next
// closed step into the game packet handler; a single-player game closes its
// own step first, with the messages it queued, as it is its own host.
#include "net/connections.h"
#include "net/flow.h"
#include "net/session.h"
#include "platform/clock.h"
#include "race/services.h"

uint32_t NetworkTime() {
    // The 16-bit net time of the bundles wraps; the frame counts in 32 bits.
    if (!Session.started) return NetTime;
    return (plat::TimeMs() - Session.startMs) / 10;
}

int PlayoutDelaySteps() { return Session.playDelay; }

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
