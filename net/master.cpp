// The master-server client. ConnectToMaster runs on a thread of its own and
// starts one connect worker per candidate port, a new one whenever the last
// failed or has had 2 s; the first worker that connects hands its socket
// over by one word (the taker sets the slot's socket to -1) and every later
// one closes its own within a second. Timings on these threads count 1 ms
// sleeps rather than read the program clock, so that a test that holds the
// program clock still cannot hold a worker for ever.
#include "net/master.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/checksum.h"
#include "base/debuglog.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "net/framing.h"
#include "net/meetingroom.h"
#include "net/session.h"
#include "platform/bytes.h"
#include "platform/threads.h"
#include "shell/mainloop.h"
#include "shell/helpscreen.h"
#include "shell/process.h"

std::atomic<int32_t> MasterError{0};
const uint16_t MasterPortTable[MASTER_PORT_COUNT] = {29339, 8080,  29309, 29319, 29329, 29349,
                                                     29359, 29369, 29379, 29389, 29399, 29409};
char MasterPassword[MASTER_PASSWORD_BYTES] = "";

namespace {

// Connect slots: one per candidate port, in table order.
enum SlotState : int32_t {
    SLOT_IDLE = 0,
    SLOT_CONNECTING = 1,
    SLOT_NO_SOCKET = 2,
    SLOT_BIND_FAILED = 3,
    SLOT_CONNECT_FAILED = 4,
    SLOT_CONNECTED = 5,
};
struct MasterConnectSlot {
    std::atomic<int32_t> socket{plat::NO_SOCKET};
    std::atomic<int32_t> state{SLOT_IDLE};
    uint16_t port = 0;
};
MasterConnectSlot g_slots[MASTER_PORT_COUNT];

// What the workers of a connect need: the resolved address and the bind.
std::atomic<uint32_t> g_masterIp{0};
std::atomic<int32_t> g_bind{0};
char g_bindIp[16];

// Guards the link record between a connect's hand-over and CloseMasterLink;
// a close counts a generation so that a connect that began before it does
// not bring the link up afterwards.
std::mutex g_linkMutex;
std::atomic<int32_t> g_linkUp{0};
uint32_t g_generation = 0;

constexpr int kStartEveryPasses = 2000;   // a new port after 2 s of 1 ms passes
constexpr int kHandOverPasses = 1000;     // a connected worker waits 1 s to be taken
constexpr uint8_t kRequestVersion = 4;
constexpr uint8_t kRequestModeFlag = 0x80;
constexpr uint16_t kProtocol = 37;

// The master server's name and, after a colon, the one port to use (0: the
// table's twelve).
void ParseMasterServer(char* name, int size, uint16_t* port) {
    SafeCopy(name, Options.masterServer, size);
    *port = 0;
    char* colon = std::strrchr(name, ':');
    if (!colon) return;
    *colon = 0;
    const int p = ParseInt(colon + 1);
    if (p > 0 && p <= 65535) *port = uint16_t(p);
}

void MasterConnectThread(void* arg) {
    const int i = int(reinterpret_cast<intptr_t>(arg));
    MasterConnectSlot& slot = g_slots[i];
    plat::SocketHandle s = plat::OpenTcpSocket();
    if (s == plat::NO_SOCKET) {
        slot.state = SLOT_NO_SOCKET;
        return;
    }
    if (g_bind && g_bindIp[0] >= '0' && g_bindIp[0] <= '9') {
        plat::NetAddress local{0, 0};
        if (!plat::ParseIpv4(g_bindIp, &local.ip) || !plat::BindSocket(s, local)) {
            plat::CloseSocket(s);
            slot.state = SLOT_BIND_FAILED;
            return;
        }
    }
    plat::SetNoDelay(s);
    if (!plat::ConnectSocket(s, plat::NetAddress{g_masterIp.load(), slot.port})) {
        plat::CloseSocket(s);
        slot.state = SLOT_CONNECT_FAILED;
        return;
    }
    slot.socket = s;
    slot.state = SLOT_CONNECTED;
    for (int pass = 0; pass < kHandOverPasses; ++pass) {
        plat::SleepMs(1);
        if (slot.socket.load() == plat::NO_SOCKET) {
            slot.state = SLOT_IDLE;
            return;
        }
    }
    // Nobody took it: a later answer than the winner's.
    int32_t mine = s;
    if (slot.socket.compare_exchange_strong(mine, plat::NO_SOCKET)) plat::CloseSocket(s);
    slot.state = SLOT_IDLE;
}

// A connect's failure, unless its user has gone since it began (a newer
// connect's outcome is not to be overwritten by an older one's).
int Fail(int32_t code, uint32_t generation) {
    std::lock_guard<std::mutex> hold(g_linkMutex);
    if (generation == g_generation) MasterError = code;
    return 0;
}

void CloseLinkRecord() {
    g_linkUp = 0;
    ConnRecord::Close(&MasterLink);
    ConnRecord::Clear(&MasterLink);
}

}  // namespace

