#pragma once
// Length-framed TCP: every stream of the multiplayer layer carries frames of
// [length 1..255][payload]. The cutter hands complete frames to a handler;
// outgoing frames wait in each connection's send buffer, which keeps one
// class byte per byte and holds three limits so that a slow peer cannot make
// us queue without end. At most 512 bytes leave per connection per frame.
#include <cstdint>

#include "net/connections.h"

enum SendClass : uint8_t { SEND_NORMAL = 0, SEND_MESSAGE = 1, SEND_DEXLINK = 2 };

constexpr int SEND_BUFFER_START = 512;
constexpr int SEND_PER_FRAME = 512;
constexpr int SEND_LIMIT_TOTAL = 47104;    // class 0: fatal for the connection
constexpr int SEND_LIMIT_MESSAGE = 2048;   // class 1: dropped, reported once
constexpr int SEND_LIMIT_DEXLINK = 16384;  // class 2: dropped, reported once
constexpr int SEND_POSITION_LIMIT = 512;   // position frames beyond it are dropped
constexpr int32_t SEND_CELL_MESSAGE_LIMIT = 9998;
constexpr int32_t SEND_CELL_DEXLINK_LIMIT = 9999;

// The class of the next queued frame; SendClassOf sets it from a packet
// type, the sender puts it back to 0 after queuing.
extern uint8_t CurrentSendClass;
void SendClassOf(int type);

// Cuts the count bytes just received behind the record's waiting ones into
// frames for the handler. 1 when the stream is broken (a zero length byte,
// or more bytes than the buffer holds), else 0. A handler may close the
// record (cutting stops at once) or call StopFrameCutting (the rest waits
// for the next call).
int ReceiveFramedPackets(ConnRecord* r, int connection, int count, NetFrameHandler handler);
void StopFrameCutting();
// Forgets the record being cut (the record closes or moves).
void ForgetFrameCutting(const ConnRecord* r);
void ForgetAllFrameCutting();

// On table position 0 (a guest's link to its host): 1 when sent.
int SendOnHostLink(const uint8_t* data, int length);

// Queues a complete frame (first byte its payload length) to the admitted
// record at a position; nothing while its sending byte is 0; a fatal append
// closes the record.
void QueueFrame(int position, const uint8_t* frame, bool dropOver512);
void QueueRawFrame(int position, const uint8_t* payload, int length);
void QueuePositionFrame(int position, const uint8_t* data, int length);
// A control packet (frame kind 1) to one position (-1 does nothing) or to
// every live connection.
void SendToConnection(int position, const uint8_t* packet, int length);
void SendToAllConnections(const uint8_t* packet, int length);
// Flushes every admitted record (once per frame).
void FlushAllConnections();
