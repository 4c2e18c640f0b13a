// The host's side of joining: accepting, the joining stages and their
// time-outs, the password challenge, the track, the queue, the UDP test,
// the admission and the new-user packet; lost connections; UCIDs; host
// queries.
//
// Challenges, answers and passwords never reach a message or the log.
#include "net/hostjoin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/checksum.h"
#include "base/colour.h"
#include "base/debuglog.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/carcatalogue.h"
#include "net/bans.h"
#include "net/controlpackets.h"
#include "net/flow.h"
#include "net/framing.h"
#include "net/mprace.h"
#include "net/newconn.h"
#include "net/packetcheck.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "platform/bytes.h"
#include "race/services.h"
#include "race/session.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"
#include "world/world.h"

const uint8_t UdpTestText[4] = {'V', 'K', 'R', 0};
CatchUpRecord CatchUp = {};
AnnouncedGuest AnnouncedGuests[ANNOUNCED_GUESTS];
uint32_t LastAdmissionEndMs = 0;
uint32_t ProtectedNetTime = 0;
int32_t ProtectedFlowSteps = 0;

void FlushAndCheckConnections();

namespace {

// Numbered messages of the refusals.
constexpr int kMsgHostFull = 0, kMsgLoadingTrack = 1, kMsgUnauthorised = 5, kMsgUnknownError = 13,
              kMsgWrongPassword = 17, kMsgRefused = 25, kMsgOtherVersion = 26, kMsgUnknownCar = 44,
              kMsgNoUdp = 57;
// Packet lengths of the exchange.
constexpr int kOkBytes = 2, kRequestBytes = 4, kRefusalBytes = 32, kTrackBytes = 44, kTrackWelcomeBytes = 244,
              kRulesBytes = 16, kHostInfoBytes = 68, kSkinChunkBytes = 196, kNewUserBytes = 68;
constexpr int kSkinsPerChunk = 8, kSkinEntryBytes = 24;
constexpr int kLanguages = 37;
constexpr int kRecentUcids = SESSION_RECENT_IDS;
// Host query parts.
constexpr int kQueryBytes = 12, kQueryRefusalBytes = 36;
constexpr uint32_t kHostFlagDedicated = 1, kHostFlagQualify = 4, kHostFlagPassword = 8;

const Colour& Info() { return InterfacePalette[PAL_INFO]; }
const Colour& ErrorColour() { return InterfacePalette[PAL_ERROR]; }

// A joining event: shown while network messages are on or on a dedicated
// host, and always logged.
void Note(const char* text) {
    const bool shown = NetDebugMessages || DedicatedMode;
    if (shown) Msg(text, Info());
    if (!shown || !MessageLogging) Log(text);
}
void Note2(const char* text, const char* address) {
    char line[160];
    std::snprintf(line, sizeof line, "%s %s", text, address);
    Note(line);
}
void NoteF(const char* format, int value) {
    char line[160];
    std::snprintf(line, sizeof line, format, value);
    Note(line);
}

ConnRecord* Joining(int i) { return &ConnTable.records[CONN_TABLE_SIZE - 1 - i]; }

void CloseWith(ConnRecord* r, const char* text) {
    Note2(text, r->addressText);
    ConnRecord::CloseSocket(r);
}

// A framed packet straight on the socket; false (and the socket closed with
// the failure's text) when it did not go.
bool SendNow(ConnRecord* r, const uint8_t* data, int length, const char* failure) {
    r->sending = 1;
    ConnRecord::SendFramed(r, data, length);
    if (r->sending) return true;
    if (failure) Note2(failure, r->addressText);
    ConnRecord::CloseSocket(r);
    return false;
}

uint32_t HostFlagsWord() {
    uint32_t f = DedicatedMode ? kHostFlagDedicated : 0;
    if (CanQualify()) f |= kHostFlagQualify;
    if (Options.gamePass[0]) f |= kHostFlagPassword;
    return f;
}

uint32_t NewChallenge() {
    const uint32_t r = NextSharedRandom();
    uint32_t c = (r << 16) | (ProgramTimeMs & 0xFFFEu);
    if (Options.gamePass[0]) c |= 1;
    return c ? c : 2;  // 0 means "no challenge"
}

int CountJoiningWith(int leastStage, bool withoutAdmin) {
    int n = 0;
    for (int i = 0; i < ConnTable.joining; ++i) {
        const ConnRecord* r = Joining(i);
        if (r->requestStage >= leastStage && (!withoutAdmin || !r->adminAccepted)) ++n;
    }
    return n;
}

int CountAdmittedWithoutAdmin() {
    int n = 0;
    for (int i = 0; i < ConnTable.admitted; ++i) n += ConnTable.records[i].adminAccepted == 0;
    return n;
}

void RemoveJoiningAt(int i) {
    ConnRecord::Close(Joining(i));
    for (int k = i; k + 1 < ConnTable.joining; ++k)
        std::memcpy(static_cast<void*>(Joining(k)), Joining(k + 1), sizeof(ConnRecord));
    --ConnTable.joining;
    ConnRecord::Clear(Joining(ConnTable.joining));
}

// The guest told OK whose UDP test is awaited.
ConnRecord* GuestAwaitingUdp() {
    for (int i = 0; i < ConnTable.joining; ++i)
        if (Joining(i)->udpState == 1 && Joining(i)->socket != plat::NO_SOCKET) return Joining(i);
    return nullptr;
}

void Handshake(ConnRecord* r, int n, const uint8_t* p) {
    const uint8_t purpose = p[5];
    if (p[0] != NetVersionHeader[0] || p[1] != NetVersionHeader[1]) {
        RefuseGuest(r, EnglishNumberedMessage(kMsgOtherVersion));
        return;
    }
    r->protocolVersion = uint16_t(p[2] + 256 * p[3]);
    if (plat::LoadLe16(p + 6) != NET_PROTOCOL) {
        CloseWith(r, "Wrong game code :");
        return;
    }
    if (r->welcomeState == 0 && HostWelcomeText[0]) r->welcomeState = 1;
    // A guest announced by the master server, or one that joined directly
    // with its user name, has its user name: it counts as matched.
    bool matched = r->masterTicket != 0 || r->userName[0] != 0;
    int effective = purpose;
    if (purpose == HANDSHAKE_DIRECT_JOIN) {
        if (!IsLocalNetworkAddress(r->addressText)) {
            ConnRecord::CloseSocket(r);
            return;
        }
        std::memcpy(r->userName, p + 12, CONN_USER_NAME);
        r->userName[CONN_USER_NAME - 1] = 0;
        matched = true;
        effective = HANDSHAKE_SEND_TRACK;
    }
    if (effective == HANDSHAKE_ALIVE) {
        Note("Connecting guest still alive");
        r->lastActivity = ProgramTimeMs;
        return;
    }
    if (n == 12) {
        char text[kRefusalBytes];
        std::snprintf(text, sizeof text, "Host is version %d.%d%c", NetVersionHeader[0], NetVersionHeader[1],
                      char(NetVersionHeader[2]));
        RefuseGuest(r, text);
        return;
    }
    if (Options.connToMaster && !matched) {
        if (n != 20 || effective != HANDSHAKE_SEND_TRACK) {
            CloseWith(r, "Unknown protocol :");
            return;
        }
        const int at = FindAnnouncedGuest(plat::LoadLe32(p + 12), plat::LoadLe16(p + 16), plat::LoadLe16(p + 18));
        if (at < 0) {
            RefuseGuest(r, EnglishNumberedMessage(kMsgUnauthorised));
            return;
        }
        r->masterTicket = AnnouncedGuests[at].ticket;
        std::memcpy(r->userName, AnnouncedGuests[at].userName, CONN_USER_NAME);
        r->userName[CONN_USER_NAME - 1] = 0;
        AnnouncedGuests[at] = AnnouncedGuest{};
    }
    if (effective == HANDSHAKE_SEND_TRACK)
        SendTrack(r, plat::LoadLe32(p + 8));
    else
        ConnectGuest(r);
}

}  // namespace

