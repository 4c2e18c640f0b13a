#pragma once
// The "List of Hosts" screen: the master server's list of the hosts that
// match the user's filter, then each host asked over UDP on its game port
// for its name, version, rules, track and counts, its round trip measured;
// the answers shown as a sortable, filterable table whose names join.
// The lists survive the screen: coming back shows the last one.
#include <cstdint>

#include "net/meetingroom.h"
#include "platform/sockets.h"
#include "shell/process.h"

struct HostListEntry {
    char name[32];         // as the host answered; for a refusal, its text
    char versionText[4];   // the letter, then the number unless 0
    char trackText[48];
    uint32_t carMask;
    uint32_t ruleFlags;
    uint32_t address;      // IPv4, host order
    uint8_t status;        // 0 no valid answer, 4 answered
    uint16_t ping;         // ms
    uint16_t port;         // the game port; in a shown refusal, how many gave it
    uint16_t versionNumber;
    uint8_t listFlags;     // bit 0 private, bit 2 modified, bit 3 answers queries
    uint8_t guests, maxGuests, adminSlots, carsInRace, carsNow;
};

constexpr uint8_t HOST_ANSWERED = 4;
constexpr uint8_t LIST_FLAG_PRIVATE = 1, LIST_FLAG_MODIFIED = 4, LIST_FLAG_QUERIES = 8;
constexpr int HOST_SORT_KEYS = 6;
constexpr int HOST_QUERY_SLOTS = 16;

struct HostListStore {
    HostListEntry** received;  // arrival order
    int32_t receivedCount;
    int32_t capacity;         // the count the master announced
    HostListEntry** shown;    // filtered and sorted, refusals at the head
    int32_t shownCount;
    int32_t canJoin, noReply, wrongVersion;
    uint32_t requestedFilter[5];  // Rules_Y, Rules_N, Flags_Y, Flags_N, MP Filter
    int32_t sortKey;              // 0..5, 2 (ping) at start
};
extern HostListStore HostList;

void ClearHostList();
// The announced host i of the list (none out of range).
HostListEntry* AnnouncedHost(int i);
bool AllocHostList(int count);
// An announced entry that answered (or refused), in arrival order.
HostListEntry* AddReceivedHost(HostListEntry* entry);
int InsertShownHost(HostListEntry* entry);
void InsertRefusedHost(HostListEntry* entry);
void RebuildShownList();
bool HostSortsBefore(const HostListEntry& a, const HostListEntry& b);

// The filter words of the options file made consistent.
void NormaliseHostFilter();
// One car or flag through neutral, required and excluded (a left click
// forward, a right click back).
void ToggleFilterBit(int clickFlags, uint32_t bit, int32_t* yes, int32_t* no);

// The screen's states.
enum HostListState : int32_t {
    HL_START = 0,
    HL_CONNECTING = 1,
    HL_WAIT_HEADER = 2,
    HL_WAIT_BODY = 3,
    HL_LIST_COMPLETE = 4,
    HL_QUERYING = 5,
    HL_EMPTY = 6,
    HL_SHOWN = 7,
    HL_ROOM_JOIN = 8,  // left the room for a host: waiting for the master to close
};

struct HostQuerySlot {
    int32_t state;  // 0 free, 1 information asked, 2 timing asked
    int32_t entry;
    uint16_t sequence;
    uint16_t sentAt;  // low 16 bits of the real-time clock
};

struct HostListScreen {
    ScreenProcess head;
    int32_t state;
    uint32_t waitingSinceMs;  // the link came up, or the last list frame
    int32_t meetingRoomUsers;
    HostQuerySlot slots[HOST_QUERY_SLOTS];
    int32_t next;
    uint16_t sequence;
    bool stop;
    int32_t scroll;
    char notice[100];
    // The meeting room.
    LobbyData lobby;
    bool roomPending;   // a room connection starts at the next frame
    bool roomEnding;    // the master ended the room: the link closes at the next frame
    bool hostAskPending;  // the host's users are asked for once the room is ready
    uint32_t lastLineMs, lastTypedMs, lastHostAskMs;
    char joinName[32];
};
extern HostListScreen* CurrentHostList;

ScreenProcess* OpenHostList(ScreenProcess* parent);
void RefreshHostList(HostListScreen* screen);
void StopHostList(HostListScreen* screen);
// The master's frames while the list is asked for.
void OnHostListFrame(int context, int length, const uint8_t* frame);
void PumpHostQueries(HostListScreen* screen);
void SendHostQuery(HostListScreen* screen, int slot, uint16_t blocks);
// One datagram from a host.
// The meeting room inside the screen: entered with state 1 or 3 while the
// master link is down; polled each frame while in it (a lost link told when
// asked); the typed line sent; the chat active while the link is up, the
// room entered and the list past its header.
void EnterMeetingRoom(HostListScreen* screen, int32_t state);
void PollMeetingRoom(HostListScreen* screen, bool reportLoss);
void SendRoomLine(HostListScreen* screen);
bool IsRoomChatActive(const HostListScreen* screen);
void OnHostReply(HostListScreen* screen, const uint8_t* data, int length, const plat::NetAddress& from);
