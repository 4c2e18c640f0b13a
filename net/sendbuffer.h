#pragma once
// The queue of one TCP connection's outgoing bytes (net/framing.h has its
// classes and limits): the multiplayer connections and the Dexlink
// programs each have one.
#include <cstdint>

#include "platform/sockets.h"

struct TcpSendBuffer {
    int32_t used;
    int32_t capacity;   // of each array; 0 = not allocated
    int32_t errorCell;  // last passing error reported, 9998 / 9999 after a limit report
    uint8_t* data;      // oldest first
    uint8_t* classes;   // one SendClass per byte

    // Allocates 512 bytes of each array (false when out of memory).
    static bool Init(TcpSendBuffer* b);
    static void Free(TcpSendBuffer* b);
    // Appends bytes of the current send class (net/framing.h); 1 when the
    // connection must be closed, 0 when queued or dropped by a limit.
    static int Append(TcpSendBuffer* b, const uint8_t* bytes, int count, bool dropOver512,
                      const char* prefix);
    // Sends up to 512 bytes from the front with one call; 1 when fatal.
    static int Send(TcpSendBuffer* b, plat::SocketHandle socket, const char* prefix);
};
