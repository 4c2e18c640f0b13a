// The Dexlink server: its two sockets on one port, the eight connection
// slots, polling, the TCP byte stream, the first checks of every received
// packet, the init packet that opens a connection, the send rules, the
// time-outs and the protocol's log lines.
//
// Without a multiplayer admin password nothing but this computer may use
// the server: a TCP peer or a UDP DLI from any other address is refused.
#include <cstdio>
#include <cstring>

#include "base/checksum.h"
#include "base/colour.h"
#include "base/debuglog.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "net/connections.h"
#include "net/framing.h"
#include "remote/dexlink.h"
#include "remote/telemetry.h"
#include "shell/mainloop.h"

namespace Dexlink {

Server State;

namespace {

struct Init0 {
    Init0() { ResetForTests(); }
} g_init;

const char* const kErrorPrefix = "DEXLINK ERROR :";

bool IsLoopback(uint32_t ip) { return (ip >> 24) == 127; }

bool SameAddress(const plat::NetAddress& a, const plat::NetAddress& b) { return a.ip == b.ip && a.port == b.port; }

void ClearSlot(Conn* c) {
    std::memset(static_cast<void*>(c), 0, sizeof *c);
    c->socket = plat::NO_SOCKET;
}

// The admin password of the multiplayer host ("Game Admin "): a program
// must give the same text; the comparison takes the same time whatever
// the texts are.
bool AdminMatches(const char* given) {
    uint8_t a[16] = {}, b[16] = {};
    for (int i = 0; i < 16 && Options.gameAdmin[i]; ++i) a[i] = uint8_t(Options.gameAdmin[i]);
    for (int i = 0; i < 16 && given[i]; ++i) b[i] = uint8_t(given[i]);
    uint8_t diff = 0;
    for (int i = 0; i < 16; ++i) diff |= uint8_t(a[i] ^ b[i]);
    return diff == 0;
}

bool AdminPasswordSet() { return Options.gameAdmin[0] != 0; }

void AddressText(const plat::NetAddress& a, char* out, int size) { plat::FormatIpv4(a.ip, out, size); }

void Show(const char* prefix, const char* text, const Colour& colour) {
    const bool wasOpen = State.open;
    State.open = false;
    if (text && text[0]) {
        MsgF2(prefix, text, colour);
        LogF("%s %s", prefix, text);
    } else {
        Msg(prefix, colour);
        ::Log(prefix);
    }
    State.open = wasOpen;
}

// One datagram to an address on the UDP socket; errors are not reported.
void SendTo(const uint8_t* p, int length, const plat::NetAddress& to) {
    if (State.udpSocket == plat::NO_SOCKET) return;
    plat::SendDatagram(State.udpSocket, p, length, to);
}

void ReadTcp(int slot);

}  // namespace

void ResetForTests() {
    if (State.open) Close();
    std::memset(static_cast<void*>(&State), 0, sizeof State);
    State.listenSocket = State.udpSocket = plat::NO_SOCKET;
    for (Conn& c : State.slots) ClearSlot(&c);
    State.requester = NO_SLOT;
    State.replay.slot = State.screenshot.slot = NO_SLOT;
}

void Log(const char* prefix, const char* text) { Show(prefix, text, InterfacePalette[PAL_ERROR]); }
void Info(const char* prefix, const char* text) { Show(prefix, text, InterfacePalette[PAL_INFO]); }

// ---- Opening and closing ----------------------------------------------------------

int Init(const char* portText) {
    Close();
    SafeCopy(State.port, portText ? portText : "", sizeof State.port);
    if (!NetStartup(NET_USER_DEXLINK)) {
        Log("Dexlink - TCP :", "WSAStartup failed");
        return 0;
    }
    plat::NetAddress local{plat::IPV4_ANY, 0};
    if (Options.gameIp[0] >= '0' && Options.gameIp[0] <= '9' && !plat::ParseIpv4(Options.gameIp, &local.ip))
        local.ip = plat::IPV4_ANY;
    const int port = ParsePortText(State.port);
    const char* prefix = "Dexlink - TCP :";
    const char* failure = nullptr;
    if (port < 0) {
        failure = "bind failed";
    } else {
        local.port = uint16_t(port);
        if ((State.listenSocket = plat::OpenTcpSocket()) == plat::NO_SOCKET)
            failure = "could not create socket";
        else if (!plat::BindSocket(State.listenSocket, local))
            failure = "bind failed";
        else if (!plat::ListenSocket(State.listenSocket))
            failure = "listen failed";
        else if (!plat::SetNonBlocking(State.listenSocket))
            failure = "event select failed";
        if (!failure) {
            // Port 0 lets the system choose; the UDP socket takes the same.
            plat::SocketLocalAddress(State.listenSocket, &local);
            prefix = "Dexlink - UDP :";
            if ((State.udpSocket = plat::OpenUdpSocket()) == plat::NO_SOCKET)
                failure = "could not create socket";
            else if (!plat::BindSocket(State.udpSocket, local))
                failure = "bind failed";
            else if (!plat::SetNonBlocking(State.udpSocket))
                failure = "event select failed";
        }
    }
    if (failure) {
        Log(prefix, failure);
        plat::CloseSocket(State.listenSocket);
        plat::CloseSocket(State.udpSocket);
        State.listenSocket = State.udpSocket = plat::NO_SOCKET;
        NetCleanup(NET_USER_DEXLINK);
        return 0;
    }
    State.bound = local;
    std::snprintf(State.port, sizeof State.port, "%u", unsigned(local.port));
    State.now = RealTimeMs;
    for (Conn& c : State.slots) ClearSlot(&c);
    State.requester = NO_SLOT;
    State.replay.slot = State.screenshot.slot = NO_SLOT;
    BuildState(&State.lastState);
    State.stateCountdown = 0;
    State.layoutLoaded = false;
    State.open = true;
    return 1;
}

void Close() {
    if (!State.open) return;
    for (int i = 0; i < SLOTS; ++i) CloseConnection(i);
    plat::CloseSocket(State.listenSocket);
    plat::CloseSocket(State.udpSocket);
    State.listenSocket = State.udpSocket = plat::NO_SOCKET;
    NetCleanup(NET_USER_DEXLINK);
    State.timeStop = 0;
    ClockHold = false;
    State.stateCountdown = 0;
    State.buttonScreenShown = false;
    State.open = false;
    State.prefixesChanged = false;
    State.replay.slot = State.screenshot.slot = NO_SLOT;
    // Outputs a program switched on end with the server.
    Motrace.CloseIfOpenedByDexlink();
    Dialcast.CloseIfOpenedByDexlink();
}

void CloseConnection(int slot) {
    if (slot < 0 || slot >= SLOTS) return;
    Conn& c = State.slots[slot];
    plat::CloseSocket(c.socket);
    c.socket = plat::NO_SOCKET;
    std::memcpy(State.lastClosedName, c.name, NAME_BYTES);
    if (c.prefix) State.prefixesChanged = true;
    if (c.state == DLC_UDP_READY || c.state == DLC_TCP_READY) {
        if (c.flags & dl::DLF_LOCAL)
            DeleteOwnerButtons(slot + 8);
        else
            DeleteOwnerButtons(slot);
    }
    TcpSendBuffer::Free(&c.sendBuffer);
    ClearSlot(&c);
    if (State.requester == slot) State.requester = NO_SLOT;
    if (State.selectionWatch.slot == slot) State.selectionWatch.on = false;
}

void StatusText() {
    char line[64];
    StatusLine(line, sizeof line);
    ::Log(line);
    const bool wasOpen = State.open;
    State.open = false;
    Msg(line, InterfacePalette[PAL_INFO]);
    State.open = wasOpen;
}

void StatusLine(char* out, int size) {
    if (!State.open) {
        std::snprintf(out, size_t(size), "%s %s", "Dexlink :", "not initialised");
        return;
    }
    int udp = 0, tcp = 0;
    for (const Conn& c : State.slots) {
        udp += c.state == DLC_UDP_READY;
        tcp += c.state == DLC_TCP_READY;
    }
    char first[32], second[48];
    std::snprintf(first, sizeof first, "%s port %s", "Dexlink :", State.port);
    if (udp && tcp)
        std::snprintf(second, sizeof second, "- %d UDP and %d TCP", udp, tcp);
    else if (udp)
        std::snprintf(second, sizeof second, "- %d UDP", udp);
    else if (tcp)
        std::snprintf(second, sizeof second, "- %d TCP", tcp);
    else
        second[0] = 0;
    if (second[0])
        std::snprintf(out, size_t(size), "%s %s", first, second);
    else
        SafeCopy(out, first, size);
}

// ---- Polling ----------------------------------------------------------------------

void Poll() {
    if (!State.open) return;
    State.now = RealTimeMs;

    // The state packet goes out one frame after its last change.
    dl::State fresh;
    BuildState(&fresh);
    if (std::memcmp(&fresh, &State.lastState, sizeof fresh) != 0) {
        State.lastState = fresh;
        State.stateCountdown = 1;
    } else if (State.stateCountdown && --State.stateCountdown == 0) {
        Send(&State.lastState);
    }
    if (State.layoutLoaded) {
        State.layoutLoaded = false;
        SendLayoutInfo(0);
    }

    // Datagrams.
    for (;;) {
        const int events = plat::PollSocket(State.udpSocket, plat::SOCKET_READ);
        if (events < 0) {
            Log("Dexlink - UDP :", "WSAEnumNetworkEvents failed");
            Close();
            return;
        }
        if (!(events & plat::SOCKET_READ)) break;
        uint8_t buffer[DATAGRAM_BYTES];
        plat::NetAddress from{};
        const int n = plat::ReceiveDatagram(State.udpSocket, buffer, sizeof buffer, &from);
        if (n < 1) break;
        int slot = -1;
        for (int i = 0; i < SLOTS && slot < 0; ++i)
            if (State.slots[i].state == DLC_UDP_READY && SameAddress(State.slots[i].peer, from)) slot = i;
        for (int i = 0; i < SLOTS && slot < 0; ++i)
            if (State.slots[i].state == DLC_FREE) slot = i;
        if (slot < 0) {
            Log("Dexlink - UDP :", "no slots available");
            break;
        }
        HandlePacket(slot, n, buffer, &from);
        if (!State.open) return;
    }

    // New TCP programs.
    for (;;) {
        const int events = plat::PollSocket(State.listenSocket, plat::SOCKET_ACCEPT);
        if (events < 0) {
            Log("Dexlink - TCP :", "WSAEnumNetworkEvents failed");
            Close();
            return;
        }
        if (!(events & plat::SOCKET_ACCEPT)) break;
        plat::NetAddress peer{};
        const plat::SocketHandle s = plat::AcceptSocket(State.listenSocket, &peer);
        if (s == plat::NO_SOCKET) {
            Log("Dexlink - TCP :", "accept failed");
            break;
        }
        char address[16];
        AddressText(peer, address, sizeof address);
        if (!AdminPasswordSet() && !IsLoopback(peer.ip)) {
            Log("Dexlink - TCP refused (no admin password) :", address);
            plat::CloseSocket(s);
            continue;
        }
        if (FloodCheck(peer.ip)) {
            Log("Dexlink - TCP excess :", address);
            plat::CloseSocket(s);
            continue;
        }
        int slot = -1;
        for (int i = 0; i < SLOTS && slot < 0; ++i)
            if (State.slots[i].state == DLC_FREE) slot = i;
        if (slot < 0) {
            Log("Dexlink - TCP :", "no slots available");
            plat::CloseSocket(s);
            continue;
        }
        Conn& c = State.slots[slot];
        ClearSlot(&c);
        if (!plat::SetNoDelay(s)) Log("Dexlink - TCP :", "could not set TCP_NODELAY");
        c.peer = peer;
        c.socket = s;
        c.state = DLC_TCP_WAITING;
        c.lastReceive = State.now;
    }

    for (int i = 0; i < SLOTS && State.open; ++i)
        if (State.slots[i].state != DLC_FREE) ReadTcp(i);

    if (State.prefixesChanged) {
        State.prefixesChanged = false;
        SendPrefixesToGuests();
    }
}

namespace {

void ReadTcp(int slot) {
    Conn& c = State.slots[slot];
    if (c.state == DLC_TCP_WAITING) {
        if (State.now - c.lastReceive > INIT_TIMEOUT_MS) {
            CloseConnection(slot);
            Log("Dexlink - TCP :", "did not receive DexlinkInit packet");
            return;
        }
    } else {
        if (State.now - c.lastReceive > RECEIVE_TIMEOUT_MS) {
            CloseConnection(slot);
            Log("Dexlink timeout :", State.lastClosedName);
            return;
        }
        if (State.now - c.lastKeepAlive >= KEEPALIVE_INTERVAL_MS) {
            const dl::Tiny keepAlive{4, dl::DLP_TINY, 0, dl::TINY_KEEPALIVE};
            SendUdp(slot, &keepAlive, false);
            if (c.state != DLC_FREE) c.lastKeepAlive = State.now;
        }
    }
    if (c.socket == plat::NO_SOCKET || c.state == DLC_FREE) return;

    const int events = plat::PollSocket(c.socket, plat::SOCKET_READ | plat::SOCKET_CLOSE);
    if (events < 0) {
        CloseConnection(slot);
        Log("Dexlink guest error :", State.lastClosedName);
        return;
    }
    if (events & plat::SOCKET_READ) {
        const int room = RECEIVE_BYTES - c.received;
        uint8_t buffer[RECEIVE_BYTES];
        const int n = room > 0 ? plat::ReceiveSocket(c.socket, buffer, room) : -1;
        if (n < 1) {
            CloseConnection(slot);
            Log("Dexlink read error :", State.lastClosedName);
            return;
        }
        TakeStreamBytes(slot, buffer, n);
    } else if (events & plat::SOCKET_CLOSE) {
        CloseConnection(slot);
        Info("Dexlink guest closed :", State.lastClosedName);
    }
}

}  // namespace

void TakeStreamBytes(int slot, const uint8_t* bytes, int count) {
    Conn& c = State.slots[slot];
    if (count <= 0 || count > RECEIVE_BYTES - c.received) return;
    std::memcpy(c.receiveBuffer + c.received, bytes, size_t(count));
    c.received += count;
    while (c.received > 0) {
        const int size = dl::NextStreamPacket(c.receiveBuffer, c.received);
        if (size < 0) {
            CloseConnection(slot);
            Log("Dexlink read error :", State.lastClosedName);
            return;
        }
        if (size == 0) return;
        // The packet is handled from a copy: its handler may close the slot.
        uint8_t packet[dl::PACKET_MAX + 4];
        std::memcpy(packet, c.receiveBuffer, size_t(size));
        HandlePacket(slot, size, packet, nullptr);
        if (c.state != DLC_TCP_READY) return;
        c.received -= size;
        std::memmove(c.receiveBuffer, c.receiveBuffer + size, size_t(c.received));
    }
}

void FlushTcp() {
    if (!State.open) return;
    for (int i = 0; i < SLOTS; ++i) {
        Conn& c = State.slots[i];
        if (c.state != DLC_TCP_READY) continue;
        if (TcpSendBuffer::Send(&c.sendBuffer, c.socket, kErrorPrefix)) {
            CloseConnection(i);
            Log("Dexlink closed :", State.lastClosedName);
        }
    }
}

// ---- A received packet ------------------------------------------------------------

void HandlePacket(int slot, int size, const uint8_t* data, const plat::NetAddress* source) {
    Conn& c = State.slots[slot];
    if (const dl::PacketCheck check = dl::CheckPacket(data, size)) {
        Log("Dexlink :", dl::PacketCheckText(check));
        return;
    }
    if (size == int(sizeof(dl::DLI)) && data[1] == dl::DLP_DLI) {
        switch (c.state) {
            case DLC_FREE:
                if (!source) {
                    Log("Dexlink - UDP :", "unexpected state");
                    return;
                } else {
                    char address[16];
                    AddressText(*source, address, sizeof address);
                    if (!AdminPasswordSet() && !IsLoopback(source->ip)) {
                        Log("Dexlink - UDP refused (no admin password) :", address);
                        return;
                    }
                    if (FloodCheck(source->ip)) {
                        Log("Dexlink - UDP excess :", address);
                        return;
                    }
                    ClearSlot(&c);
                    c.state = DLC_UDP_READY;
                }
                break;
            case DLC_UDP_READY: Log("Dexlink - UDP :", "already received DLI"); return;
            case DLC_TCP_WAITING:
                if (!TcpSendBuffer::Init(&c.sendBuffer)) {
                    CloseConnection(slot);
                    Log("Dexlink - TCP :", "could not create the send buffer");
                    return;
                }
                c.state = DLC_TCP_READY;
                break;
            default: Log("Dexlink - TCP :", "already received DLI"); return;
        }
        dl::DLI init;
        std::memcpy(&init, data, sizeof init);
        HandleInit(slot, init, source);
        return;
    }
    if (c.state != DLC_UDP_READY && c.state != DLC_TCP_READY) {
        CloseConnection(slot);
        Log("Dexlink :", "packet received before DLI packet");
        return;
    }
    if (source && source->ip != c.peer.ip) {
        Log("Dexlink - UDP :", "packet from unauthorised IP address");
        return;
    }
    c.lastReceive = State.now;
    HandleRequest(slot, data, size);
}

void HandleInit(int slot, const dl::DLI& p, const plat::NetAddress* source) {
    Conn& c = State.slots[slot];
    // The admin text is compared, never shown or kept.
    if (AdminPasswordSet() && !AdminMatches(p.admin)) {
        CloseConnection(slot);
        Log("Dexlink :", "password does not match your multiplayer admin password");
        return;
    }
    if (source) c.peer = *source;
    c.udpPort = p.udpPort;
    c.flags = p.flags;
    uint8_t version = p.version;
    if (version < dl::DEXLINK_OLDEST_VERSION) version = dl::DEXLINK_OLDEST_VERSION;
    if (version > dl::DEXLINK_VERSION) version = dl::DEXLINK_VERSION;
    c.version = version;
    if ((p.flags & dl::DLF_REQ_JOIN) && version == dl::DEXLINK_OLDEST_VERSION) {
        CloseConnection(slot);
        Log("Dexlink :", "DLF_REQ_JOIN - DexlinkVer must be at least 7");
        return;
    }
    c.prefix = char(p.prefix);
    if (p.interval) {
        uint32_t steps = p.interval / 10u;
        if (steps < INTERVAL_MIN_STEPS) steps = INTERVAL_MIN_STEPS;
        if (steps > INTERVAL_MAX_STEPS) steps = INTERVAL_MAX_STEPS;
        c.interval = steps;
    }
    if (p.prefix) State.prefixesChanged = true;
    if (p.name[NAME_BYTES - 1] != 0) {
        CloseConnection(slot);
        Log("Dexlink :", "guest name must end with zero");
        return;
    }
    if (p.name[0])
        std::memcpy(c.name, p.name, NAME_BYTES);
    else
        SafeCopy(c.name, "UNNAMED", NAME_BYTES);
    char line[64];
    if (c.state == DLC_UDP_READY) {
        if (c.udpPort)
            std::snprintf(line, sizeof line, "%s (port %d)", c.name, int(c.udpPort));
        else
            SafeCopy(line, c.name, sizeof line);
        Info("Dexlink - UDP :", line);
    } else if (c.state == DLC_TCP_READY) {
        if (c.udpPort)
            std::snprintf(line, sizeof line, "%s (UDP port %d)", c.name, int(c.udpPort));
        else
            SafeCopy(line, c.name, sizeof line);
        Info("Dexlink - TCP :", line);
    } else {
        CloseConnection(slot);
        Log("Dexlink :", "ERROR");
        return;
    }
    if (p.version != dl::DEXLINK_VERSION) {
        std::snprintf(line, sizeof line, "version %d requested - using %d", int(p.version), int(version));
        Info("Dexlink :", line);
    }
    c.lastReceive = c.lastKeepAlive = State.now;
    if (p.reqI) {
        const int before = State.requester;
        State.requester = slot;
        SendVersion(p.reqI);
        State.requester = before;
    }
}

// ---- Sending ----------------------------------------------------------------------

void SendUdp(int slot, const void* packet, bool preferUdp) {
    if (slot < 0 || slot >= SLOTS) return;
    Conn& c = State.slots[slot];
    const uint8_t* p = static_cast<const uint8_t*>(packet);
    const int length = p[0];
    const bool wasOpen = State.open;
    State.open = false;
    if (c.state == DLC_UDP_READY) {
        plat::NetAddress to = c.peer;
        if (c.udpPort) to.port = c.udpPort;
        SendTo(p, length, to);
    } else if (c.state == DLC_TCP_READY) {
        if (c.udpPort && preferUdp) {
            SendTo(p, length, plat::NetAddress{c.peer.ip, c.udpPort});
        } else {
            CurrentSendClass = SEND_DEXLINK;
            const int fatal = TcpSendBuffer::Append(&c.sendBuffer, p, length, false, kErrorPrefix);
            CurrentSendClass = SEND_NORMAL;
            if (fatal) {
                CloseConnection(slot);
                State.open = wasOpen;
                Log("Dexlink closed :", State.lastClosedName);
                return;
            }
        }
    }
    State.open = wasOpen;
}

void Send(const void* packet, int minVersion) {
    if (!State.open) return;
    const uint8_t* p = static_cast<const uint8_t*>(packet);
    if (State.requester != NO_SLOT) {
        if (p[2] == 0) {
            Log("Dexlink :", "sending to one but ReqI is not set");
            return;
        }
        const Conn& c = State.slots[State.requester];
        if (c.version >= minVersion) SendUdp(State.requester, packet, false);
        return;
    }
    if (p[2] != 0) {
        Log("Dexlink :", "sending to all but ReqI is set");
        return;
    }
    for (int i = 0; i < SLOTS; ++i) {
        const Conn& c = State.slots[i];
        if ((c.state == DLC_UDP_READY || c.state == DLC_TCP_READY) && c.version >= minVersion)
            SendUdp(i, packet, false);
    }
}

void Answer(int slot, const void* packet, int minVersion) {
    const int before = State.requester;
    State.requester = slot;
    Send(packet, minVersion);
    State.requester = before;
}

void SendToConnectionIndex(const void* packet, int slot) {
    if (slot < 0 || slot >= SLOTS) return;
    const uint32_t s = State.slots[slot].state;
    if (s != DLC_UDP_READY && s != DLC_TCP_READY) return;
    Answer(slot, packet);
}

void SendToHostPrograms(const void* packet) {
    if (!State.open) return;
    for (int i = 0; i < SLOTS; ++i)
        if (!(State.slots[i].flags & dl::DLF_LOCAL)) SendUdp(i, packet, false);
}

void SendToLocalPrograms(const void* packet) {
    if (!State.open) return;
    for (int i = 0; i < SLOTS; ++i)
        if (State.slots[i].flags & dl::DLF_LOCAL) SendUdp(i, packet, false);
}

}  // namespace Dexlink