// ---- Catch-up buffer --------------------------------------------------------------

void AppendCatchUp(const uint8_t* frame, int length) {
    if (!frame || length <= 0) return;
    if (CatchUp.length + length > CatchUp.capacity) {
        int capacity = CatchUp.capacity ? CatchUp.capacity : 1024;
        while (capacity < CatchUp.length + length) capacity *= 2;
        uint8_t* grown = static_cast<uint8_t*>(std::realloc(CatchUp.data, size_t(capacity)));
        if (!grown) {
            NetReport("Catch-up buffer : out of memory");
            return;
        }
        CatchUp.data = grown;
        CatchUp.capacity = capacity;
    }
    std::memcpy(CatchUp.data + CatchUp.length, frame, size_t(length));
    CatchUp.length += length;
}

void ClearCatchUpBuffer() {
    std::free(CatchUp.data);
    CatchUp = CatchUpRecord{};
}

// ---- Announced guests -------------------------------------------------------------

int AddAnnouncedGuest(const AnnouncedGuest& entry) {
    char name[CONN_USER_NAME];
    SafeCopy(name, entry.userName, sizeof name);
    if (IsUserBanned(name)) return 1;
    if (ConnectionsInUse() >= HostMaxConnections()) return 2;
    std::memmove(&AnnouncedGuests[0], &AnnouncedGuests[1], sizeof AnnouncedGuests[0] * (ANNOUNCED_GUESTS - 1));
    AnnouncedGuests[ANNOUNCED_GUESTS - 1] = entry;
    return 0;
}

