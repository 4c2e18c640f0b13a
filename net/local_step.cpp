// One step of the local packet flow for a single-player game: the game
// view's frame plays the flow one 10 ms step at a time.
#include "net/connections.h"
#include "net/flow.h"
#include "race/net_standin.h"
#include "race/services.h"

void PlayLocalNetworkStep() {
    if (!Flow.data) PacketFlow::Reset();
    LocalIsServer = 1;
    ++NetTime;
    FlushOutgoingBundle();
    if (HasUnprocessedSteps())
        PlayFlowStep();
    else
        ++Session.processedSteps;
    // The race reads the played steps through its session record.
    RaceNetStandIn.processedSteps = static_cast<uint32_t>(Session.processedSteps);
}