void BuildMasterRequest(int mode, uint16_t salt, uint8_t* out) {
    std::memset(out, 0, MASTER_REQUEST_BYTES);
    std::memcpy(out, "VKR", 4);
    out[4] = kRequestVersion;
    out[6] = uint8_t((mode & 0x0F) | kRequestModeFlag);
    char* field = reinterpret_cast<char*>(out + 8);
    switch (mode) {
        case MASTER_LIST_HOSTS:
            std::memcpy(out + 8, NetVersionHeader, 4);
            plat::StoreLe32(out + 12, Options.rulesY);
            plat::StoreLe32(out + 16, Options.rulesN);
            plat::StoreLe32(out + 20, Options.flagsY);
            plat::StoreLe32(out + 24, Options.flagsN);
            plat::StoreLe32(out + 28, uint32_t(Options.mpFilter));
            break;
        case MASTER_FIND_HOST: SafeCopy(field, Options.serverName, 32); break;
        case MASTER_REGISTER_HOST:
            SafeCopy(field, Options.gameName, 32);
            out[7] = uint8_t((Options.gamePass[0] ? 0x01 : 0) | (HostModifiedCars ? 0x04 : 0) |
                             (Options.connToMaster == 2 ? 0x80 : 0));
            {
                const int port = ParseInt(Options.gamePort);
                plat::StoreLe16(out + 72, uint16_t(port > 0 && port <= 65535 ? port : 0));
            }
            break;
        case MASTER_FIND_USER: SafeCopy(field, Options.findUser, 24); break;
        case MASTER_UPDATE_REPORT: std::memcpy(out + 8, NetVersionHeader, 4); break;
        case MASTER_MEETING_ROOM: out[65] = uint8_t(MeetingRoomState.load()); break;
        default: break;
    }
    SafeCopy(reinterpret_cast<char*>(out + 40), LocalUserName, 24);
    out[64] = DedicatedMode ? MASTER_CLIENT_KIND_DEDICATED : MASTER_CLIENT_KIND;
    if (MasterPassword[0]) {
        uint32_t proof = salt;
        for (const char* c = MasterPassword; *c; ++c) proof = CrcAddByte(proof, uint8_t(*c));
        plat::StoreLe16(out + 66, salt);
        plat::StoreLe32(out + 68, proof);
    }
    plat::StoreLe16(out + 74, kProtocol);
}

bool MasterLinkUp() { return g_linkUp.load() != 0; }