int FindAnnouncedGuest(uint32_t ticket, uint16_t word1, uint16_t word2) {
    for (int i = ANNOUNCED_GUESTS - 1; i >= 0; --i) {
        const AnnouncedGuest& g = AnnouncedGuests[i];
        if (g.ticket && g.ticket == ticket && g.word1 == word1 && g.word2 == word2) return i;
    }
    return -1;
}

// ---- Counts -------------------------------------------------------------------------

int HostMaxConnections() {
    const int n = Options.maxConns;
    return n < 2 ? 2 : (n > MAX_CONNECTIONS ? MAX_CONNECTIONS : n);
}

int ConnectionsInUse() { return ConnTable.admitted + CountJoiningWith(2, false) + 1; }

int FreeAdminSlots() {
    int accepted = 0;
    for (int i = 0; i < ConnTable.admitted; ++i) accepted += ConnTable.records[i].adminAccepted != 0;
    const int free = Options.adminSlots - accepted;
    return free > 0 ? free : 0;
}

bool IsLocalNetworkAddress(const char* text) {
    uint32_t ip = 0;
    if (!text || !plat::ParseIpv4(text, &ip)) return false;
    const uint32_t a = ip >> 24, b = (ip >> 16) & 255;
    if (a == 10) return true;
    if (ip == plat::IPV4_LOOPBACK) return true;
    if (a == 172 && b >= 16 && b <= 31) return true;
    return a == 192 && b == 168;
}

// ---- UCIDs --------------------------------------------------------------------------

void RememberUCID(uint8_t u) {
    if (u == 0) return;
    uint8_t* list = Session.recentUcids;
    int at = kRecentUcids - 1;
    for (int i = 0; i < kRecentUcids; ++i)
        if (list[i] == u) {
            at = i;
            break;
        }
    std::memmove(list + 1, list, size_t(at));
    list[0] = u;
}

uint8_t AllocateUCID() {
    for (int u = 1; u < 256; ++u) {
        bool used = false;
        for (int i = 0; i < SessionConnCount() && !used; ++i) used = Session.connections[i].ucid == u;
        for (int i = 0; i < kRecentUcids && !used; ++i) used = Session.recentUcids[i] == u;
        if (used) continue;
        RememberUCID(uint8_t(u));
        return uint8_t(u);
    }
    return 0;
}

// ---- Polling ------------------------------------------------------------------------

void AcceptGuests(ScreenProcess* screen, NetFrameHandler handler) {
    if (HostListenSocket != plat::NO_SOCKET) {
        const int events = plat::PollSocket(HostListenSocket, plat::SOCKET_ACCEPT);
        if (events < 0) {
            ShowMessage(screen, "WSAEnumNetworkEvents failed");
            NetReset();
            return;
        }
        // Every waiting connection, one poll each.
        for (int k = 0; k < 16 && (events & plat::SOCKET_ACCEPT); ++k) {
            plat::NetAddress peer{};
            const plat::SocketHandle s = plat::AcceptSocket(HostListenSocket, &peer);
            if (s == plat::NO_SOCKET) {
                if (k == 0 && plat::LastSocketError() != plat::SOCKERR_WOULDBLOCK) NetReport("Accept failed");
                break;
            }
            char address[CONN_ADDRESS_TEXT];
            plat::FormatIpv4(peer.ip, address, sizeof address);
            if (FloodCheck(peer.ip)) {
                Note2("Excess :", address);
                plat::CloseSocket(s);
                continue;
            }
            if (Session.sessionEndRequest || ConnTable.admitted + ConnTable.joining >= JOIN_RECORD_LIMIT) {
                Note2("Too many clients", address);
                plat::CloseSocket(s);
                continue;
            }
            ConnRecord* r = Joining(ConnTable.joining);
            ConnRecord::Clear(r);
            r->socket = s;
            r->peer = peer;
            r->selectedEvents = CONN_EVENTS_STREAM;
            plat::SetNoDelay(s);
            SafeCopy(r->addressText, address, CONN_ADDRESS_TEXT);
            r->joinStage = 1;
            r->lastActivity = ProgramTimeMs;
            ++ConnTable.joining;
            Note2("Accept :", address);
        }
    }
    for (int i = 0; i < ConnTable.admitted; ++i) {
        ConnRecord* r = &ConnTable.records[i];
        if (r->socket != plat::NO_SOCKET) ConnRecord::Receive(r, handler);
    }
    for (int i = 0; i < ConnTable.joining;) {
        ConnRecord* r = Joining(i);
        if (r->socket != plat::NO_SOCKET) ReadJoiningGuest(r, i);
        if (Joining(i)->socket == plat::NO_SOCKET) {
            RemoveJoiningAt(i);
            continue;
        }
        ++i;
    }
    if (NewGuest == JS_HOST_INFO_SENT && ConnTable.admitted > 0) {
        const ConnRecord& g = ConnTable.records[ConnTable.admitted - 1];
        if (ProgramTimeMs - g.lastActivity > JOIN_HOST_INFO_TIMEOUT_MS) CancelGuestJoin();
    }
}

