#pragma once
// The bottom of the multiplayer layer: the counted start of the socket
// system for its five users, the one table of TCP connections, the host's
// listen and UDP sockets, the guest's UDP socket and the eight connect
// workers that perform blocking connects on threads of their own. Every
// socket is polled once per frame on the main thread; the connect workers
// touch the table only while they hold NetLock.
#include <atomic>
#include <cstdint>

#include "net/sendbuffer.h"
#include "platform/sockets.h"
#include "platform/threads.h"

struct ScreenProcess;

// ---- Connection records -----------------------------------------------------

constexpr int CONN_TABLE_SIZE = 56;
constexpr int CONN_RECEIVE_BYTES = 2048;
constexpr int CONN_ADDRESS_TEXT = 16;
constexpr int CONN_USER_NAME = 24;

// Events selected for polling a record's socket (what a Windows event object
// would be told): 0 none.
constexpr uint8_t CONN_EVENTS_STREAM = plat::SOCKET_READ | plat::SOCKET_CLOSE;

// Called with a complete frame's payload: connection number, payload length
// (1..255), payload.
using NetFrameHandler = void (*)(int connection, int length, const uint8_t* payload);

struct ConnRecord {
    uint8_t sending;           // 1 while usable for queued sends; a direct send sets it first
    uint8_t connectionNumber;  // index in the session table when admitted
    uint8_t languageIndex;
    plat::SocketHandle socket;
    plat::NetAddress peer;
    plat::NetAddress udpAddress;
    char addressText[CONN_ADDRESS_TEXT];
    TcpSendBuffer sendBuffer;
    uint32_t challenge;
    uint16_t protocolVersion;
    uint8_t joinStage;
    uint8_t welcomeState;   // 0 none, 1 to send, 2 sent
    uint8_t requestStage;   // 0 nothing, 1 password asked, 2 track sent, 3 accepted
    uint8_t udpState;       // 0, 1 awaiting the UDP test, 2 received
    uint8_t positionRoute;  // 0 UDP, 1 TCP kind 3, 2 none yet
    uint8_t adminAccepted;
    uint8_t ucid;
    uint8_t selectedEvents;  // CONN_EVENTS_STREAM once selected
    uint32_t masterTicket;
    char userName[CONN_USER_NAME];
    uint32_t lastActivity;  // ms
    int32_t receivedCount;
    uint8_t receiveBuffer[CONN_RECEIVE_BYTES];

    // Every byte 0, no socket.
    static void Clear(ConnRecord* r);
    // Closes the socket and keeps the record; clears the new-guest state when
    // this was the guest being checked.
    static void CloseSocket(ConnRecord* r);
    // CloseSocket, stops the frame cutter on this record, frees the send
    // buffer and clears the sending byte.
    static void Close(ConnRecord* r);
    // Polls an admitted record once: reads what waits into the receive buffer
    // and cuts it into frames for the handler; a failure, a broken stream or
    // the peer's close closes the record.
    static void Receive(ConnRecord* r, NetFrameHandler handler);
    // Sends [length][data] at once with one socket send (before admission
    // and on the master link); a failed send is reported with "NET ERROR :"
    // and closes the record. Callers set sending to 1 first: still 1 after
    // the call means sent.
    static void SendFramed(ConnRecord* r, const uint8_t* data, int length);
    // Sends from the record's send buffer; with onlyWhenSmall nothing while
    // more than 512 bytes wait. A fatal send closes the record.
    static void Flush(ConnRecord* r, bool onlyWhenSmall);
    // A datagram from the session's UDP socket to the record's UDP address.
    static void SendUdp(ConnRecord* r, const char* tag, const uint8_t* data, int length);
};

struct ConnTableRec {
    ConnRecord records[CONN_TABLE_SIZE];
    int32_t admitted;  // positions 0 .. admitted - 1
    int32_t joining;   // the i-th joining guest at 55 - i
};

extern ConnTableRec ConnTable;
extern ConnRecord MasterLink;  // the master-server link, outside the table

// The lock between the main thread and the connect workers.
extern plat::RecursiveLock NetLock;
void InitNetLock();

// ---- Socket system users ----------------------------------------------------

enum NetUser : int {
    NET_USER_MULTIPLAYER = 0,
    NET_USER_MOTRACE = 1,
    NET_USER_DIALCAST = 2,
    NET_USER_DEXLINK = 3,
    NET_USER_SKINS = 4,
    NET_USERS = 5
};
// 1, or 0 when the socket system does not start (the slot stays unmarked).
int NetStartup(int slot);
void NetCleanup(int slot);

