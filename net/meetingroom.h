#pragma once
// The meeting room: the master server's chat room where users who look for
// a race meet, shown inside the host list screen. The lobby holds the
// room's users, the last 60 chat lines and the users of one host asked
// for. Every frame from the master is checked for its length and its
// counts before it is read; names and texts from other users are only ever
// shown, never run or used as paths.
#include <atomic>
#include <cstdint>

// 0 outside the room, 1 in the room, 3 in the room viewing one host's
// users. Sent in the meeting-room request; the master link's close sets 0.
constexpr int32_t ROOM_OUTSIDE = 0, ROOM_IN = 1, ROOM_HOST_VIEW = 3;
extern std::atomic<int32_t> MeetingRoomState;

constexpr int ROOM_USERS = 32;
constexpr int LOBBY_LINES = 60;
constexpr int HOST_USERS = 48;
constexpr int HOST_USER_LINES = 7;
constexpr int LOBBY_NAME_BYTES = 24;
constexpr int LOBBY_TEXT_BYTES = 96;
constexpr int LOBBY_USER_ROWS = 44;

enum LobbyLineKind : int32_t { LINE_NOTICE = 0, LINE_PLAIN = 1, LINE_CHAT = 2, LINE_ACTION = 3 };

struct RoomUser {
    int32_t id;
    char name[LOBBY_NAME_BYTES];  // empty while unknown
};
struct LobbyLine {
    int32_t id;
    int32_t kind;
    char name[LOBBY_NAME_BYTES];
    char text[LOBBY_TEXT_BYTES];
};
struct HostUser {
    int32_t id;
    uint8_t laps;  // laps done, or the position
    uint8_t car;   // car index, 20 or more: no car
    char name[LOBBY_NAME_BYTES];
};

struct LobbyData {
    int32_t userRows;
    int32_t userCount;
    RoomUser users[ROOM_USERS];  // oldest first
    LobbyLine lines[LOBBY_LINES];  // oldest first
    // The host whose users are asked for or shown.
    char hostName[32];
    uint32_t hostAddress;  // host order, as the host list holds it
    uint16_t hostPort;
    uint8_t raceLaps, qualifyMinutes;
    bool hostComplete;
    int32_t hostUserCount;
    HostUser hostUsers[HOST_USERS];
    char hostLines[HOST_USER_LINES][192];
    int32_t hostLineCount;
    int32_t nameAsked;  // the id whose name is being asked, 0 none
};

void ResetLobby(LobbyData* lobby);
void AddLobbyLine(LobbyData* lobby, int32_t id, int32_t kind, const char* text);
void AddRoomUser(LobbyData* lobby, int32_t id, const char* name);
void RemoveRoomUser(LobbyData* lobby, int32_t id);
void SetLobbyUserName(LobbyData* lobby, int32_t id, const char* name);
void RequestUnknownUserName(LobbyData* lobby);
// One 196-byte part of a host's users.
void AddHostUsers(LobbyData* lobby, const uint8_t* frame);
// The host-users view as lines of text (once complete).
void FormatHostUsers(LobbyData* lobby);
// The room's sound is on unless bit 3 of the "Editor Options " word is set.
bool RoomSoundOn();

// Frames the client sends in the room.
bool SendRoomNameRequest(int32_t id);
bool SendHostUsersRequest(uint32_t address, uint16_t port);
bool SendGoingToHost(uint32_t address, uint16_t port, int female);
bool SendRoomChat(const char* text);
bool SendRoomKeepAlive();

// One frame from the master while in the room; false when the frame is not
// a room frame of a known shape (the caller tells the user).
enum RoomFrameResult : int { ROOM_FRAME_TAKEN = 0, ROOM_FRAME_UNKNOWN = 1, ROOM_FRAME_READY = 2, ROOM_FRAME_END = 3 };
int OnRoomFrame(LobbyData* lobby, int length, const uint8_t* frame);
// The name of the shown host at this address and port ("?" when none).
const char* ShownHostName(uint32_t address, uint16_t port);