void ReadJoiningGuest(ConnRecord* r, int i) {
    const int events = plat::PollSocket(r->socket, r->selectedEvents);
    if (events < 0) {
        ConnRecord::CloseSocket(r);
        return;
    }
    if (events & plat::SOCKET_READ) {
        const int room = CONN_RECEIVE_BYTES - r->receivedCount;
        const int got = room > 0 ? plat::ReceiveSocket(r->socket, r->receiveBuffer + r->receivedCount, room) : 0;
        if (got < 1 && !(got < 0 && plat::LastSocketError() == plat::SOCKERR_WOULDBLOCK)) {
            ConnRecord::CloseSocket(r);
            return;
        }
        if (got > 0) {
            if (NetDebugMessages) {
                char line[80];
                std::snprintf(line, sizeof line, "Received %d : %s", got, r->addressText);
                NetDebugMsg(line, Info());
            }
            if (ReceiveFramedPackets(r, i, got, OnJoiningGuestPacket)) {
                CloseWith(r, "Unknown protocol :");
                return;
            }
        }
        return;
    }
    if (events & plat::SOCKET_CLOSE) {
        ConnRecord::CloseSocket(r);
        return;
    }
    const uint32_t age = ProgramTimeMs - r->lastActivity;
    switch (r->joinStage) {
        case 0:
            if (age > JOIN_STAGE_TIMEOUT_MS) {
                NoteF("New guest timed out (%d)", 0);
                ConnRecord::CloseSocket(r);
            }
            break;
        case 1:
            if (age <= JOIN_STAGE_TIMEOUT_MS) break;
            if (r->udpState == 0) {
                NoteF("New guest timed out (%d)", 1);
                ConnRecord::CloseSocket(r);
            } else {
                Note("Did not receive UDP packet from new guest");
                RefuseGuest(r, EnglishNumberedMessage(kMsgNoUdp));
            }
            break;
        case 2:
            if (int32_t(age) < 0 || age > JOIN_LOADING_TIMEOUT_MS) {
                NoteF("New guest timed out (%d)", 2);
                ConnRecord::CloseSocket(r);
            }
            break;
        default: break;
    }
}

void OnJoiningGuestPacket(int i, int n, const uint8_t* p) {
    if (i < 0 || i >= ConnTable.joining) return;
    ConnRecord* r = Joining(i);
    if (n < 4 || n > 52) {
        CloseWith(r, "Unknown protocol :");
        return;
    }
    if (n == 4) {
        if (p[0] == 1) {
            Note2("Send Skins :", r->addressText);
            SendSkinInfo(r);
        } else {
            Note2("Unknown :", r->addressText);
        }
        return;
    }
    if (n == kRulesBytes) {
        if (r->udpState != 2) {
            Note2("Unexpected reply", r->addressText);
            ConnRecord::CloseSocket(r);
            return;
        }
        r->lastActivity = ProgramTimeMs;
        r->udpState = 0;
        if (AnyConnectionLeaving()) {
            r->joinStage = 2;
            r->udpAddress = plat::NetAddress{};
            NewGuest = JS_NONE;
            const uint8_t wait[kOkBytes] = {0, 1};
            Note("Last second delay");
            SendNow(r, wait, kOkBytes, "Send delay failed");
            return;
        }
        if (CheckUserName(r->userName) != 0) {
            char line[96];
            std::snprintf(line, sizeof line, "Incomplete guest (%d) :", 2);
            CloseWith(r, line);
            NewGuest = JS_NONE;
            return;
        }
        ConnRecord::SendUdp(r, "UDP TEST", UdpTestText, 4);
        AdmitGuest(r);
        return;
    }
    if (n != 12 && n != 20 && n != 52) {
        CloseWith(r, "Unknown protocol :");
        return;
    }
    const uint8_t purpose = p[5];
    if (purpose != HANDSHAKE_CONNECT && purpose != HANDSHAKE_SEND_TRACK && purpose != HANDSHAKE_ALIVE &&
        purpose != HANDSHAKE_DIRECT_JOIN) {
        CloseWith(r, "Unknown protocol :");
        return;
    }
    if (NetDebugMessages || DedicatedMode) {
        const char* tag = purpose == HANDSHAKE_CONNECT ? "Connect :"
                          : purpose == HANDSHAKE_ALIVE ? "Alive :"
                                                       : "Send Track :";
        Note2(tag, r->addressText);
    }
    // Each purpose has its one form.
    const int form = purpose == HANDSHAKE_ALIVE ? 12 : purpose == HANDSHAKE_DIRECT_JOIN ? 52 : 20;
    if (n == 52 || purpose == HANDSHAKE_DIRECT_JOIN) {
        if (n != form || p[35] != 0) {
            CloseWith(r, "Unknown protocol :");
            return;
        }
        char name[CONN_USER_NAME];
        SafeCopy(name, reinterpret_cast<const char*>(p + 12), sizeof name);
        if (IsUserBanned(name)) {
            RefuseGuest(r, EnglishNumberedMessage(kMsgRefused));
            return;
        }
    }
    Handshake(r, n, p);
}

