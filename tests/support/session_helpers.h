#pragma once
// The sides of a session as the tests put them: a live host, a guest at a
// connection index, back to a single player; and the connection records a
// test needs.
#include <cstring>

#include "net/session.h"

// Who decides (net/connections.h, whose handler types clash with the
// screens' in some tests): 1 the host or no session, 0 a guest.
extern uint8_t LocalIsServer;

namespace sessionfix {

// This program hosts a live multiplayer session (on) or plays alone (off).
inline void LiveHost(bool on) {
    Session.multiplayer = on;
    Session.mprPlayback = false;
    LocalIsServer = 1;
    Session.localIndex = 0;
}

// This program is a guest of a live session at a connection index.
inline void Guest(int localIndex) {
    Session.multiplayer = true;
    Session.mprPlayback = false;
    LocalIsServer = 0;
    Session.localIndex = localIndex;
    if (Session.connectionCount <= localIndex) Session.connectionCount = localIndex + 1;
}

// A connection record at an index with a UCID and names.
inline ConnInfo& Connection(int index, uint8_t ucid, const char* playerName, const char* userName = "") {
    ConnInfo& c = Session.connections[index];
    c = ConnInfo{};
    c.ucid = ucid;
    std::strncpy(c.playerName, playerName, sizeof c.playerName - 1);
    std::strncpy(c.userName, userName, sizeof c.userName - 1);
    if (Session.connectionCount <= index) Session.connectionCount = index + 1;
    return c;
}

}  // namespace sessionfix