int ConnectToMaster(int mode, int bind) {
    MasterError = MASTER_ERROR_NONE;
    g_bind = bind;
    SafeCopy(g_bindIp, Options.gameIp, sizeof g_bindIp);
    uint32_t generation;
    {
        std::lock_guard<std::mutex> hold(g_linkMutex);
        generation = g_generation;
    }
    char name[64];
    uint16_t onlyPort = 0;
    ParseMasterServer(name, sizeof name, &onlyPort);
    uint32_t ip = 0;
    if (!plat::ResolveIpv4(name, &ip)) return Fail(MASTER_ERROR_RESOLVE, generation);
    g_masterIp = ip;
    const int ports = onlyPort ? 1 : MASTER_PORT_COUNT;
    bool candidate[MASTER_PORT_COUNT] = {};
    for (int i = 0; i < ports; ++i) {
        // A worker whose socket an earlier connect took ends at its next
        // pass: its port is a candidate again once it has.
        for (int pass = 0; pass < kHandOverPasses && g_slots[i].state.load() == SLOT_CONNECTED &&
                           g_slots[i].socket.load() == plat::NO_SOCKET;
             ++pass)
            plat::SleepMs(1);
        const int32_t st = g_slots[i].state.load();
        if (st == SLOT_CONNECTING || st == SLOT_CONNECTED) continue;
        g_slots[i].state = SLOT_IDLE;
        g_slots[i].port = onlyPort ? onlyPort : MasterPortTable[i];
        candidate[i] = true;
    }
    int remembered = -1;
    for (int i = 0; i < ports && !onlyPort; ++i)
        if (MasterPortTable[i] == Options.masterPort) remembered = i;

    plat::SocketHandle won = plat::NO_SOCKET;
    uint16_t wonPort = 0;
    int lastStarted = -1;
    bool lastFailed = false;
    int sinceStart = 0;
    while (won == plat::NO_SOCKET) {
        if (lastStarted < 0 || lastFailed || sinceStart > kStartEveryPasses) {
            int next = -1;
            if (remembered >= 0 && candidate[remembered]) {
                next = remembered;
            } else {
                bool any = false;
                for (int i = 0; i < ports; ++i) any = any || candidate[i];
                if (!any) return Fail(MASTER_ERROR_NO_PORT, generation);
                do next = NextSharedRandom() % ports;
                while (!candidate[next]);
            }
            candidate[next] = false;
            g_slots[next].state = SLOT_CONNECTING;
            plat::Thread thread;
            if (plat::StartThread(&thread, MasterConnectThread, reinterpret_cast<void*>(intptr_t(next)))) {
                plat::DetachThread(&thread);
                lastStarted = next;
                lastFailed = false;
                sinceStart = 0;
            } else {
                g_slots[next].state = SLOT_IDLE;
            }
        }
        plat::SleepMs(1);
        ++sinceStart;
        for (int i = 0; i < ports; ++i) {
            const int32_t st = g_slots[i].state.load();
            if (st == SLOT_NO_SOCKET || st == SLOT_BIND_FAILED || st == SLOT_CONNECT_FAILED) {
                g_slots[i].state = SLOT_IDLE;
                if (i == lastStarted) lastFailed = true;
            } else if (st == SLOT_CONNECTED) {
                const int32_t s = g_slots[i].socket.exchange(plat::NO_SOCKET);
                if (s == plat::NO_SOCKET) continue;
                won = s;
                wonPort = g_slots[i].port;
                if (!onlyPort) Options.masterPort = wonPort;
                break;
            }
        }
    }

    std::lock_guard<std::mutex> hold(g_linkMutex);
    if (generation != g_generation) {
        // The link was closed while this connect ran: its user has gone.
        plat::CloseSocket(won);
        return 0;
    }
    ConnRecord::Close(&MasterLink);
    ConnRecord::Clear(&MasterLink);
    MasterLink.socket = won;
    MasterLink.peer = plat::NetAddress{ip, wonPort};
    if (!plat::SetNonBlocking(won)) {
        MasterError = MASTER_ERROR_SELECT;
        CloseLinkRecord();
        return 0;
    }
    MasterLink.selectedEvents = CONN_EVENTS_STREAM;
    plat::FormatIpv4(ip, MasterLink.addressText, CONN_ADDRESS_TEXT);
    if (!SendMasterRequest(mode)) return 0;
    g_linkUp = 1;
    return 1;
}

void MasterThreadMain(void* mode) { ConnectToMaster(int(reinterpret_cast<intptr_t>(mode)), 0); }

bool StartMasterThread(int mode) {
    MasterError = MASTER_ERROR_NONE;
    plat::Thread thread;
    if (!plat::StartThread(&thread, MasterThreadMain, reinterpret_cast<void*>(intptr_t(mode)))) return false;
    plat::DetachThread(&thread);
    return true;
}

int SendMasterRequest(int mode) {
    uint8_t request[MASTER_REQUEST_BYTES];
    BuildMasterRequest(mode, MasterPassword[0] ? NextSharedRandom() : 0, request);
    MasterLink.sending = 1;
    ConnRecord::SendFramed(&MasterLink, request, MASTER_REQUEST_BYTES);
    if (MasterLink.sending) return 1;
    MasterError = MASTER_ERROR_SEND;
    CloseLinkRecord();
    return 0;
}

int SendMasterTiny(uint8_t b) {
    if (MasterLink.socket == plat::NO_SOCKET) return 0;
    const uint8_t frame[2] = {1, b};
    if (plat::SendSocket(MasterLink.socket, frame, 2) == 2) return 1;
    SocketErrorName(-1, nullptr, true, "NET ERROR :");
    CloseMasterLink();
    return 0;
}