// ---- The exchange --------------------------------------------------------------------

void RefuseGuest(ConnRecord* r, const char* text) {
    uint8_t packet[kRefusalBytes] = {};
    SafeCopy(reinterpret_cast<char*>(packet), text ? text : "", kRefusalBytes);
    Note2("Can't add guest -", text ? text : "");
    SendNow(r, packet, kRefusalBytes, nullptr);
    ConnRecord::CloseSocket(r);
}

void SendTrack(ConnRecord* r, uint32_t answer) {
    r->lastActivity = ProgramTimeMs;
    r->sending = 1;
    if (r->requestStage < 2) {
        const int most = HostMaxConnections();
        if (ConnectionsInUse() >= most) {
            RefuseGuest(r, EnglishNumberedMessage(kMsgHostFull));
            return;
        }
        if (Options.gamePass[0] || Options.gameAdmin[0]) {
            if (answer == 0) {
                if (r->requestStage == 0) {
                    r->challenge = NewChallenge();
                    uint8_t request[kRequestBytes];
                    plat::StoreLe32(request, r->challenge);
                    if (!SendNow(r, request, kRequestBytes, "Send request failed")) return;
                    r->requestStage = 1;
                } else {
                    ConnRecord::CloseSocket(r);
                }
                return;
            }
            if (r->challenge == 0) {
                CloseWith(r, "Unknown protocol :");
                return;
            }
            bool admin = false;
            if (Options.gameAdmin[0] && answer == CrcAddString(r->challenge, Options.gameAdmin)) {
                r->adminAccepted = 1;
                admin = true;
            }
            if (!admin) {
                // The reserved places are the admins': an admin in one of
                // them takes nothing from the other guests.
                if (Options.adminSlots > 0 &&
                    CountAdmittedWithoutAdmin() + CountJoiningWith(2, true) >= most - Options.adminSlots - 1) {
                    RefuseGuest(r, EnglishNumberedMessage(kMsgHostFull));
                    return;
                }
                if (answer != CrcAddString(r->challenge, Options.gamePass)) {
                    RefuseGuest(r, EnglishNumberedMessage(kMsgWrongPassword));
                    return;
                }
            }
        }
    }
    uint8_t packet[kTrackWelcomeBytes] = {};
    const RaceSession* race = CurrentRace;
    packet[0] = uint8_t(race && race->playerCount > 0 ? 1 : 0);
    packet[1] = Session.configuration;
    packet[2] = Session.variant;
    packet[3] = Session.environment;
    plat::StoreLe32(packet + 4, Session.hostOptions);
    plat::StoreLe32(packet + 8, HostFlagsWord());
    SafeCopy(reinterpret_cast<char*>(packet + 12), Session.trackName, 32);
    int length = kTrackBytes;
    if (r->welcomeState == 1) {
        SafeCopy(reinterpret_cast<char*>(packet + kTrackBytes), HostWelcomeText, HOST_WELCOME_BYTES);
        packet[kTrackWelcomeBytes - 1] = 0;
        length = kTrackWelcomeBytes;
        r->welcomeState = 2;
    }
    if (!SendNow(r, packet, length, "Send track failed")) return;
    r->requestStage = 2;
    r->joinStage = 2;
}

