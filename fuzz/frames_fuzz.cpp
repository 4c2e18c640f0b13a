// The frame cutter and everything behind it: bytes from a peer arrive in
// pieces on an admitted connection of a host or a guest, are cut into
// frames, go through the frame kinds, the packet checks, the relay and the
// flow, and the flow is played.
#include <cstring>

#include "fuzz_common.h"
#include "net/connections.h"
#include "net/flow.h"
#include "net/framing.h"

namespace {

void SetUpSession(bool host) {
    ResetLocalSession();
    PacketFlow::Reset(64);
    ClearOutgoingBundle();
    LocalIsServer = host ? 1 : 0;
    NewGuest = JS_NONE;
    Session.multiplayer = true;
    Session.stepLead = FLOW_STEP_LEAD;
    Session.connectionCount = 4;
    const uint8_t ucids[4] = {0, 5, 6, 7};
    for (int i = 0; i < 4; ++i) {
        Session.connections[i].ucid = ucids[i];
        std::snprintf(Session.connections[i].playerName, SESSION_NAME_BYTES, "Driver %d", i);
    }
    // Admitted records without sockets: frames queue into their buffers.
    for (int i = 0; i < 3; ++i) {
        ConnRecord* r = &ConnTable.records[i];
        ConnRecord::Clear(r);
        TcpSendBuffer::Init(&r->sendBuffer);
        r->sending = 1;
        r->connectionNumber = static_cast<uint8_t>(host ? i + 1 : 0);
        std::strcpy(r->userName, i == 2 ? "x" : "Fuzzer");
    }
    ConnTable.admitted = 3;
    ConnTable.joining = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (InitNetLock(), true);
    (void)ready;
    if (size < 2) return 0;
    const bool host = data[0] & 1;
    uint32_t seed = data[1] | 1u;
    data += 2;
    size -= 2;
    SetUpSession(host);
    ConnRecord* r = &ConnTable.records[0];
    const int connection = r->connectionNumber;
    size_t at = 0;
    while (at < size) {
        seed = seed * 1103515245u + 12345u;
        const int room = CONN_RECEIVE_BYTES - r->receivedCount;
        size_t piece = 1 + (seed >> 16) % 300;
        if (piece > size - at) piece = size - at;
        if (piece > size_t(room)) piece = size_t(room);
        std::memcpy(r->receiveBuffer + r->receivedCount, data + at, piece);
        at += piece;
        if (ReceiveFramedPackets(r, connection, int(piece), OnReceivedFrame)) break;
        if (!r->sending) break;  // closed by a fatal queue
        if ((seed >> 8) & 1) {
            QueueGamePacket(data, int(piece < 246 ? piece : 246));
            FlushOutgoingBundle();
        }
        for (int i = 0; i < 100000 && HasUnprocessedSteps(); ++i) PlayFlowStep();
        fuzz::Require(r->receivedCount >= 0 && r->receivedCount <= CONN_RECEIVE_BYTES);
    }
    for (int i = 0; i < ConnTable.admitted; ++i)
        fuzz::Require(ConnTable.records[i].sendBuffer.used <= ConnTable.records[i].sendBuffer.capacity);
    CloseAllConnections();
    PacketFlow::Free();
    return 0;
}