// ---- The session's sockets --------------------------------------------------

enum NewGuestState : uint8_t {
    JS_NONE = 0,
    JS_OK_SENT = 1,
    JS_HOST_INFO_SENT = 2,
    JS_PROTECTED = 3,
    JS_P_ERROR = 4
};

extern plat::SocketHandle HostListenSocket;
extern plat::SocketHandle SessionUdpSocket;
extern uint8_t LocalIsServer;  // 1 hosting or no session, 0 on a guest
extern uint8_t NetInitialised;
extern uint8_t NewGuest;  // NewGuestState
// The UDP host query that the host list sends: [0] 12, [1] 2, [6..7]
// protocol, [8..11] version header.
extern uint8_t HostQueryRecord[12];
// The UDP bookkeeping of a guest: last datagram time and two flags.
extern uint32_t LastDatagramMs;
extern uint8_t UdpFlags[2];

constexpr uint16_t NET_PROTOCOL = 37;
// The version header of the handshakes and queries.
extern const uint8_t NetVersionHeader[4];

int NetInit(int hosting, ScreenProcess* screen);
void NetReset();
int OpenHostSockets(ScreenProcess* screen);
// The guest's UDP socket; with both texts given it is connected to the
// host. 1, or 0 with a message.
int UDPSetup(const char* address, const char* port);

// ---- Connect workers --------------------------------------------------------

constexpr int CONNECT_SLOTS = 8;

enum ConnectResult : uint8_t {
    CONNECT_NONE = 0,
    CONNECT_FAILED = 1,
    CONNECT_SELECT_FAILED = 2,
    CONNECT_HANDSHAKE_FAILED = 3,
    CONNECT_NO_ADDRESS = 4,
    CONNECT_NO_SOCKET = 5
};

struct ConnectSlot {
    uint8_t state;     // 0 free, 1 running, 2 cancelled
    uint8_t progress;  // 1 connected, 2 handshake sent and record inserted
    uint8_t result;    // ConnectResult
    uint8_t spare;
};
static_assert(sizeof(ConnectSlot) == 4);
extern ConnectSlot ConnectSlots[CONNECT_SLOTS];

// Handshake purposes.
enum HandshakePurpose : uint8_t {
    HANDSHAKE_CONNECT = 0,
    HANDSHAKE_SEND_TRACK = 3,
    HANDSHAKE_ALIVE = 4,
    HANDSHAKE_DIRECT_JOIN = 5
};

// Starts a worker that connects to address:port and sends the handshake of
// the purpose; 1 when it runs (its outcome shows in the slot), 0 when the
// thread could not be made. Returns once the worker has its arguments.
int ClientConnect(int slot, const char* address, const char* port, int purpose);
int FindFreeConnectSlot();
void CancelConnectSlot(int slot);
void ShowConnectSlotError(ScreenProcess* screen, int slot);
const char* ConnectResultText(int result);

// The local user's name that the direct-join handshake carries.
extern char LocalUserName[CONN_USER_NAME];
// The ticket words the master server gave a guest for the host it named;
// the 20-byte handshakes (purposes 0 and 3) carry them, zero for a host
// joined by its address.
struct GuestTicketWords {
    uint32_t ticket;
    uint16_t word1, word2;
};
extern GuestTicketWords GuestTicket;
// The handshake frame of a purpose ([length][12, 20 or 52 bytes]); gives
// the frame's length.
constexpr int HANDSHAKE_MAX_BYTES = 52;
int BuildHandshakeFrame(int purpose, uint32_t argument, uint8_t* frame);
// Sends the handshake of the purpose on table position 0: 1 when sent.
int SendHandshake(int purpose, uint32_t argument);
// The same on a given record.
int SendHandshakeOn(ConnRecord* r, int purpose, uint32_t argument);

void CloseAllConnections();
int LiveConnectionCount();
int FindConnRecordByNumber(int number);

// Names and classifies a failed socket call (result: what the call gave;
// lastError: the cell that keeps a passing error from being reported twice,
// or null). 1 when the error is fatal for the connection.
int SocketErrorName(int result, int32_t* lastError, bool reportOnly, const char* prefix);
// The name of an error code ("WOULDBLOCK", ... "UNKNOWN") and whether it is
// fatal.
const char* SocketErrorText(int code, bool* fatal);

// Network reports: a message line in the error colour, also logged.
void NetReport(const char* text);