void ConnectGuest(ConnRecord* r) {
    if (r->requestStage < 2) {
        CloseWith(r, "Rejected unverified guest");
        return;
    }
    if (CheckUserName(r->userName) != 0) {
        char line[64];
        std::snprintf(line, sizeof line, "Incomplete guest (%d) :", 1);
        CloseWith(r, line);
        return;
    }
    if (IsChangingTrack()) {
        RefuseGuest(r, EnglishNumberedMessage(kMsgLoadingTrack));
        return;
    }
    r->lastActivity = ProgramTimeMs;
    r->requestStage = 3;
    // The guests nearer the end of the table came first.
    const int self = int(&ConnTable.records[CONN_TABLE_SIZE - 1] - r);
    int ahead = 0;
    bool anyAccepted = false;
    for (int k = 0; k < self; ++k) {
        const ConnRecord* o = Joining(k);
        if (o->socket == plat::NO_SOCKET || o->requestStage < 2) continue;
        ++ahead;
        anyAccepted |= o->requestStage == 3;
    }
    int q = 1 + ahead;
    if (!anyAccepted && NewGuest == JS_NONE && ProgramTimeMs - LastAdmissionEndMs > JOIN_ADMISSION_GAP_MS &&
        !AnyConnectionLeaving())
        q = 0;
    const uint8_t ok[kOkBytes] = {uint8_t(Options.connToMaster), uint8_t(q)};
    if (!SendNow(r, ok, kOkBytes, "Send OK failed")) return;
    if (q == 0) {
        Note("Sent OK to new guest");
        r->joinStage = 1;
        NewGuest = JS_OK_SENT;
        r->udpState = 1;
    } else {
        NoteF("Queue position %d", q);
        r->requestStage = 2;  // asks again every second
    }
}

void OnUdpTest(const plat::NetAddress& from) {
    if (NewGuest != JS_OK_SENT) return;
    ConnRecord* r = GuestAwaitingUdp();
    if (!r) return;
    // The UDP path is the TCP peer's own: a datagram from another address
    // does not name the guest's path.
    if (from.ip != r->peer.ip) {
        Note2("UDP test from another address than", r->addressText);
        return;
    }
    r->udpAddress = from;
    r->udpState = 2;
    r->lastActivity = ProgramTimeMs;
    uint8_t rules[kRulesBytes] = {};
    plat::StoreLe32(rules, Session.carMask);
    plat::StoreLe32(rules + 4, Session.sessionFlags);
    rules[10] = Session.connectionOptions;
    SendNow(r, rules, kRulesBytes, "Send rules failed");
}

void AdmitGuest(ConnRecord* r) {
    r->receivedCount = 0;
    ForgetFrameCutting(r);
    if (ConnTable.admitted >= CONN_TABLE_SIZE - ConnTable.joining) {
        ConnRecord::CloseSocket(r);
        return;
    }
    const int at = ConnTable.admitted;
    ConnRecord* a = &ConnTable.records[at];
    std::memcpy(static_cast<void*>(a), r, sizeof *r);
    ConnRecord::Clear(r);  // the joining position is empty now; its socket is the admitted one's
    a->sendBuffer = TcpSendBuffer{};
    if (!TcpSendBuffer::Init(&a->sendBuffer)) {
        Note("Error sending host info");
        ConnRecord::Close(a);
        ConnRecord::Clear(a);
        NewGuest = JS_NONE;
        return;
    }
    uint8_t info[kHostInfoBytes] = {};
    SafeCopy(reinterpret_cast<char*>(info), Options.gameName, 32);
    info[32] = 0;
    info[33] = Session.configuration;
    info[34] = Session.variant;
    info[35] = Session.environment;
    SafeCopy(reinterpret_cast<char*>(info + 36), Session.trackName, 32);
    a->sending = 1;
    ++ConnTable.admitted;
    QueueRawFrame(at, info, kHostInfoBytes);
    ConnRecord::Flush(a, false);
    if (a->socket == plat::NO_SOCKET) {
        Note("Error sending host info");
        --ConnTable.admitted;
        ConnRecord::Close(a);
        ConnRecord::Clear(a);
        NewGuest = JS_NONE;
        return;
    }
    Note("Sent host info to new guest");
    NewGuest = JS_HOST_INFO_SENT;
    a->positionRoute = 2;
    a->connectionNumber = uint8_t(ConnTable.admitted);
    a->sending = 0;
    a->lastActivity = ProgramTimeMs;
    ConnRecord::SendUdp(a, "UDP TEST", UdpTestText, 4);
}

void RefuseNewUser(int message) {
    if (ConnTable.admitted < 1) return;
    const int at = ConnTable.admitted - 1;
    ConnRecord* r = &ConnTable.records[at];
    uint8_t packet[68] = {MP_HOST_TEXT, 0, 0, 0};
    SafeCopy(reinterpret_cast<char*>(packet + 4), EnglishNumberedMessage(message), 64);
    const uint8_t was = r->sending;
    r->sending = 1;
    QueueRawFrame(at, packet, 68);
    r->sending = was;
    Msg(NumberedMessage(message), ErrorColour());
    ConnRecord::Flush(r, false);
    ConnRecord::CloseSocket(r);
}

