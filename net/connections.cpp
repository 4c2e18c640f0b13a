#include "net/connections.h"

#include <cstdio>
#include <cstring>

#include "base/debuglog.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "net/framing.h"
#include "net/master.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "shell/messagelist.h"

ConnTableRec ConnTable;
ConnRecord MasterLink;
plat::RecursiveLock NetLock;
ConnectSlot ConnectSlots[CONNECT_SLOTS];

plat::SocketHandle HostListenSocket = plat::NO_SOCKET;
plat::SocketHandle SessionUdpSocket = plat::NO_SOCKET;
uint8_t LocalIsServer = 1;
uint8_t NetInitialised = 0;
uint8_t NewGuest = JS_NONE;
uint8_t HostQueryRecord[12];
uint32_t LastDatagramMs = 0;
uint8_t UdpFlags[2];
char LocalUserName[CONN_USER_NAME] = "";
GuestTicketWords GuestTicket = {};

const uint8_t NetVersionHeader[4] = {3, 6, 'U', 0};

namespace {

constexpr Colour kErrorColour = {250, 140, 120, 0};

bool g_usersMarked[NET_USERS];

// The one shared record of connect arguments, the starter's until the worker
// clears the pending flag.
struct ConnectArgs {
    bool addressOk;
    plat::NetAddress address;
    uint8_t purpose;
};
ConnectArgs g_connectArgs;
std::atomic<bool> g_connectArgsPending{false};

bool AnyUserMarked() {
    for (bool m : g_usersMarked)
        if (m) return true;
    return false;
}

void Report2(const char* prefix, const char* reason) {
    char line[160];
    std::snprintf(line, sizeof line, "%s %s", prefix, reason);
    NetReport(line);
}

void ShowOver(ScreenProcess* screen, const char* prefix, const char* reason) {
    ShowMessage2(screen, prefix, reason);
}

bool SelectStreamEvents(ConnRecord* r) {
    if (!plat::SetNonBlocking(r->socket)) return false;
    r->selectedEvents = CONN_EVENTS_STREAM;
    return true;
}

void ClientConnectThread(void* arg) {
    const int slot = static_cast<int>(reinterpret_cast<intptr_t>(arg));
    ConnRecord own;  // private until inserted
    ConnRecord::Clear(&own);
    const ConnectArgs args = g_connectArgs;
    own.peer = args.address;
    g_connectArgsPending = false;  // the starter goes on

    uint8_t result = CONNECT_NONE;
    if (!args.addressOk) {
        result = CONNECT_NO_ADDRESS;
    } else {
        own.socket = plat::OpenTcpSocket();
        if (own.socket == plat::NO_SOCKET) {
            result = CONNECT_NO_SOCKET;
        } else {
            plat::SetNoDelay(own.socket);
            if (!plat::ConnectSocket(own.socket, own.peer)) result = CONNECT_FAILED;
        }
    }

    plat::Lock(&NetLock);
    ConnectSlot& s = ConnectSlots[slot];
    if (result == CONNECT_NONE && (s.state == 2 || !NetInitialised)) {
        plat::CloseSocket(own.socket);
        s = ConnectSlot{};
        plat::Unlock(&NetLock);
        return;
    }
    ConnRecord* r = nullptr;
    if (result == CONNECT_NONE) {
        s.progress = 1;
        if (ConnTable.admitted + ConnTable.joining >= CONN_TABLE_SIZE) {
            result = CONNECT_FAILED;  // no free position
        } else {
            r = &ConnTable.records[ConnTable.admitted];
            std::memcpy(static_cast<void*>(r), &own, sizeof own);
            own.socket = plat::NO_SOCKET;
            if (!SelectStreamEvents(r)) {
                result = CONNECT_SELECT_FAILED;
            } else {
                plat::FormatIpv4(r->peer.ip, r->addressText, CONN_ADDRESS_TEXT);
                // Sent here without a report: a worker never shows anything.
                uint8_t frame[1 + HANDSHAKE_MAX_BYTES];
                const int length = BuildHandshakeFrame(args.purpose, 0, frame);
                if (plat::SendSocket(r->socket, frame, length) != length)
                    result = CONNECT_HANDSHAKE_FAILED;
                else
                    r->sending = 1;
            }
        }
    }
    if (result == CONNECT_NONE && TcpSendBuffer::Init(&r->sendBuffer)) {
        ++ConnTable.admitted;
        s.progress = 2;
        s.state = 0;
        plat::Unlock(&NetLock);
        return;
    }
    if (result == CONNECT_NONE) result = CONNECT_FAILED;  // out of memory
    if (s.state != 2) s.result = result;
    if (r) {
        ConnRecord::Close(r);
        ConnRecord::Clear(r);
    }
    plat::CloseSocket(own.socket);
    s.state = 0;
    plat::Unlock(&NetLock);
}

}  // namespace

