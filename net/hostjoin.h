#pragma once
// The host's side of joining. A new TCP connection is accepted into the
// joining end of the connection table (position 55 down) and taken through
// a short exchange told apart by frame length alone: the version
// handshake, the password challenge, the track, the queue, the UDP test
// and the session rules; then it moves to the admitted end, gets the host
// information and sends its new-user packet. Each joining stage has its
// time-out. The host's answers to host queries on the game port, its
// limits, the catch-up buffer of a guest being admitted, the master
// server's announced guests and the UCIDs live here too.
#include <cstdint>

#include "net/connections.h"
#include "platform/sockets.h"

constexpr int MAX_CONNECTIONS = 48;  // the host and 47 guests
constexpr int MAX_CARS = 40;
// Admitted and joining records together: at most this many of the 56.
constexpr int JOIN_RECORD_LIMIT = 55;

// Joining stage time-outs (ms of ProgramTimeMs).
constexpr uint32_t JOIN_STAGE_TIMEOUT_MS = 6000;      // accepted, and waiting for the UDP test
constexpr uint32_t JOIN_LOADING_TIMEOUT_MS = 12000;   // the guest loads the track
constexpr uint32_t JOIN_HOST_INFO_TIMEOUT_MS = 12000;  // admitted, waiting for the new-user packet
// A guest is told to go on only this long after the last admission ended.
constexpr uint32_t JOIN_ADMISSION_GAP_MS = 1000;

// The 4-byte UDP text of the UDP test: "VKR" and a zero.
extern const uint8_t UdpTestText[4];

// ---- The catch-up buffer: every bundle and relay frame sent while a
// guest's initial state is being delivered (new-guest state JS_PROTECTED).
struct CatchUpRecord {
    uint8_t* data;
    int32_t length;
    int32_t capacity;
};
extern CatchUpRecord CatchUp;
void AppendCatchUp(const uint8_t* frame, int length);
void ClearCatchUpBuffer();

// ---- Guests the master server announced (newest last).
struct AnnouncedGuest {
    char userName[24];
    uint32_t ticket;
    uint16_t word1, word2;
};
static_assert(sizeof(AnnouncedGuest) == 32);
constexpr int ANNOUNCED_GUESTS = 8;
extern AnnouncedGuest AnnouncedGuests[ANNOUNCED_GUESTS];
// 1 banned user, 2 the host is full, else added and 0.
int AddAnnouncedGuest(const AnnouncedGuest& entry);
// The index of the entry with the ticket words, or -1.
int FindAnnouncedGuest(uint32_t ticket, uint16_t word1, uint16_t word2);

// ---- The per-frame polling ---------------------------------------------------------
// Once per frame: accepts new connections (host), reads every admitted
// record with the handler and every joining record, and applies the
// joining time-outs. On a guest the joiner's handlers use it too.
void AcceptGuests(ScreenProcess* screen, NetFrameHandler handler);
void ReadJoiningGuest(ConnRecord* r, int i);
// The frames of the joining record i (at position 55 - i).
void OnJoiningGuestPacket(int i, int length, const uint8_t* payload);

// ---- The exchange -------------------------------------------------------------------
void SendSkinInfo(ConnRecord* r);
// The 32-byte refusal text (a numbered message by its English text), then
// the socket closed.
void RefuseGuest(ConnRecord* r, const char* text);
void SendTrack(ConnRecord* r, uint32_t answer);
void ConnectGuest(ConnRecord* r);
void AdmitGuest(ConnRecord* r);
// A UDP datagram of the UDP text from an address while a guest was told OK:
// its UDP path, taken only from the IP of its TCP peer.
void OnUdpTest(const plat::NetAddress& from);
// The new-user packet (MP_NEW_USER, 68 bytes) of the guest being admitted.
void OnNewUserPacket(const uint8_t* packet, int length);
void RefuseNewUser(int message);
// After each flush on the host: lost connections get their leave reason,
// leaving ones are closed and announced, a guest in admission that failed
// ends its admission.
void CheckLostConnections();
bool AnyConnectionLeaving();

// ---- UCIDs and counts ---------------------------------------------------------------
// The smallest UCID from 1 that no connection has and that is not among the
// 64 most recently allocated or freed; it goes to the front of that list.
uint8_t AllocateUCID();
void RememberUCID(uint8_t ucid);
// Admitted records, joining records that got the track, and the host.
int ConnectionsInUse();
int FreeAdminSlots();
// 10.x.x.x, 127.0.0.1, 172.16..31.x.x, 192.168.x.x.
bool IsLocalNetworkAddress(const char* text);
// The host's limits: connections (the host included) and reserved admin
// slots, from the host settings.
int HostMaxConnections();

// ---- Host queries over UDP ----------------------------------------------------------
void AnswerHostQuery(const uint8_t* query, int length, const plat::NetAddress& sender);
void SendQueryRefusal(const plat::NetAddress& sender, const uint8_t* query, const char* text);

// The time the last admission ended (ms), for the queue.
extern uint32_t LastAdmissionEndMs;
// The net time at which the guest in admission was accepted (JS_PROTECTED)
// and the host's closed steps then: its flow starts there.
extern uint32_t ProtectedNetTime;
extern int32_t ProtectedFlowSteps;