void OnNewUserPacket(const uint8_t* p, int n) {
    if (ConnTable.admitted < 1) return;
    ConnRecord* r = &ConnTable.records[ConnTable.admitted - 1];
    if (r->socket == plat::NO_SOCKET || r->connectionNumber != SessionConnCount()) return;
    if (!CurrentWorld || CurrentWorld->IsLoading() || n != kNewUserBytes || p[0] != MP_NEW_USER || NewGuest != JS_HOST_INFO_SENT || p[27] != 0 ||
        p[67] != 0) {
        RefuseNewUser(kMsgUnknownError);
        return;
    }
    char car[32];
    SafeCopy(car, reinterpret_cast<const char*>(p + 36), sizeof car);
    if (car[0] && FindCarByName(car) < 0) {
        RefuseNewUser(kMsgUnknownCar);
        return;
    }
    r->joinStage = 0;
    if (p[3] < kLanguages) r->languageIndex = p[3];
    uint8_t block[32];
    std::memcpy(block, p + 4, 32);
    char name[SESSION_NAME_BYTES];
    SafeCopy(name, reinterpret_cast<const char*>(block), sizeof name);
    if (CheckUserName(r->userName) != 0 || !name[0]) {
        Note2("Incomplete guest (3) :", r->addressText);
        RefuseNewUser(kMsgUnknownError);
        return;
    }
    if (IsChangingTrack()) {
        RefuseNewUser(kMsgLoadingTrack);
        return;
    }
    // A driver name in use becomes the user name, then the user name with a
    // number.
    if (IsNameUsedByOtherConnection(name, -1)) {
        SafeCopy(name, r->userName, sizeof name);
        for (int k = 1; IsNameUsedByOtherConnection(name, -1) && k < 100; ++k) {
            char numbered[SESSION_NAME_BYTES + 8];
            std::snprintf(numbered, sizeof numbered, "%.20s%d", r->userName, k);
            SafeCopy(name, numbered, sizeof name);
        }
        std::memset(block, 0, SESSION_NAME_BYTES);
        std::memcpy(block, name, std::strlen(name));
    }
    r->lastActivity = 0;
    r->ucid = AllocateUCID();
    ConnRecord::SendUdp(r, "UDP TEST", UdpTestText, 4);
    uint8_t added[60] = {MP_CONNECTION_ADDED, r->ucid, r->adminAccepted, 0};
    std::memcpy(added + 4, block, 32);
    added[4 + SESSION_NAME_BYTES - 1] = 0;
    SafeCopy(reinterpret_cast<char*>(added + 36), r->userName, SESSION_NAME_BYTES);
    QueueGamePacket(added, 60);
    uint8_t selected[36] = {MP_SELECTED_CAR, r->ucid, 0, 0};
    SafeCopy(reinterpret_cast<char*>(selected + 4), car, 32);
    QueueGamePacket(selected, 36);
    FlushAndCheckConnections();
    Note("Sent new user packet");
    NewGuest = JS_PROTECTED;
    ProtectedNetTime = NetTime;
    ProtectedFlowSteps = Flow.steps;
    ClearCatchUpBuffer();
}

void OnNewUserFrame(int c, int n, const uint8_t* p) {
    if (!LocalIsServer || ConnTable.admitted < 1) return;
    ConnRecord* r = &ConnTable.records[ConnTable.admitted - 1];
    if (r->connectionNumber != c || r->socket == plat::NO_SOCKET) return;
    if (n >= 2 && p[0] == FRAME_CONTROL && p[1] == MP_NEW_USER && NewGuest == JS_HOST_INFO_SENT) {
        OnNewUserPacket(p + 1, n - 1);
        return;
    }
    // Nothing else may come from a guest being admitted.
    CloseWith(r, "Unexpected packet from new guest :");
}

bool AnyConnectionLeaving() {
    for (int i = 1; i < SessionConnCount(); ++i) {
        const ConnInfo& c = Session.connections[i];
        if (c.leaveReason || c.removeAtNextStep) return true;
    }
    return false;
}

void CheckLostConnections() {
    if (Session.sessionEndRequest) return;
    const int count = SessionConnCount();
    for (int i = 0; i < ConnTable.admitted; ++i) {
        ConnRecord* r = &ConnTable.records[i];
        const int c = r->connectionNumber;
        if (c >= 1 && c < count) {
            ConnInfo& ci = Session.connections[c];
            if (r->socket == plat::NO_SOCKET && !ci.leaveReason) ci.leaveReason = LEAVE_LOST;
            if (ci.leaveReason && r->socket != plat::NO_SOCKET) {
                ConnRecord::Flush(r, true);
                ConnRecord::CloseSocket(r);
            }
            if (r->socket == plat::NO_SOCKET && ci.leaveReason && !ci.leaveAnnounced &&
                NewGuest < JS_HOST_INFO_SENT) {
                ci.leaveAnnounced = 1;
                const uint8_t remove[4] = {MP_REMOVE_CONNECTION, ci.ucid,
                                           uint8_t(ci.leaveReason > 9 ? 0 : ci.leaveReason), 0};
                QueueGamePacket(remove, 4);
            }
        } else if (c == count && r->socket == plat::NO_SOCKET) {
            if (NewGuest == JS_HOST_INFO_SENT) {
                Note("Joiner Fatal Error");
                CancelGuestJoin();
                return;
            }
            if (NewGuest == JS_PROTECTED) {
                Note("Joiner Fatal Error while JS_PROTECTED");
                NewGuest = JS_P_ERROR;
            } else if (NewGuest != JS_P_ERROR) {
                NoteF("UNEXPECTED : Joiner Fatal Error (%d)", NewGuest);
            }
        }
    }
}

