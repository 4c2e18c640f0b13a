// The meeting room's lobby: users, chat lines and one host's users, kept
// from the master's room frames.
#include "net/meetingroom.h"

#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/carcatalogue.h"
#include "devices/sound.h"
#include "net/connections.h"
#include "net/hostlist.h"
#include "net/master.h"
#include "net/mprace.h"
#include "platform/bytes.h"
#include "shell/messagelist.h"
#include "shell/userlist.h"

std::atomic<int32_t> MeetingRoomState{ROOM_OUTSIDE};

namespace {

constexpr uint32_t kRoomSoundOff = 1u << 3;  // of the "Editor Options " word
constexpr int kSoundLeft = 0, kSoundChat = 1, kSoundEntered = 2;
constexpr int kUsersPerLine = 8, kUserLines = 6;
constexpr uint8_t kNoCar = 20;
constexpr uint8_t kNameRequest = 1, kLeft = 2, kEntered = 3, kGoingOut = 5, kGoesToHost = 6, kName = 7,
                  kHostUsers = 8, kHostUsersFirst = 9, kHostUsersMore = 10, kReady = 10, kEnd = 4,
                  kKeepAlive = 11;
constexpr int kUsersFrame = 132, kHostUsersFrame = 196, kHostUsersPerFrame = 24;

void Sound(int index) {
    if (RoomSoundOn()) PlayUISound(index);
}

RoomUser* FindRoomUser(LobbyData* l, int32_t id) {
    for (int i = 0; i < l->userCount; ++i)
        if (l->users[i].id == id) return &l->users[i];
    return nullptr;
}

// A user's name as it stands in the local user list, or null.
const char* KnownName(int32_t id) {
    const UserListEntry* e = FindUserById(id);
    return e && e->name[0] ? e->name : nullptr;
}

// A text of the frame from offset at: bounded by the frame, always ended.
void FrameText(char* out, int size, const uint8_t* f, int at, int n) {
    const int room = n - at + 1 < size ? n - at + 1 : size;
    SafeCopy(out, reinterpret_cast<const char*>(f + at), room);
}

uint32_t LoadAddress(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
void StoreAddress(uint8_t* p, uint32_t a) {
    p[0] = uint8_t(a >> 24), p[1] = uint8_t(a >> 16), p[2] = uint8_t(a >> 8), p[3] = uint8_t(a);
}

bool SendHostFrame(uint8_t kind, uint8_t b, uint32_t address, uint16_t port) {
    uint8_t f[8] = {kind, b};
    plat::StoreLe16(f + 2, port);
    StoreAddress(f + 4, address);
    return SendMasterFramed(f, sizeof f);
}

}  // namespace

bool RoomSoundOn() { return !(uint32_t(Options.editorOptions) & kRoomSoundOff); }

void ResetLobby(LobbyData* l) {
    *l = LobbyData{};
    l->userRows = LOBBY_USER_ROWS;
}

void AddLobbyLine(LobbyData* l, int32_t id, int32_t kind, const char* text) {
    if (kind == LINE_CHAT && text[0] == '/' && (text[1] | 0x20) == 'm' && (text[2] | 0x20) == 'e' && text[3] == ' ') {
        kind = LINE_ACTION;
        text += 4;
    }
    std::memmove(l->lines, l->lines + 1, sizeof(LobbyLine) * (LOBBY_LINES - 1));
    LobbyLine& line = l->lines[LOBBY_LINES - 1];
    line = LobbyLine{};
    line.id = id;
    line.kind = kind;
    SafeCopy(line.text, text, sizeof line.text);
    if (const RoomUser* u = FindRoomUser(l, id)) SafeCopy(line.name, u->name, sizeof line.name);
    if (kind != LINE_CHAT && kind != LINE_ACTION) return;
    char shown[LOBBY_NAME_BYTES + LOBBY_TEXT_BYTES + 4];
    std::snprintf(shown, sizeof shown, kind == LINE_CHAT ? "%s : %s" : "%s %s", line.name, line.text);
    Msg(shown, InterfacePalette[PAL_INFO]);
    ClearMessageLines();
    if (CompareNoCase(line.name, LocalUserName) != 0) Sound(kSoundChat);
}

void AddRoomUser(LobbyData* l, int32_t id, const char* name) {
    if (RoomUser* u = FindRoomUser(l, id)) {
        if (name) SafeCopy(u->name, name, sizeof u->name);
        return;
    }
    if (l->userCount >= ROOM_USERS) {
        AddLobbyLine(l, l->users[0].id, LINE_NOTICE, Tx(TX_3b_leftroom));
        RemoveRoomUser(l, l->users[0].id);
    }
    RoomUser& u = l->users[l->userCount++];
    u = RoomUser{};
    u.id = id;
    if (name) SafeCopy(u.name, name, sizeof u.name);
}

void RemoveRoomUser(LobbyData* l, int32_t id) {
    RoomUser* u = FindRoomUser(l, id);
    if (!u) return;
    const int at = int(u - l->users);
    std::memmove(l->users + at, l->users + at + 1, sizeof(RoomUser) * size_t(l->userCount - at - 1));
    --l->userCount;
}

void SetLobbyUserName(LobbyData* l, int32_t id, const char* name) {
    if (l->nameAsked == id) l->nameAsked = 0;
    // The server has no name: shown as "?" so that it is not asked again.
    const char* shown = name[0] ? name : "?";
    if (name[0] && !FindUserById(id)) AddUser(id, name);
    for (int i = 0; i < l->userCount; ++i)
        if (l->users[i].id == id) SafeCopy(l->users[i].name, shown, LOBBY_NAME_BYTES);
    for (LobbyLine& line : l->lines)
        if (line.id == id && line.id != 0) SafeCopy(line.name, shown, LOBBY_NAME_BYTES);
    for (int i = 0; i < l->hostUserCount; ++i)
        if (l->hostUsers[i].id == id) SafeCopy(l->hostUsers[i].name, shown, LOBBY_NAME_BYTES);
    if (l->hostComplete) FormatHostUsers(l);
    RequestUnknownUserName(l);
}

void RequestUnknownUserName(LobbyData* l) {
    if (l->nameAsked) return;
    int32_t id = 0;
    for (int i = 0; i < l->userCount && !id; ++i)
        if (!l->users[i].name[0]) id = l->users[i].id;
    for (int i = 0; i < l->hostUserCount && !id; ++i)
        if (!l->hostUsers[i].name[0]) id = l->hostUsers[i].id;
    if (id && SendRoomNameRequest(id)) l->nameAsked = id;
}

void AddHostUsers(LobbyData* l, const uint8_t* f) {
    if (f[0] == kHostUsersFirst) {
        l->hostUserCount = 0;
        l->hostLineCount = 0;
        l->hostComplete = false;
    }
    l->raceLaps = f[1];
    l->qualifyMinutes = f[2];
    for (int i = 0; i < kHostUsersPerFrame && l->hostUserCount < HOST_USERS; ++i) {
        const uint8_t* e = f + 4 + 8 * i;
        const int32_t id = int32_t(plat::LoadLe32(e));
        if (!id) continue;
        HostUser& u = l->hostUsers[l->hostUserCount++];
        u = HostUser{};
        u.id = id;
        u.laps = e[4];
        u.car = e[5];
        if (const char* known = KnownName(id)) SafeCopy(u.name, known, sizeof u.name);
    }
    if (f[3] == 0) {
        l->hostComplete = true;
        FormatHostUsers(l);
        RequestUnknownUserName(l);
    }
}

void FormatHostUsers(LobbyData* l) {
    l->hostLineCount = 0;
    if (!l->hostComplete) return;
    char length[48];
    if (l->qualifyMinutes)
        FormatQualifyLength(length, sizeof length, l->qualifyMinutes);
    else
        FormatRaceLength(length, sizeof length, l->raceLaps);
    char connections[48];
    std::snprintf(connections, sizeof connections, Tx(TX_3a_cons_num), l->hostUserCount);
    std::snprintf(l->hostLines[0], sizeof l->hostLines[0], "^L%s^8 : %s (%s)", l->hostName, length, connections);
    l->hostLineCount = 1;
    const bool racing = l->raceLaps != 0 && l->qualifyMinutes == 0;
    const char lapLetter = char(Tx(TX_3a_smalllap)[0] >= 'a' && Tx(TX_3a_smalllap)[0] <= 'z'
                                    ? Tx(TX_3a_smalllap)[0] - 'a' + 'A'
                                    : Tx(TX_3a_smalllap)[0]);
    for (int at = 0; at < l->hostUserCount && l->hostLineCount < kUserLines + 1; at += kUsersPerLine) {
        char* out = l->hostLines[l->hostLineCount++];
        const int size = int(sizeof l->hostLines[0]);
        out[0] = 0;
        for (int i = at; i < at + kUsersPerLine && i < l->hostUserCount; ++i) {
            const HostUser& u = l->hostUsers[i];
            const bool lastOfLine = i + 1 == at + kUsersPerLine || i + 1 == l->hostUserCount;
            const char* separator = lastOfLine ? "" : ", ";
            const int used = int(std::strlen(out));
            if (u.car >= kNoCar)
                std::snprintf(out + used, size_t(size - used), "%s%s", u.name, separator);
            else
                std::snprintf(out + used, size_t(size - used), "%s ^%c(%s-%c%d)%s", u.name,
                              !racing || u.laps <= l->raceLaps ? '3' : '6', CarCode(u.car), lapLetter, u.laps,
                              separator);
        }
    }
}

// ---- Frames sent -----------------------------------------------------------------------------

bool SendRoomNameRequest(int32_t id) {
    uint8_t f[8] = {kNameRequest};
    plat::StoreLe32(f + 4, uint32_t(id));
    return SendMasterFramed(f, sizeof f);
}

bool SendHostUsersRequest(uint32_t address, uint16_t port) { return SendHostFrame(kHostUsers, 0, address, port); }

bool SendGoingToHost(uint32_t address, uint16_t port, int female) {
    return SendHostFrame(kGoingOut, uint8_t(female ? 1 : 0), address, port);
}

bool SendRoomChat(const char* text) {
    uint8_t f[100] = {};
    const int length = int(std::strlen(text));
    const int size = length < 24 ? 28 : length < 64 ? 68 : 100;
    SafeCopy(reinterpret_cast<char*>(f + 4), text, size - 4);
    return SendMasterFramed(f, size);
}

bool SendRoomKeepAlive() {
    const uint8_t f[4] = {kKeepAlive};
    return SendMasterFramed(f, sizeof f);
}

// ---- Frames received -------------------------------------------------------------------------

const char* ShownHostName(uint32_t address, uint16_t port) {
    for (int i = 0; i < HostList.shownCount; ++i) {
        const HostListEntry* e = HostList.shown[i];
        if (e->status == HOST_ANSWERED && e->address == address && e->port == port) return e->name;
    }
    return "?";
}

int OnRoomFrame(LobbyData* l, int n, const uint8_t* f) {
    switch (n) {
        case 4:
            if (f[1] != 0) return ROOM_FRAME_UNKNOWN;
            return f[0] == kReady ? ROOM_FRAME_READY : f[0] == kEnd ? ROOM_FRAME_END : ROOM_FRAME_UNKNOWN;
        case 8: {
            const int32_t id = int32_t(plat::LoadLe32(f + 4));
            if (f[0] == kLeft) {
                AddLobbyLine(l, id, LINE_NOTICE, Tx(TX_3b_leftroom));
                RemoveRoomUser(l, id);
                Sound(kSoundLeft);
            } else if (f[0] == kEntered) {
                AddRoomUser(l, id, KnownName(id));
                RequestUnknownUserName(l);
                AddLobbyLine(l, id, LINE_NOTICE, Tx(TX_3b_entrroom));
                Sound(kSoundEntered);
            } else {
                return ROOM_FRAME_UNKNOWN;
            }
            return ROOM_FRAME_TAKEN;
        }
        case 12: {
            if (f[0] != kGoesToHost) return ROOM_FRAME_UNKNOWN;
            const int32_t id = int32_t(plat::LoadLe32(f + 8));
            char host[48], text[LOBBY_TEXT_BYTES];
            std::snprintf(host, sizeof host, "^L%s^8", ShownHostName(LoadAddress(f + 4), plat::LoadLe16(f + 2)));
            std::snprintf(text, sizeof text, f[1] ? "is making her way to %s" : "is making his way to %s", host);
            AddLobbyLine(l, id, LINE_NOTICE, text);
            RemoveRoomUser(l, id);
            return ROOM_FRAME_TAKEN;
        }
        case 28:
        case 68:
        case 100: {
            const int32_t id = int32_t(plat::LoadLe32(f));
            char text[LOBBY_TEXT_BYTES];
            FrameText(text, sizeof text, f, 4, n);
            if (id == 0) {
                bool numbered = false;
                const char* shown = TranslateNumberedMessage(text, &numbered);
                AddLobbyLine(l, 0, numbered ? LINE_NOTICE : LINE_PLAIN, shown);
            } else {
                AddLobbyLine(l, id, LINE_CHAT, text);
            }
            return ROOM_FRAME_TAKEN;
        }
        case 32: {
            if (f[0] != kName) return ROOM_FRAME_UNKNOWN;
            char name[LOBBY_NAME_BYTES];
            FrameText(name, sizeof name, f, 8, n);
            SetLobbyUserName(l, int32_t(plat::LoadLe32(f + 4)), name);
            return ROOM_FRAME_TAKEN;
        }
        case kUsersFrame: {
            for (int i = 0; i < ROOM_USERS; ++i) {
                const int32_t id = int32_t(plat::LoadLe32(f + 4 + 4 * i));
                if (id) AddRoomUser(l, id, KnownName(id));
            }
            RequestUnknownUserName(l);
            char text[LOBBY_TEXT_BYTES];
            if (l->userCount < 2)
                SafeCopy(text, Tx(TX_3b_wlcmu1st), sizeof text);
            else
                std::snprintf(text, sizeof text, Tx(TX_3b_wlcmxinr), l->userCount);
            AddLobbyLine(l, 0, LINE_PLAIN, text);
            return ROOM_FRAME_TAKEN;
        }
        case kHostUsersFrame:
            if (f[0] != kHostUsersFirst && f[0] != kHostUsersMore) return ROOM_FRAME_UNKNOWN;
            AddHostUsers(l, f);
            return ROOM_FRAME_TAKEN;
        default: return ROOM_FRAME_UNKNOWN;
    }
}
