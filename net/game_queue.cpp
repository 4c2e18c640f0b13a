// Stand-in, replaced by the multiplayer connection's packet output (net/);
// see net/game_queue.h.
#include "net/game_queue.h"

#include <cstring>

#include "base/assert.h"
#include "car/services.h"

namespace {

struct Queued {
    int length;
    uint8_t bytes[QUEUED_GAME_PACKET_BYTES];
};

Queued g_ring[QUEUED_GAME_PACKET_RING];
int g_next = 0;
int g_count = 0;

}  // namespace

void QueueGamePacket(const uint8_t* bytes, int length) {
    if (!bytes || length <= 0 || length > QUEUED_GAME_PACKET_BYTES) return;
    VKR_ASSERT(g_next >= 0 && g_next < QUEUED_GAME_PACKET_RING);
    g_ring[g_next].length = length;
    std::memcpy(g_ring[g_next].bytes, bytes, static_cast<size_t>(length));
    g_next = (g_next + 1) % QUEUED_GAME_PACKET_RING;
    if (g_count < QUEUED_GAME_PACKET_RING) ++g_count;
}

int QueuedGamePacketCount() { return g_count; }

const uint8_t* QueuedGamePacket(int index, int* length) {
    if (index < 0 || index >= g_count) return nullptr;
    int first = (g_next - g_count + QUEUED_GAME_PACKET_RING) % QUEUED_GAME_PACKET_RING;
    const Queued& q = g_ring[(first + index) % QUEUED_GAME_PACKET_RING];
    if (length) *length = q.length;
    return q.bytes;
}

void ClearQueuedGamePackets() {
    g_count = 0;
    g_next = 0;
}
