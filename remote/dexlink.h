#pragma once
// The Dexlink server: up to eight outside programs (race control tools,
// timing screens, league bots, motion rigs, dashboards) connect to the
// running simulator over TCP or UDP on one port, read the race and send
// commands. Everything runs on the main thread: the entry screen's frame
// polls the server every frame, the main loop flushes the queued TCP output,
// the game view calls the periodic car reports at every simulation step and
// the race, the multiplayer code and the shell call the report senders as
// their events happen. Record layouts are in remote/dexlink_packets.h.
#include <cstdint>

#include "net/sendbuffer.h"
#include "platform/sockets.h"
#include "remote/dexlink_packets.h"

struct ScreenProcess;
struct PlayerSlot;
struct RaceResult;

namespace Dexlink {

constexpr int SLOTS = 8;
constexpr int RECEIVE_BYTES = 2048;
constexpr int DATAGRAM_BYTES = 256;
constexpr int NAME_BYTES = 16;
// A slot index that means "none" (pending requests, the requester).
constexpr int NO_SLOT = 8;

// Time-outs (ms of RealTimeMs).
constexpr uint32_t INIT_TIMEOUT_MS = 5000;        // a TCP program must send its DLI by then
constexpr uint32_t RECEIVE_TIMEOUT_MS = 70000;    // a ready program silent this long is dropped
constexpr uint32_t KEEPALIVE_INTERVAL_MS = 30000;  // a silent one is sent a keep-alive this often
// Periodic report intervals, in 10 ms steps.
constexpr uint32_t INTERVAL_MIN_STEPS = 4, INTERVAL_MAX_STEPS = 800;

enum ConnState : uint32_t { DLC_FREE = 0, DLC_UDP_READY = 1, DLC_TCP_WAITING = 2, DLC_TCP_READY = 3 };

struct Conn {
    uint32_t state;
    plat::SocketHandle socket;  // the accepted TCP socket; NO_SOCKET for UDP and free slots
    plat::NetAddress peer;      // the TCP peer, or the source of the UDP DLI
    uint16_t udpPort;           // reply port of the DLI; 0 none
    uint16_t flags;             // DLF_...
    TcpSendBuffer sendBuffer;   // created when the DLI arrives on TCP
    uint32_t interval;          // periodic reports every this many steps; 0 none
    uint32_t lastReceive;       // RealTimeMs of the last accepted packet (of the accept in state 2)
    uint32_t lastKeepAlive;
    uint8_t version;  // 6..8
    char prefix;      // command prefix character; 0 none
    char name[NAME_BYTES];
    int32_t received;
    uint8_t receiveBuffer[RECEIVE_BYTES];
};

struct PendingRequest {
    int32_t slot;  // NO_SLOT: none
    uint8_t reqI;
    char name[32];
};

// A replay request that waits: for its seek to end, or (loading) for the
// front end to open the replay it was handed, which then seeks to cTime.
struct PendingReplay {
    int32_t slot;  // NO_SLOT: none
    uint8_t reqI;
    uint8_t loading;
    uint8_t mpr, paused;
    uint8_t options;  // the request's RIPOPT_ bits
    uint32_t cTime;
    char name[64];
};

// A program on this side that follows the layout editor's selection.
struct SelectionWatch {
    bool on;
    int32_t slot;
    uint8_t reqI;
};

struct Server {
    bool open;
    plat::SocketHandle listenSocket;
    plat::SocketHandle udpSocket;
    char port[8];
    Conn slots[SLOTS];
    int32_t requester;  // the slot being answered; NO_SLOT none
    uint32_t now;       // RealTimeMs at the start of each poll
    dl::State lastState;
    int32_t stateCountdown;
    uint32_t timeStop;       // nonzero: the program clock is held
    bool buttonScreenShown;  // a screen showing external buttons was in front
    bool prefixesChanged;
    SelectionWatch selectionWatch;  // DL_TTC's TTC_SEL_START; off with TTC_SEL_STOP or the slot's close
    bool layoutLoaded;  // a layout file's last packet was played: DL_AXI with the next poll
    char lastClosedName[NAME_BYTES];
    PendingReplay replay;
    PendingRequest screenshot;
    plat::NetAddress bound;  // the address and port the sockets are bound to
    uint32_t raceSteps;      // simulation steps the server worked on while open
};
extern Server State;

// ---- The server -------------------------------------------------------------
// Opens the server on the port text; 1 open, 0 failed (the reason logged,
// nothing left half open).
int Init(const char* portText);
void Close();
void Poll();
void FlushTcp();
void StatusText();
// The status line StatusText shows.
void StatusLine(char* out, int size);
void CloseConnection(int slot);
// Bytes received on a slot's TCP stream: cut into packets by their size
// bytes and handled in order; a size byte of 0 is a read error that closes
// the slot. count must fit the slot's receive buffer.
void TakeStreamBytes(int slot, const uint8_t* bytes, int count);
// The first checks and the dispatch of one received packet; source is given
// for a datagram.
void HandlePacket(int slot, int size, const uint8_t* data, const plat::NetAddress* source);

// The log lines of the protocol: "%s %s" in the error or the information
// colour, also written to the debug log. The open flag is cleared while they
// are shown, so that a line is not itself sent to the programs.
void Log(const char* prefix, const char* text);
void Info(const char* prefix, const char* text);

// ---- Sending ----------------------------------------------------------------
// While a request is answered the packet goes to its program alone and must
// carry a ReqI; else it goes to every ready program of at least minVersion
// and must carry ReqI 0.
void Send(const void* packet, int minVersion = 0);
void SendUdp(int slot, const void* packet, bool preferUdp);
void SendToConnectionIndex(const void* packet, int slot);
void SendToHostPrograms(const void* packet);
void SendToLocalPrograms(const void* packet);
// The answer to a request of a slot: the requester is set around the send.
void Answer(int slot, const void* packet, int minVersion = 0);

// ---- Requests and reports (remote/dexlink_requests.cpp, dexlink_reports.cpp) --
void HandleInit(int slot, const dl::DLI& packet, const plat::NetAddress* source);
void HandleRequest(int slot, const uint8_t* packet, int size);
// The state packet of the program now, and its DLS_ bits.
void BuildState(dl::State* out);
uint16_t StateFlags();
void SendVersion(uint8_t reqI);
void SendTiny(uint8_t reqI, uint8_t subT);
void SendSmall(uint8_t reqI, uint8_t subT, uint32_t value);
void SendMessage(int ucid, int plid, int userType, int textStart, const char* text);
void SendNPL(const PlayerSlot& slot, uint8_t reqI);
// A guest's request to join the race (its 64-byte player description), to
// the programs that decide join requests.
void SendJoinRequest(int connection, const uint8_t* desc64);
// The multiplayer state packet when a session begins; a guest also reports
// its host's connection and car.
void ReportSessionBegun();
// A guest's interface state at the host (version 8 programs).
void SendViewState(int ucid, int kind, int a, int b);
void SendRST(uint8_t reqI);
void SendREO(uint8_t reqI);
void SendNLP(int slot, uint8_t reqI, bool preferUdp);
void SendMCI(int slot, uint8_t reqI, bool preferUdp);
void SendRES(const RaceResult& result, int resultNum, uint8_t reqI);
void SendFinish(const PlayerSlot& slot, uint32_t raceTime, uint16_t laps, uint8_t confirm);
void SendMultiplayerState(uint8_t reqI);
void SendNCN(int connection, uint8_t reqI);
void SendNCI(int connection, uint8_t reqI);
void SendSLC(int connection, uint8_t reqI);
void SendVote(uint8_t ucid, uint8_t action);
// The session's pending action and votes are cleared: the cancel notice,
// and each vote still held reported as none.
void ReportVotesCleared();
void SendLayoutInfo(uint8_t reqI);
void SendCommandTextPacket(int ucid, int plid, int result, const char* text);
// A guest's "/i" text to every program (DLP_GUEST_TEXT).
void SendGuestTextPacket(int ucid, int plid, const char* text);
// The authority's eight slot prefixes to every guest (control packet 84).
void SendPrefixesToGuests();
// On a guest: a prefix of the host's programs (as the host last sent them).
bool GuestPrefixIs(char c);
// Periodic car reports of one simulation step.
void StepUpdate();
// The replay and screenshot requests that wait, once per frame.
void AnswerPendingRequests();
// The contact, object hit, car event and route packets to the programs that
// asked for them.
void ForwardCarEvent(const uint8_t* packet, int length);
// A played game packet of the race or the session (remote/dexlink_reports.cpp).
void OnGamePacket(const uint8_t* packet, int length);
bool IsPrefixChar(char c);

// ---- Layout objects (remote/dexlink_layout.cpp) ---------------------------------
// A program's DL_AXM (size already checked against NumO): add, delete,
// clear, set the editor's selection or ask for ground heights.
void HandleAXM(int slot, const dl::LayoutObjects& packet);
void HandleTTC(int slot, const dl::TargetToConnection& packet);
// TINY_AXM: every layout record in packets of at most 30.
void SendAllLayoutObjects(int slot, uint8_t reqI);
// A PMO_TTC_SEL list (count 0..30) to the slot (its lowest three bits).
void SendAXM(int count, const dl::ObjectInfo* objects, uint8_t reqI, uint8_t ucid, int slot);
// An 8-byte DL_AXM as the answer to the slot.
void SendEmptyAXM(int slot, uint8_t reqI, uint8_t action, uint8_t flags);
// A played layout objects game packet, to the programs that asked for edits
// (action above 0) or for loaded layouts (action 0).
void ForwardLayoutPacket(const uint8_t* packet, int length, uint8_t senderUcid);
// The editor's selection changed: to the watching program, if any.
void SelectionChanged(const uint8_t* records, int count);

// ---- External buttons (remote/dexlink_buttons.cpp) ------------------------------
void HandleButton(int slot, const dl::Button& packet, int size);
void HandleButtonFunction(int slot, const dl::ButtonFunctionPacket& packet);
void AddButton(const uint8_t* packet, int size);
void DeleteOwnerButtons(int owner);
void DeleteHostButtons();
void DeleteLocalButtons();
void ClearHostButtons();
void ClearLocalButtons();
void PutButtons(ScreenProcess* screen, bool all);
void OnButtonClick(ScreenProcess* screen, int clickFlags, intptr_t index);
void OnButtonText(ScreenProcess* screen, const char* text, intptr_t index);
// The OR of the area bits of the buttons in use.
uint32_t ButtonSummary();
// The multiplayer carriage of buttons: a control packet 42, 45, 46 or 47
// of a connection as its Dexlink record (size first, the sender's UCID
// written in by the session).
void OnButtonControlPacket(const uint8_t* record, int length);

// A key of DL_SCH to the active screen's key handler, with Ctrl and Shift
// held as the program says for the duration of the call.
void KeyToActiveScreen(int key, bool ctrl, bool shift);

// Puts the whole server back as at load, sockets closed (tests).
void ResetForTests();

}  // namespace Dexlink