int PollMaster(NetFrameHandler handler) {
    ConnRecord* r = &MasterLink;
    if (r->socket == plat::NO_SOCKET) return 0;
    const int events = plat::PollSocket(r->socket, CONN_EVENTS_STREAM);
    if (events < 0) {
        CloseMasterLink();
        return 0;
    }
    if (events & plat::SOCKET_READ) {
        const int room = CONN_RECEIVE_BYTES - r->receivedCount;
        if (room > 0) {
            const int got = plat::ReceiveSocket(r->socket, r->receiveBuffer + r->receivedCount, room);
            const bool waiting = got < 0 && plat::LastSocketError() == plat::SOCKERR_WOULDBLOCK;
            if (!waiting && (got < 1 || ReceiveFramedPackets(r, -1, got, handler))) {
                CloseMasterLink();
                return 0;
            }
        } else if (ReceiveFramedPackets(r, -1, 0, handler)) {
            CloseMasterLink();
            return 0;
        }
        if (r->socket == plat::NO_SOCKET) return 0;  // the handler closed it
        // A peer that sent its last frame and closed: both show together.
        if (plat::PollSocket(r->socket, CONN_EVENTS_STREAM) & plat::SOCKET_CLOSE) {
            CloseMasterLink();
            return 0;
        }
        return 1;
    }
    if (events & plat::SOCKET_CLOSE) {
        CloseMasterLink();
        return 0;
    }
    return 1;
}

void CloseMasterLink() {
    std::lock_guard<std::mutex> hold(g_linkMutex);
    ++g_generation;
    CloseLinkRecord();
    MeetingRoomState = ROOM_OUTSIDE;
}

int SendMasterPacket(int type, const uint8_t* data, int length, int connection) {
    if (length < 0 || length > MASTER_PACKET_MOST_DATA || (length > 0 && !data)) return 0;
    if (MasterLink.socket == plat::NO_SOCKET) return 0;
    if (connection >= 0 && connection < SESSION_CONNECTIONS)
        Session.connections[connection].onlineReportDeadline = ProgramTimeMs + MASTER_ONLINE_REPORT_MS;
    uint8_t packet[MASTER_PACKET_MOST_DATA + 6];
    packet[0] = uint8_t(length + 5);
    std::memcpy(packet + 1, "VXP", 3);
    packet[4] = 0;
    packet[5] = uint8_t(type);
    if (length > 0) std::memcpy(packet + 6, data, size_t(length));
    if (plat::SendSocket(MasterLink.socket, packet, length + 6) >= 1) return 1;
    SocketErrorName(-1, nullptr, true, "NET ERROR :");
    CloseMasterLink();
    return 0;
}

int SendMasterFramed(const uint8_t* data, int length) {
    if (MasterLink.socket == plat::NO_SOCKET) return 0;
    MasterLink.sending = 1;
    ConnRecord::SendFramed(&MasterLink, data, length);
    if (MasterLink.sending && MasterLink.socket != plat::NO_SOCKET) return 1;
    CloseMasterLink();
    return 0;
}

void ReportRefusedGuest(const ConnRecord* guest, uint8_t reason) {
    uint8_t data[68] = {};
    SafeCopy(reinterpret_cast<char*>(data), Options.gameName, 32);
    if (guest) {
        // The address as its four dotted numbers, first number first.
        for (int b = 0; b < 4; ++b) data[32 + b] = uint8_t(guest->peer.ip >> (24 - 8 * b));
        plat::StoreLe32(data + 36, guest->masterTicket);
        SafeCopy(reinterpret_cast<char*>(data + 40), guest->userName, 24);
    }
    data[64] = reason;
    SendMasterPacket(MASTER_PACKET_REFUSED_GUEST, data, sizeof data);
}

const char* MasterErrorText(int code) {
    switch (code) {
        case MASTER_ERROR_RESOLVE: return "Could not resolve address of master server";
        case MASTER_ERROR_NO_PORT: return "Could not connect to master server";
        case MASTER_ERROR_SELECT: return "ConnectToMaster : WSAEventSelect failed";
        case MASTER_ERROR_SEND: return "ConnectToMaster : failed to send data";
        default: return nullptr;
    }
}

void ShowMasterError(ScreenProcess* screen) {
    const int code = MasterError.load();
    const char* text = MasterErrorText(code);
    if (!text) return;
    Log(text);
    // Without graphics nobody could leave a help screen: a message then.
    if (screen && GraphicsEnabled && (code == MASTER_ERROR_RESOLVE || code == MASTER_ERROR_NO_PORT)) {
        if (ScreenProcess* help = CreateHelpScreen(screen, text, "master_help", HELP_MODE_BACK)) {
            AddSub(screen, help);
            return;
        }
    }
    ShowMessage(screen, text);
}