void NetReport(const char* text) {
    Msg(text, kErrorColour);
    if (!MessageLogging) Log(text);  // else the message list logs it
}

// ---- Records ----------------------------------------------------------------

void ConnRecord::Clear(ConnRecord* r) {
    std::memset(static_cast<void*>(r), 0, sizeof *r);
    r->socket = plat::NO_SOCKET;
}

void ConnRecord::CloseSocket(ConnRecord* r) {
    if (r->socket != plat::NO_SOCKET) plat::CloseSocket(r->socket);
    r->socket = plat::NO_SOCKET;
    r->selectedEvents = 0;
    if (r->udpState && NewGuest != JS_NONE) {
        r->udpState = 0;
        NewGuest = JS_NONE;
    }
}

void ConnRecord::Close(ConnRecord* r) {
    CloseSocket(r);
    ForgetFrameCutting(r);
    TcpSendBuffer::Free(&r->sendBuffer);
    r->sending = 0;
}

void ConnRecord::Receive(ConnRecord* r, NetFrameHandler handler) {
    if (r->socket == plat::NO_SOCKET) return;
    const int events = plat::PollSocket(r->socket, r->selectedEvents);
    if (events < 0) {
        Close(r);
        return;
    }
    if (events & plat::SOCKET_READ) {
        const int room = CONN_RECEIVE_BYTES - r->receivedCount;
        int got = 0;
        if (room > 0) {
            got = plat::ReceiveSocket(r->socket, r->receiveBuffer + r->receivedCount, room);
            if (got < 0 && plat::LastSocketError() == plat::SOCKERR_WOULDBLOCK) got = -2;
            if (got == 0 || got == -1) {
                Close(r);
                return;
            }
        }
        // A full buffer still has its waiting frames cut, so that it empties.
        if (got >= 0 && ReceiveFramedPackets(r, r->connectionNumber, got, handler)) {
            Close(r);
            return;
        }
        // The end of a stream shows once its bytes are read: a peer that
        // sent its last frame and closed has both seen in this receive, as
        // a read and a close event come together.
        if (got > 0 && r->socket != plat::NO_SOCKET &&
            (plat::PollSocket(r->socket, r->selectedEvents) & plat::SOCKET_CLOSE)) {
            Close(r);
            return;
        }
    }
    if ((events & plat::SOCKET_CLOSE) && r->socket != plat::NO_SOCKET) Close(r);
}

// ---- Socket system users ----------------------------------------------------

void InitNetLock() {
    if (!NetLock.ready) plat::InitLock(&NetLock);
}

int NetStartup(int slot) {
    if (slot < 0 || slot >= NET_USERS) return 0;
    if (!AnyUserMarked() && !plat::SocketsStart()) return 0;
    g_usersMarked[slot] = true;
    return 1;
}

void NetCleanup(int slot) {
    if (slot < 0 || slot >= NET_USERS || !AnyUserMarked()) return;
    g_usersMarked[slot] = false;
    if (!AnyUserMarked()) plat::SocketsStop();
}

// ---- Session sockets ----------------------------------------------------------

