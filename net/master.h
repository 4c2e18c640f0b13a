#pragma once
// The master-server client: the one link of the program to the master
// server, which looks up hosts and users by name, registers hosts and runs
// the host list. A connect runs on a worker thread of its own
// (MasterThreadMain) that races one connect worker per candidate port; the
// first port to answer wins, takes the link and sends the 76-byte request
// of the mode; the others close their sockets by themselves. The main thread
// only reads MasterError and MasterLinkUp until the link is up, then polls
// it once a frame with a handler of its own. Replies are length-framed and
// told apart by length by the user that asked.
//
// The server's address is the "Master Server " option: a host name or a
// dotted address resolved on every connect, with ":port" for a master on
// that one port in place of the twelve of MasterPortTable.
#include <atomic>
#include <cstdint>

#include "net/connections.h"

struct ScreenProcess;

// Request modes.
enum MasterRequestMode : int {
    MASTER_LIST_HOSTS = 0,
    MASTER_FIND_HOST = 1,
    MASTER_REGISTER_HOST = 2,
    MASTER_FIND_USER = 4,
    MASTER_MEETING_ROOM = 5,
    MASTER_UPDATE_REPORT = 6,
};

// The last connect failure: 0 none.
enum MasterErrorCode : int32_t {
    MASTER_ERROR_NONE = 0,
    MASTER_ERROR_RESOLVE = 1,  // the name did not resolve to an IPv4 address
    MASTER_ERROR_NO_PORT = 3,  // no port answered
    MASTER_ERROR_SELECT = 4,   // the link's events could not be selected
    MASTER_ERROR_SEND = 5,     // the request could not be sent
};
extern std::atomic<int32_t> MasterError;

constexpr int MASTER_PORT_COUNT = 12;
extern const uint16_t MasterPortTable[MASTER_PORT_COUNT];

// The online password that proves the user name of every request; only its
// salted check leaves the program. Held in memory, never written or logged.
constexpr int MASTER_PASSWORD_BYTES = 24;
extern char MasterPassword[MASTER_PASSWORD_BYTES];

constexpr int MASTER_REQUEST_BYTES = 76;
constexpr uint8_t MASTER_CLIENT_KIND = 25;
constexpr uint8_t MASTER_CLIENT_KIND_DEDICATED = 27;
// The request that opens a conversation, with the salt given (0 when the
// password is empty; the proof then is 0 too).
void BuildMasterRequest(int mode, uint16_t salt, uint8_t* out);

// 1 from a connect that took the link and sent its request until
// CloseMasterLink.
bool MasterLinkUp();
// Connects (blocking, about 24 s at most with twelve ports) and sends the
// request of the mode; 1 when the link is up, 0 with MasterError set. Only
// on a worker thread. A bind flag of 1 binds the workers to "Game IP ".
int ConnectToMaster(int mode, int bind);
// Thread entry: ConnectToMaster of the mode (the argument) without binding.
void MasterThreadMain(void* mode);
// Starts MasterThreadMain for the mode: false when no thread could be made.
bool StartMasterThread(int mode);
// The request of the mode on the open link: 1 sent, 0 failed (the link is
// closed and MasterError is 5).
int SendMasterRequest(int mode);
// The keep-alive frame {1, b}: 1 sent.
int SendMasterTiny(uint8_t b);
// Reads what the master server sent and hands each complete frame to the
// handler. 0 when the link is down or has just been closed, else 1.
int PollMaster(NetFrameHandler handler);
// Takes the link down: the socket closed, the record cleared. A connect
// still running at the time leaves its winning socket unused.
void CloseMasterLink();
// The text of MasterError over the screen: a name that did not resolve and
// a master that did not answer open the "master_help" help topic under the
// message; the others are message dialogs. Without a screen: a message
// line; without graphics the help is left out.
void ShowMasterError(ScreenProcess* screen);
const char* MasterErrorText(int code);

// ---- Frames on the open link ------------------------------------------------------
// A master packet: [data length + 5]["VXP"][0][type][data], at most 250 data
// bytes, in one direct send. A connection index of 0 or more moves that
// connection's online report 240 s on. A failed send logs its error and
// closes the link. 1 sent.
constexpr int MASTER_PACKET_MOST_DATA = 250;
constexpr uint32_t MASTER_ONLINE_REPORT_MS = 240000;
int SendMasterPacket(int type, const uint8_t* data, int length, int connection = -1);
// One frame [length][data] of the caller's own layout; a failure closes the
// link. 1 sent.
int SendMasterFramed(const uint8_t* data, int length);
// Master packet 39: a guest the host turned away, with the reason (the
// guest's record may be null: its address, id and name then stay zero).
constexpr int MASTER_PACKET_REFUSED_GUEST = 39;
void ReportRefusedGuest(const ConnRecord* guest, uint8_t reason);