// ---- Skins --------------------------------------------------------------------------

void SendSkinInfo(ConnRecord* r) {
    uint8_t entries[REPLAY_SKINS_MAX][kSkinEntryBytes] = {};
    int count = 0;
    if (const RaceSession* race = CurrentRace) {
        for (int i = 0; i < race->playerCount && count < REPLAY_SKINS_MAX; ++i) {
            const PlayerSlot& s = race->players[i];
            const char* code = GetCarCode(s.carInfo.carName);
            if (!code || !s.carInfo.colours.name[0] || std::strcmp(s.carInfo.colours.name, "DEFAULT") == 0) continue;
            SafeCopy(reinterpret_cast<char*>(entries[count]), code, 4);
            SafeCopy(reinterpret_cast<char*>(entries[count] + 4), s.carInfo.colours.name, 20);
            ++count;
        }
    }
    int at = 0;
    do {
        uint8_t chunk[kSkinChunkBytes] = {};
        const int n = count - at < kSkinsPerChunk ? count - at : kSkinsPerChunk;
        chunk[1] = at + n >= count ? 1 : 0;
        std::memcpy(chunk + 4, entries[at], size_t(n) * kSkinEntryBytes);
        if (!SendNow(r, chunk, kSkinChunkBytes, "Send skin info failed")) return;
        at += n;
    } while (at < count);
}

// ---- Host queries --------------------------------------------------------------------

void SendQueryRefusal(const plat::NetAddress& sender, const uint8_t* query, const char* text) {
    uint8_t packet[kQueryRefusalBytes] = {kQueryRefusalBytes, 1, query[2], query[3]};
    SafeCopy(reinterpret_cast<char*>(packet + 4), text, 32);
    plat::SendDatagram(SessionUdpSocket, packet, kQueryRefusalBytes, sender);
}

void AnswerHostQuery(const uint8_t* q, int n, const plat::NetAddress& sender) {
    if (n != kQueryBytes || SessionUdpSocket == plat::NO_SOCKET) return;
    if (plat::LoadLe16(q + 6) != NET_PROTOCOL) return;
    if (q[8] != NetVersionHeader[0] || q[9] != NetVersionHeader[1]) {
        SendQueryRefusal(sender, q, EnglishNumberedMessage(kMsgOtherVersion));
        return;
    }
    const uint16_t wanted = plat::LoadLe16(q + 4);
    uint8_t out[64] = {0, 3, q[2], q[3]};
    int at = 8;
    uint16_t answered = 0;
    if (wanted & 1) {
        SafeCopy(reinterpret_cast<char*>(out + at), Options.gameName, 32);
        at += 32;
        answered |= 1;
    }
    if (wanted & 2) {
        std::memcpy(out + at, NetVersionHeader, 4);
        at += 4;
        answered |= 2;
    }
    if (wanted & 4) {
        plat::StoreLe32(out + at, Session.sessionFlags);
        plat::StoreLe32(out + at + 4, HostFlagsWord());
        at += 8;
        answered |= 4;
    }
    if (wanted & 8) {
        const int less = DedicatedMode ? 1 : 0;
        out[at] = uint8_t(HostMaxConnections() - less);
        out[at + 1] = uint8_t(FreeAdminSlots());
        out[at + 2] = uint8_t(ConnectionsInUse() - less);
        out[at + 3] = 0;
        char code[16] = "";
        FormatSessionTrackCode(code, sizeof code);
        out[at + 4] = uint8_t(code[0]);
        out[at + 5] = uint8_t(code[0] ? code[1] : 0);
        out[at + 6] = Session.configuration;
        out[at + 7] = Session.variant;
        at += 8;
        answered |= 8;
    }
    if (wanted & 16) {
        out[at] = uint8_t(Session.maxCars);
        out[at + 1] = uint8_t(CurrentRace ? CurrentRace->playerCount : 0);
        at += 4;
        answered |= 16;
    }
    out[0] = uint8_t(at);
    plat::StoreLe16(out + 4, answered);
    plat::SendDatagram(SessionUdpSocket, out, at, sender);
}
