#pragma once
// Loopback sockets for the multiplayer tests: a listener of our own, pairs of
// connected sockets whose one end is placed in the connection table as an
// admitted record, and bounded waits.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/connections.h"
#include "net/framing.h"
#include "platform/clock.h"
#include "platform/sockets.h"
#include "shell/messagelist.h"
#include "shell/messages.h"

namespace netfix {

// Waits (about 2 s at most) until pred holds.
template <class Pred>
bool WaitUntil(Pred pred) {
    for (int i = 0; i < 2000; ++i) {
        if (pred()) return true;
        plat::SleepMs(1);
    }
    return pred();
}

struct Listener {
    plat::SocketHandle socket = plat::NO_SOCKET;
    uint16_t port = 0;
    Listener() {
        plat::SocketsStart();
        socket = plat::OpenTcpSocket();
        plat::BindSocket(socket, plat::NetAddress{plat::IPV4_LOOPBACK, 0});
        plat::ListenSocket(socket);
        plat::SetNonBlocking(socket);
        plat::NetAddress a{};
        plat::SocketLocalAddress(socket, &a);
        port = a.port;
    }
    ~Listener() { plat::CloseSocket(socket); }
    std::string PortText() const { return std::to_string(port); }
    // The next connection (bounded wait), non-blocking.
    plat::SocketHandle Accept() {
        plat::SocketHandle s = plat::NO_SOCKET;
        WaitUntil([&] { return (s = plat::AcceptSocket(socket, nullptr)) != plat::NO_SOCKET; });
        return s;
    }
};

// A listener whose accept queue is full: a connect to it neither succeeds
// nor fails until the test takes the waiting connections (Drain).
struct FullListener {
    plat::SocketHandle socket = plat::NO_SOCKET;
    plat::NetAddress address{};
    std::vector<plat::SocketHandle> fillers, taken;
    FullListener() {
        plat::SocketsStart();
        socket = plat::OpenTcpSocket();
        plat::BindSocket(socket, plat::NetAddress{plat::IPV4_LOOPBACK, 0});
        ::listen(socket, 0);
        plat::SetNonBlocking(socket);
        plat::SocketLocalAddress(socket, &address);
        for (int i = 0; i < 3; ++i) {
            fillers.push_back(plat::OpenTcpSocket());
            plat::SetNonBlocking(fillers.back());
            plat::ConnectSocket(fillers.back(), address);  // queued, or waiting for room
        }
        plat::SleepMs(50);
    }
    ~FullListener() {
        for (plat::SocketHandle s : taken) plat::CloseSocket(s);
        for (plat::SocketHandle s : fillers) plat::CloseSocket(s);
        plat::CloseSocket(socket);
    }
    std::string PortText() const { return std::to_string(address.port); }
    // Takes the waiting connections until one of them is closed by its far
    // end without having sent a byte (bounded, about 8 s): a connect that
    // went through late and was let go.
    bool DrainUntilOneClosesUnused() {
        bool closed = false;
        for (int i = 0; i < 8000 && !closed; ++i) {
            const plat::SocketHandle a = plat::AcceptSocket(socket, nullptr);
            if (a != plat::NO_SOCKET) taken.push_back(a);
            for (plat::SocketHandle t : taken) {
                uint8_t b[128];
                const int n = plat::ReceiveSocket(t, b, sizeof b);
                if (n > 0) return false;  // it spoke
                closed = closed || n == 0;
            }
            plat::SleepMs(1);
        }
        return closed;
    }
};

// Reads what arrives on s within a bounded wait until at least n bytes came.
inline std::vector<uint8_t> ReadAtLeast(plat::SocketHandle s, size_t n) {
    std::vector<uint8_t> got;
    WaitUntil([&] {
        uint8_t buf[4096];
        int r = plat::ReceiveSocket(s, buf, sizeof buf);
        if (r > 0) got.insert(got.end(), buf, buf + r);
        return got.size() >= n;
    });
    return got;
}

// A connected pair: the table's end is an admitted record at a position,
// the test holds the far end.
struct AdmittedPeer {
    plat::SocketHandle far = plat::NO_SOCKET;
    int position = -1;
    ~AdmittedPeer() { plat::CloseSocket(far); }
};

inline void Admit(Listener& l, AdmittedPeer* p, uint8_t connectionNumber) {
    plat::SocketHandle near = plat::OpenTcpSocket();
    ASSERT_TRUE(plat::ConnectSocket(near, plat::NetAddress{plat::IPV4_LOOPBACK, l.port}));
    p->far = l.Accept();
    ASSERT_NE(p->far, plat::NO_SOCKET);
    p->position = ConnTable.admitted;
    ConnRecord* r = &ConnTable.records[p->position];
    ConnRecord::Clear(r);
    r->socket = near;
    plat::SetNonBlocking(near);
    r->selectedEvents = CONN_EVENTS_STREAM;
    r->sending = 1;
    r->connectionNumber = connectionNumber;
    ASSERT_TRUE(TcpSendBuffer::Init(&r->sendBuffer));
    ++ConnTable.admitted;
}

// Back to no session: every record closed and cleared.
inline void ResetNet() {
    NetReset();
    CloseAllConnections();
    for (ConnRecord& r : ConnTable.records) ConnRecord::Clear(&r);
    NewGuest = JS_NONE;
    ClearShownMessages();
}

// A packet of the type bytes given, zero-filled to size.
inline std::vector<uint8_t> Packet(std::initializer_list<uint8_t> head, size_t size) {
    std::vector<uint8_t> p(head);
    p.resize(size, 0);
    return p;
}

// A line of the on-screen message list holds the text.
inline bool OnScreen(const char* text) {
    for (const MessageLine& line : MessageLines)
        if (std::strstr(line.text, text)) return true;
    return false;
}

inline int CountMessages(const char* text) {
    int n = 0;
    for (int i = 0; i < ShownMessageCount(); ++i) n += std::strstr(ShownMessage(i), text) != nullptr;
    return n;
}

}  // namespace netfix
