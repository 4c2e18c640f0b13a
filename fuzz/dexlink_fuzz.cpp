// The Dexlink packet reader and everything behind it: bytes of a program's
// TCP stream arrive in pieces and are cut into packets, or datagrams arrive
// one by one; every packet goes through the first checks, the init packet
// and the request handlers (with the external buttons and the reports they
// answer with). The server runs without a race; its answers queue in the
// slot's send buffer.
#include <cstring>

#include "fuzz_common.h"
#include "remote/dexlink.h"
#include "shell/mainloop.h"

namespace {

// The server's sockets, opened once on a port the system chooses.
bool OpenServer() {
    if (Dexlink::State.open) return true;
    return Dexlink::Init("0") == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || !OpenServer()) return 0;
    const bool stream = data[0] & 1;
    uint32_t seed = data[1] | 1u;
    data += 2;
    size -= 2;
    for (int i = 0; i < Dexlink::SLOTS; ++i) Dexlink::CloseConnection(i);
    Dexlink::Conn& c = Dexlink::State.slots[0];
    // A connection that has been accepted and waits for its DLI (its socket
    // is none: answers only queue), or the source of the datagrams.
    const plat::NetAddress source{plat::IPV4_LOOPBACK, 9};
    if (stream) {
        c.state = Dexlink::DLC_TCP_WAITING;
        c.peer = source;
        c.lastReceive = RealTimeMs;
    }
    size_t at = 0;
    while (at < size && Dexlink::State.open) {
        seed = seed * 1103515245u + 12345u;
        size_t piece = 1 + (seed >> 16) % 300;
        if (piece > size - at) piece = size - at;
        if (stream) {
            if (c.state != Dexlink::DLC_TCP_WAITING && c.state != Dexlink::DLC_TCP_READY) break;
            const size_t room = size_t(Dexlink::RECEIVE_BYTES - c.received);
            if (piece > room) piece = room;
            Dexlink::TakeStreamBytes(0, data + at, int(piece));
            fuzz::Require(c.received >= 0 && c.received <= Dexlink::RECEIVE_BYTES);
        } else {
            if (piece > Dexlink::DATAGRAM_BYTES) piece = Dexlink::DATAGRAM_BYTES;
            int slot = -1;
            for (int i = 0; i < Dexlink::SLOTS && slot < 0; ++i)
                if (Dexlink::State.slots[i].state == Dexlink::DLC_UDP_READY) slot = i;
            for (int i = 0; i < Dexlink::SLOTS && slot < 0; ++i)
                if (Dexlink::State.slots[i].state == Dexlink::DLC_FREE) slot = i;
            if (slot < 0) break;
            Dexlink::HandlePacket(slot, int(piece), data + at, &source);
        }
        at += piece;
        for (const Dexlink::Conn& s : Dexlink::State.slots)
            fuzz::Require(s.sendBuffer.used <= s.sendBuffer.capacity);
    }
    for (int i = 0; i < Dexlink::SLOTS; ++i) Dexlink::CloseConnection(i);
    return 0;
}
