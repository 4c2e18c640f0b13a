// The packet check table on any bytes: it never reads past the packet, and
// its answers agree with each other.
#include <cstring>
#include <vector>

#include "fuzz_common.h"
#include "net/packetcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 300) return 0;
    // An exact copy, so that reading past the end is caught.
    std::vector<uint8_t> p(data, data + size);
    const int n = int(size);
    const int gameHost = CheckGamePacket(p.data(), 0, n);
    const int gameGuest = CheckGamePacket(p.data(), 1, n);
    const int controlHost = CheckControlPacket(p.data(), 0, n);
    const int controlGuest = CheckControlPacket(p.data(), 1, n);
    const int sizeOnly = CheckPacketSize(p.data(), n);
    // What a guest may send, the host may send too.
    fuzz::Require(gameGuest == 0 ? gameHost == 0 : true);
    fuzz::Require(controlGuest == 0 ? controlHost == 0 : true);
    if (gameHost == 0) {
        // The game path has the plain size rules, and a known type.
        fuzz::Require(sizeOnly == 0);
        fuzz::Require(p[0] >= 1 && p[0] < MP_PACKET_TYPES);
    }
    if (controlHost == 0) fuzz::Require(n >= 4 && p[0] >= 1 && p[0] < MP_PACKET_TYPES);
    return 0;
}
