#pragma once
// The master server of a test: one listener on 127.0.0.1 (the "Master
// Server " option names it with its port), the client's connection taken
// and read whenever it is polled, frames read back and sent. Every wait is
// bounded. The program's master link goes with it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/options.h"
#include "net/master.h"
#include "platform/clock.h"
#include "platform/sockets.h"

namespace fakemaster {

using Bytes = std::vector<uint8_t>;

struct FakeMaster {
    plat::SocketHandle listener = plat::NO_SOCKET;
    uint16_t port = 0;
    plat::SocketHandle peer = plat::NO_SOCKET;
    Bytes in;
    int connections = 0;

    FakeMaster() {
        plat::SocketsStart();
        listener = plat::OpenTcpSocket();
        plat::BindSocket(listener, plat::NetAddress{plat::IPV4_LOOPBACK, 0});
        plat::ListenSocket(listener);
        plat::SetNonBlocking(listener);
        plat::NetAddress a{};
        plat::SocketLocalAddress(listener, &a);
        port = a.port;
    }
    ~FakeMaster() {
        CloseMasterLink();
        plat::CloseSocket(peer);
        plat::CloseSocket(listener);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
    // Points the "Master Server " option here.
    void Name() const { std::snprintf(Options.masterServer, sizeof Options.masterServer, "%s", Address().c_str()); }
    void Poll() {
        if (peer == plat::NO_SOCKET) {
            peer = plat::AcceptSocket(listener, nullptr);
            if (peer != plat::NO_SOCKET) {
                plat::SetNonBlocking(peer);
                ++connections;
            }
        }
        if (peer == plat::NO_SOCKET) return;
        uint8_t b[1024];
        for (int n; (n = plat::ReceiveSocket(peer, b, sizeof b)) > 0;) in.insert(in.end(), b, b + n);
    }
    // The next complete frame's payload, or empty.
    Bytes Take() {
        Poll();
        if (in.empty() || in.size() < size_t(in[0]) + 1) return {};
        Bytes f(in.begin() + 1, in.begin() + 1 + in[0]);
        in.erase(in.begin(), in.begin() + 1 + in[0]);
        return f;
    }
    // The next frame within about two seconds, or empty.
    Bytes Wait() {
        Bytes f;
        for (int i = 0; i < 2000 && (f = Take()).empty(); ++i) plat::SleepMs(1);
        return f;
    }
    bool Send(const Bytes& payload) {
        Bytes f{uint8_t(payload.size())};
        f.insert(f.end(), payload.begin(), payload.end());
        return plat::SendSocket(peer, f.data(), int(f.size())) == int(f.size());
    }
    void Hang() {
        plat::CloseSocket(peer);
        peer = plat::NO_SOCKET;
        in.clear();
    }
    // The master link up to here on the calling thread, its opening request
    // read: true when it came.
    bool Link(int mode) {
        Name();
        if (!ConnectToMaster(mode, 0)) return false;
        return Wait().size() == size_t(MASTER_REQUEST_BYTES);
    }
};

// A master packet's type and data (the frame after "VXP" and a zero), or
// type -1 for a frame of another shape.
struct MasterPacketRead {
    int type = -1;
    Bytes data;
};
inline MasterPacketRead ReadMasterPacket(const Bytes& f) {
    MasterPacketRead r;
    if (f.size() < 5 || std::memcmp(f.data(), "VXP", 4) != 0) return r;
    r.type = f[4];
    r.data.assign(f.begin() + 5, f.end());
    return r;
}
// A frame's 3-letter tag ("" when it has none).
inline std::string Tag(const Bytes& f) {
    if (f.size() < 4 || f[3] != 0) return "";
    return std::string(reinterpret_cast<const char*>(f.data()), 3);
}

}  // namespace fakemaster
