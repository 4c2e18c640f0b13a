#pragma once
// Stand-in, replaced by the multiplayer connection's packet output (net/):
// the outgoing game messages, every
// queued message is kept in a small ring that tests read.
#include <cstdint>

constexpr int QUEUED_GAME_PACKET_RING = 32;
constexpr int QUEUED_GAME_PACKET_BYTES = 253;

int QueuedGamePacketCount();  // since the last clear, at most the ring size
// Message index (0 = oldest kept) and its length; null when out of range.
const uint8_t* QueuedGamePacket(int index, int* length);
void ClearQueuedGamePackets();