int NetInit(int hosting, ScreenProcess* screen) {
    if (NetInitialised) return 1;
    InitNetLock();
    if (!NetStartup(NET_USER_MULTIPLAYER)) {
        ShowMessage(screen, "Init : WSAStartup failed");
        return 0;
    }
    plat::Lock(&NetLock);
    std::memset(ConnectSlots, 0, sizeof ConnectSlots);
    for (ConnRecord& r : ConnTable.records) ConnRecord::Clear(&r);
    ConnTable.admitted = 0;
    ConnTable.joining = 0;
    ConnRecord::Clear(&MasterLink);
    NewGuest = JS_NONE;
    plat::Unlock(&NetLock);
    if (!hosting) {
        LocalIsServer = 0;
        std::memset(HostQueryRecord, 0, sizeof HostQueryRecord);
        HostQueryRecord[0] = 12;
        HostQueryRecord[1] = 2;
        plat::StoreLe16(HostQueryRecord + 6, NET_PROTOCOL);
        std::memcpy(HostQueryRecord + 8, NetVersionHeader, 4);
    } else if (!OpenHostSockets(screen)) {
        ConnRecord::Close(&MasterLink);
        return 0;
    }
    LastDatagramMs = 0;
    UdpFlags[0] = UdpFlags[1] = 0;
    NetInitialised = 1;
    return 1;
}

int OpenHostSockets(ScreenProcess* screen) {
    const int port = ParseInt(Options.gamePort);
    plat::NetAddress local{plat::IPV4_ANY, static_cast<uint16_t>(port)};
    if (Options.gameIp[0] >= '0' && Options.gameIp[0] <= '9' && !plat::ParseIpv4(Options.gameIp, &local.ip))
        local.ip = plat::IPV4_ANY;
    const char* failure = nullptr;
    const char* prefix = "TCP Socket :";
    if (port < 0 || port > 65535) {
        failure = "bind failed";
    } else if ((HostListenSocket = plat::OpenTcpSocket()) == plat::NO_SOCKET) {
        failure = "could not create socket";
    } else if (!plat::BindSocket(HostListenSocket, local)) {
        failure = "bind failed";
    } else if (!plat::ListenSocket(HostListenSocket)) {
        failure = "listen failed";
    } else if (!plat::SetNonBlocking(HostListenSocket)) {
        failure = "event select failed";
    } else {
        prefix = "UDP Socket :";
        if ((SessionUdpSocket = plat::OpenUdpSocket()) == plat::NO_SOCKET) {
            failure = "could not create socket";
        } else if (!plat::BindSocket(SessionUdpSocket, local)) {
            failure = "bind failed";
        } else {
            if (!plat::SetSendBufferSize(SessionUdpSocket, 32768))
                Report2("UDP Socket :", "could not set SO_SNDBUF");
            if (!plat::SetNonBlocking(SessionUdpSocket)) failure = "event select failed";
        }
    }
    if (!failure) return 1;
    ShowOver(screen, prefix, failure);
    plat::CloseSocket(HostListenSocket);
    plat::CloseSocket(SessionUdpSocket);
    HostListenSocket = SessionUdpSocket = plat::NO_SOCKET;
    return 0;
}

int UDPSetup(const char* address, const char* port) {
    plat::CloseSocket(SessionUdpSocket);
    SessionUdpSocket = plat::OpenUdpSocket();
    if (SessionUdpSocket == plat::NO_SOCKET) {
        NetReport("UDPSetup : could not create socket");
        return 0;
    }
    const char* failure = nullptr;
    if (address && port) {
        plat::NetAddress host{0, 0};
        const int p = ParseInt(port);
        if (!plat::ParseIpv4(address, &host.ip) || p <= 0 || p > 65535) {
            failure = "UDPSetup : connect failed";
        } else {
            host.port = static_cast<uint16_t>(p);
            if (!plat::ConnectSocket(SessionUdpSocket, host)) failure = "UDPSetup : connect failed";
        }
    }
    if (!failure && !plat::SetNonBlocking(SessionUdpSocket)) failure = "UDPSetup : WSAEventSelect failed";
    if (failure) {
        NetReport(failure);
        plat::CloseSocket(SessionUdpSocket);
        SessionUdpSocket = plat::NO_SOCKET;
        return 0;
    }
    return 1;
}

void NetReset() {
    if (!NetInitialised) return;
    plat::Lock(&NetLock);
    plat::CloseSocket(HostListenSocket);
    plat::CloseSocket(SessionUdpSocket);
    HostListenSocket = SessionUdpSocket = plat::NO_SOCKET;
    ForgetAllFrameCutting();
    CloseAllConnections();
    CloseMasterLink();
    LocalIsServer = 1;
    NewGuest = JS_NONE;
    NetInitialised = 0;
    plat::Unlock(&NetLock);
}

