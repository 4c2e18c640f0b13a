// The host's side of joining, fed by a stranger: bytes arrive in pieces on
// a new connection (a socket pair stands for it, so that the host's
// answers go somewhere) and are cut into frames told apart by length; the
// record may move to the admitted end of the table, where its next frames
// go through the new-user path, and UDP tests come in between. Bytes 0..3
// choose the host's settings and the record's stage: a game password, the
// master server, the new-guest state, the request and UDP stages, a user
// name already known, and UDP tests from the guest's address or another. The
// table's counts, the new-guest state and the receive buffer stay within
// their ranges; nothing is left open.
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "base/options.h"
#include "fuzz_common.h"
#include "fuzz_session.h"
#include "net/connections.h"
#include "net/flow.h"
#include "net/framing.h"
#include "net/hostjoin.h"
#include "net/session.h"
#include "shell/mainloop.h"

namespace {

bool g_udpTests = false;
uint32_t g_udpFrom = 0;

// A frame of the joining record, and the UDP test after it.
void JoiningFrame(int i, int n, const uint8_t* p) {
    OnJoiningGuestPacket(i, n, p);
    if (g_udpTests) OnUdpTest(plat::NetAddress{g_udpFrom, 40001});
}

void Drain(int fd) {
    uint8_t sink[4096];
    while (read(fd, sink, sizeof sink) > 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (InitNetLock(), true);
    (void)ready;
    if (size < 5) return 0;
    fuzz::FreshRace();
    ClearOutgoingBundle();
    for (ConnRecord& r : ConnTable.records) ConnRecord::Clear(&r);
    ConnTable.admitted = 0;
    ConnTable.joining = 0;
    LocalIsServer = 1;
    Session.multiplayer = true;
    Session.stepLead = FLOW_STEP_LEAD;
    std::strcpy(Session.trackName, "velkorring");
    std::strcpy(Options.gamePass, (data[0] & 1) ? "velvet9" : "");
    std::strcpy(Options.gameAdmin, (data[0] & 2) ? "chief" : "");
    Options.connToMaster = (data[0] >> 2) & 1;
    Options.maxConns = 2 + (data[0] >> 3) % 47;
    Options.adminSlots = (data[0] >> 6) & 1;
    NewGuest = uint8_t(data[1] % 5);

    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair) != 0) return 0;
    ConnRecord* r = &ConnTable.records[CONN_TABLE_SIZE - 1];
    r->socket = pair[0];
    r->selectedEvents = CONN_EVENTS_STREAM;
    r->peer = plat::NetAddress{plat::IPV4_LOOPBACK, 40000};
    std::strcpy(r->addressText, "127.0.0.1");
    r->joinStage = uint8_t(data[2] % 3);
    r->requestStage = uint8_t(data[2] / 3 % 4);
    r->udpState = uint8_t((data[3] & 3) % 3);
    r->challenge = data[3] & 4 ? 0x12340001u : 0;
    if (data[3] & 16) std::strcpy(r->userName, "Stranger");  // it joined directly with its name
    // UDP tests between the pieces, from the guest's own address or another.
    g_udpTests = data[3] & 8;
    g_udpFrom = data[3] & 32 ? 0x0A000001u : plat::IPV4_LOOPBACK;
    // Long after the last admission: the queue lets the guest go on.
    ProgramTimeMs = 100000;
    LastAdmissionEndMs = 0;
    ConnTable.joining = 1;
    uint32_t seed = data[4] | 1u;
    data += 5;
    size -= 5;

    size_t at = 0;
    while (at < size) {
        seed = seed * 1103515245u + 12345u;
        // Where the stranger's record is now: still joining, or admitted.
        ConnRecord* now = nullptr;
        bool joining = false;
        if (ConnTable.joining > 0 && ConnTable.records[CONN_TABLE_SIZE - 1].socket == pair[0]) {
            now = &ConnTable.records[CONN_TABLE_SIZE - 1];
            joining = true;
        } else if (ConnTable.admitted > 0 && ConnTable.records[ConnTable.admitted - 1].socket == pair[0]) {
            now = &ConnTable.records[ConnTable.admitted - 1];
        }
        if (!now) break;  // the host closed it
        const int room = CONN_RECEIVE_BYTES - now->receivedCount;
        size_t piece = 1 + (seed >> 16) % 120;
        if (piece > size - at) piece = size - at;
        if (piece > size_t(room)) piece = size_t(room);
        if (piece == 0) break;
        std::memcpy(now->receiveBuffer + now->receivedCount, data + at, piece);
        at += piece;
        const int broken = joining ? ReceiveFramedPackets(now, 0, int(piece), JoiningFrame)
                                   : ReceiveFramedPackets(now, now->connectionNumber, int(piece), OnReceivedFrame);
        if (broken) ConnRecord::CloseSocket(now);
        Drain(pair[1]);
        fuzz::Require(ConnTable.joining >= 0 && ConnTable.joining <= JOIN_RECORD_LIMIT);
        fuzz::Require(ConnTable.admitted >= 0 && ConnTable.admitted + ConnTable.joining <= CONN_TABLE_SIZE);
        fuzz::Require(NewGuest <= JS_P_ERROR);
        if (now->socket != plat::NO_SOCKET)
            fuzz::Require(now->receivedCount >= 0 && now->receivedCount <= CONN_RECEIVE_BYTES);
    }
    // What the host did not close is closed here.
    CloseAllConnections();
    for (ConnRecord& c : ConnTable.records) ConnRecord::Clear(&c);
    close(pair[1]);
    ClearCatchUpBuffer();
    NewGuest = JS_NONE;
    return 0;
}
