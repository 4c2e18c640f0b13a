// The bundle reader: a guest's message list as the host checks it, and as
// every side plays it from the flow. A list the host's check accepts plays
// without a refusal; a refused list marks its sender and plays no further.
#include <cstring>
#include <vector>

#include "fuzz_common.h"
#include "net/connections.h"
#include "net/flow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 253) return 0;
    std::vector<uint8_t> list(data, data + size);
    ResetLocalSession();
    // The handler's own field checks are fuzzed in gamepackets_fuzz; here
    // every message that passes the check plays.
    SessionHooks.onGamePacket = [](ConnInfo*, int, const uint8_t*, int) { return 0; };
    PacketFlow::Reset(32);
    LocalIsServer = 1;
    Session.multiplayer = true;
    Session.connectionCount = 2;
    Session.connections[1].ucid = 9;
    ConnInfo* guest = &Session.connections[1];
    const int refused = CheckReceivedBundle(guest, 1, int(size), list.data());
    fuzz::Require(refused == (guest->leaveReason == LEAVE_BAD_PACKET ? 1 : 0));
    guest->leaveReason = 0;
    const int hostRefused = CheckReceivedBundle(&Session.connections[0], 0, int(size), list.data());
    fuzz::Require(refused || !hostRefused);

    // Through the flow, as a relayed entry and then as the host's own list.
    if (size >= 1) {
        PacketFlow::PushRelayed(list.data(), int(size), 9);
        PacketFlow::PushOwn(list.data(), int(size));
        while (HasUnprocessedSteps()) PlayFlowStep();
        fuzz::Require(guest->messagesRefused == refused);
        fuzz::Require((Session.sessionEndRequest == 4) == (hostRefused == 1));
        fuzz::Require(Flow.read == Flow.write);
    }
    PacketFlow::Free();
    return 0;
}