// ---- Connect workers --------------------------------------------------------

int FindFreeConnectSlot() {
    plat::Lock(&NetLock);
    int found = -1;
    for (int i = 0; i < CONNECT_SLOTS && found < 0; ++i) {
        if (ConnectSlots[i].state == 0) {
            ConnectSlots[i] = ConnectSlot{};
            found = i;
        }
    }
    plat::Unlock(&NetLock);
    return found;
}

void CancelConnectSlot(int slot) {
    if (slot < 0 || slot >= CONNECT_SLOTS) return;
    plat::Lock(&NetLock);
    if (ConnectSlots[slot].state == 1) ConnectSlots[slot].state = 2;
    plat::Unlock(&NetLock);
}

const char* ConnectResultText(int result) {
    switch (result) {
        case CONNECT_FAILED: return "ClientConnect : connect failed";
        case CONNECT_SELECT_FAILED: return "ClientConnect : WSAEventSelect failed";
        case CONNECT_HANDSHAKE_FAILED: return "ClientConnect : failed to send handshake";
        case CONNECT_NO_ADDRESS: return "ClientConnect : Cannot resolve address";
        case CONNECT_NO_SOCKET: return "ClientConnect : Error opening socket";
        default: return "";
    }
}

void ShowConnectSlotError(ScreenProcess* screen, int slot) {
    if (slot < 0 || slot >= CONNECT_SLOTS) return;
    plat::Lock(&NetLock);
    const int result = ConnectSlots[slot].result;
    plat::Unlock(&NetLock);
    if (result != CONNECT_NONE) ShowMessage(screen, ConnectResultText(result));
}

int ClientConnect(int slot, const char* address, const char* port, int purpose) {
    if (slot < 0 || slot >= CONNECT_SLOTS) return 0;
    InitNetLock();
    ConnectArgs args{};
    const int p = port ? ParseInt(port) : 0;
    args.addressOk = plat::ParseIpv4(address, &args.address.ip) && p > 0 && p <= 65535;
    args.address.port = static_cast<uint16_t>(args.addressOk ? p : 0);
    args.purpose = static_cast<uint8_t>(purpose);
    g_connectArgs = args;
    plat::Lock(&NetLock);
    ConnectSlots[slot] = ConnectSlot{1, 0, 0, 0};
    plat::Unlock(&NetLock);
    LogF("Thread slot %d", slot);
    g_connectArgsPending = true;
    plat::Thread thread;
    if (!plat::StartThread(&thread, ClientConnectThread, reinterpret_cast<void*>(intptr_t(slot)))) {
        plat::Lock(&NetLock);
        ConnectSlots[slot] = ConnectSlot{};
        plat::Unlock(&NetLock);
        g_connectArgsPending = false;
        return 0;
    }
    plat::DetachThread(&thread);
    while (g_connectArgsPending) plat::SleepMs(1);
    return 1;
}

// ---- Handshakes and table helpers ---------------------------------------------

int BuildHandshakeFrame(int purpose, uint32_t argument, uint8_t* frame) {
    uint8_t* h = frame + 1;
    std::memset(h, 0, HANDSHAKE_MAX_BYTES);
    std::memcpy(h, NetVersionHeader, 4);
    h[5] = static_cast<uint8_t>(purpose);
    plat::StoreLe16(h + 6, NET_PROTOCOL);
    int length = 20;
    if (purpose == HANDSHAKE_ALIVE) {
        length = 12;
    } else if (purpose == HANDSHAKE_DIRECT_JOIN) {
        length = 52;
        SafeCopy(reinterpret_cast<char*>(h + 12), LocalUserName, CONN_USER_NAME);
        argument = 0;
    } else if (purpose == HANDSHAKE_CONNECT || purpose == HANDSHAKE_SEND_TRACK) {
        plat::StoreLe32(h + 12, GuestTicket.ticket);
        plat::StoreLe16(h + 16, GuestTicket.word1);
        plat::StoreLe16(h + 18, GuestTicket.word2);
    }
    plat::StoreLe32(h + 8, argument);
    frame[0] = static_cast<uint8_t>(length);
    return length + 1;
}

