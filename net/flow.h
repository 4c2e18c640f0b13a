#pragma once
// The lock-step heart of a session. Game code never sends a game message
// itself: it queues it in the one outgoing bundle. Once per frame the bundle
// goes to the host (from a guest) or to every guest (from the host). The host
// checks every message of a guest's bundle, relays the bundle to every
// connection, the sender included, and keeps it in its own packet flow; its
// own bundle closes a step. Every side plays its flow one 10 ms step at a
// time into the game packet handler, so all apply the same messages in the
// same order at the same step. A single-player race runs through the same
// flow with no connection.
#include <cstdint>

#include "net/session.h"

// Frame kinds: the first payload byte of every frame of an admitted
// connection.
enum NetFrameKind : uint8_t {
    FRAME_BUNDLE = 0,     // u16 net time, u16 echo, messages
    FRAME_CONTROL = 1,    // one control packet
    FRAME_RELAYED = 2,    // host to guests: sender's UCID, its messages
    FRAME_POSITIONS = 3,  // car positions over TCP
    FRAME_LAG = 4         // host to guests: one lag byte per connection 1 .. count - 1
};

constexpr int BUNDLE_HEAD = 6;
constexpr int BUNDLE_MAX = 253;          // bytes used at most: one frame
constexpr int BUNDLE_MESSAGE_MAX = 246;  // the most that fits an empty bundle
constexpr int FLOW_STEP_LEAD = 50;       // steps the host keeps ahead of its net time
constexpr uint8_t FLOW_RELAYED = 255;    // marks a relayed entry in the flow
constexpr int LAG_FRAME_INTERVAL = 50;   // hundredths between lag frames

// [0] bytes used while filling (6 when empty), the frame length when sent;
// [1] kind 0; [2..3] net time; [4..5] echo; [6..] messages.
extern uint8_t OutgoingBundle[256];
// Hundredths of a second since the session start (0 before it).
extern uint16_t NetTime;
void UpdateNetTime();

// Appends a message [n][packet] (nothing while a multiplayer replay plays,
// or for a message of 0 or more than 246 bytes). When it would not fit, the
// bundle is sent first ("Emergency send").
void QueueGamePacket(const uint8_t* packet, int length);
// Writes the packet into a single-player replay being recorded, then queues.
void QueueAndRecordPacket(const uint8_t* packet, int length, int flag);
// Sends the bundle: to the connections in a multiplayer session; on the
// host (or with no session) closes the step and adds empty steps up to net
// time + lead. The bundle is empty afterwards.
void FlushOutgoingBundle();
// The bundle's messages (for readers of what was queued).
int BundleMessageCount();
const uint8_t* BundleMessage(int index, int* length);
void ClearOutgoingBundle();

// The host's lag frame, built at most every 50 hundredths: [count][4][lag
// bytes]. 1 when built into frame (256 bytes).
int BuildLagFrame(uint8_t* frame);
uint8_t EncodeLag(int hundredths);

// The frame handler of admitted connections.
void OnReceivedFrame(int connection, int length, const uint8_t* payload);
// Host: 1 when a guest's bundle is refused (its sender is kicked).
int CheckReceivedBundle(ConnInfo* sender, int fromGuest, int length, const uint8_t* messages);
// Host: sends [n + 2][2][UCID][messages] to every admitted record, the
// sender included.
void RelayBundle(int connection, const uint8_t* messages, int length);
// Host: one packet as if it had come in that connection's bundle.
void RelayLocalPacket(int connection, const uint8_t* packet, int length);

// The flow: a byte ring that doubles instead of dropping. One step holds
// relayed entries [255][UCID][n][n bytes] then [0] or [m][m bytes of the
// host's own messages], which closes it.
struct PacketFlowRing {
    uint8_t* data;
    int32_t capacity;
    int32_t write;
    int32_t read;
    int32_t steps;  // closed so far
};
extern PacketFlowRing Flow;

namespace PacketFlow {
// Empties the flow (ring of the given capacity, at least 16).
void Reset(int capacity = 4096);
void Free();
void PushByte(uint8_t b);
void EndStep();
void PushOwn(const uint8_t* messages, int length);
void PushRelayed(const uint8_t* messages, int length, uint8_t ucid);
// The next byte; 0 when the ring is empty.
uint8_t ReadByte();
}  // namespace PacketFlow

// Plays one closed step into the game packet handler.
void PlayFlowStep();
bool HasUnprocessedSteps();
// Hands each message to OnGamePacket; a bad one stops the list and the
// sender (see the bad-sender rule in flow.cpp).
void ProcessMessageList(ConnInfo* sender, int index, int length, const uint8_t* messages);

// What the flow hands on: control packets to their handler
// (net/controlpackets.h), car positions over TCP (net/carstate.h), the
// frames of a guest in admission and the catch-up of its game traffic
// (net/hostjoin.h), a guest's timing of its host's bundles
// (net/netupdate.h).
void OnControlPacket(const uint8_t* packet, int connection, int length);
void OnPositionFrame(int connection, int length, const uint8_t* payload);
void OnNewUserFrame(int connection, int length, const uint8_t* payload);
void AppendCatchUp(const uint8_t* frame, int length);
void GuestBundleTiming(uint16_t hostStamp);
// A guest's record gets the leave reason (the host's own is not touched)
// and the host tells everyone " name^1 : text" (beginning with the
// character 155) as a system message.
void KickForBadPacket(ConnInfo* sender, int leaveReason, const char* text);
// The guest leaves its host; 0 when there is nothing to leave.
int LeaveHost();
// The single-player replay being recorded takes a game packet.
void SprWriteGamePacket(const uint8_t* packet, int length, int flag);