int SendHandshakeOn(ConnRecord* r, int purpose, uint32_t argument) {
    if (!r || r->socket == plat::NO_SOCKET) return 0;
    uint8_t frame[1 + HANDSHAKE_MAX_BYTES];
    const int length = BuildHandshakeFrame(purpose, argument, frame);
    r->sending = 1;
    ConnRecord::SendFramed(r, frame + 1, length - 1);
    return r->sending;
}

int SendHandshake(int purpose, uint32_t argument) {
    return SendHandshakeOn(&ConnTable.records[0], purpose, argument);
}

void CloseAllConnections() {
    plat::Lock(&NetLock);
    for (int i = 0; i < ConnTable.admitted; ++i) ConnRecord::Close(&ConnTable.records[i]);
    for (int i = 0; i < ConnTable.joining; ++i)
        ConnRecord::Close(&ConnTable.records[CONN_TABLE_SIZE - 1 - i]);
    ConnTable.admitted = 0;
    ConnTable.joining = 0;
    plat::Unlock(&NetLock);
}

int LiveConnectionCount() { return ConnTable.admitted - (NewGuest == JS_HOST_INFO_SENT ? 1 : 0); }

int FindConnRecordByNumber(int number) {
    for (int i = 0; i < ConnTable.admitted; ++i)
        if (ConnTable.records[i].connectionNumber == number) return i;
    return -1;
}

// ---- Errors -------------------------------------------------------------------

const char* SocketErrorText(int code, bool* fatal) {
    struct Name {
        int code;
        const char* text;
        bool fatal;
    };
    static const Name kNames[] = {
        {plat::SOCKERR_INTR, "INTR", false},
        {plat::SOCKERR_ACCES, "ACCES", true},
        {plat::SOCKERR_FAULT, "FAULT", true},
        {plat::SOCKERR_INVAL, "INVAL", true},
        {plat::SOCKERR_WOULDBLOCK, "WOULDBLOCK", false},
        {plat::SOCKERR_INPROGRESS, "INPROGRESS", false},
        {plat::SOCKERR_NOTSOCK, "NOTSOCK", true},
        {plat::SOCKERR_MSGSIZE, "MSGSIZE", true},
        {plat::SOCKERR_OPNOTSUPP, "OPNOTSUPP", true},
        {plat::SOCKERR_NETDOWN, "NETDOWN", true},
        {plat::SOCKERR_NETRESET, "NETRESET", true},
        {plat::SOCKERR_CONNABORTED, "CONNABORTED", true},
        {plat::SOCKERR_CONNRESET, "CONNRESET", true},
        {plat::SOCKERR_NOBUFS, "NOBUFS", false},
        {plat::SOCKERR_NOTCONN, "NOTCONN", true},
        {plat::SOCKERR_SHUTDOWN, "SHUTDOWN", true},
        {plat::SOCKERR_TIMEDOUT, "TIMEDOUT", true},
        {plat::SOCKERR_HOSTUNREACH, "HOSTUNREACH", false},
        {plat::SOCKERR_NOTINITIALISED, "NOTINITIALISED", true},
    };
    for (const Name& n : kNames) {
        if (n.code == code) {
            if (fatal) *fatal = n.fatal;
            return n.text;
        }
    }
    if (fatal) *fatal = false;
    return "UNKNOWN";
}

int SocketErrorName(int result, int32_t* lastError, bool reportOnly, const char* prefix) {
    if (!prefix) prefix = "";
    if (result == 0) {
        Report2(prefix, "NO DATA SENT");
        return 0;
    }
    const int code = plat::LastSocketError();
    bool fatal = false;
    const char* name = SocketErrorText(code, &fatal);
    if (reportOnly) {
        Report2(prefix, name);
        return 0;
    }
    if (fatal) {
        char line[160];
        std::snprintf(line, sizeof line, "FATAL %s %s", prefix, name);
        NetReport(line);
        return 1;
    }
    if (!lastError) {
        Report2(prefix, name);
    } else if (*lastError != code) {
        Report2(prefix, name);
        *lastError = code;
    }
    return 0;
}
