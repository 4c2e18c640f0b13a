// What a replay may play. Replays come from other people, so every packet
// read from one passes the packet check table first, with the permissions of
// its recorded sender. On top of that, control packets, which act outside
// the race, are limited to the kinds that only show or restate the recorded
// session: texts, notices, votes shown, results, car resets, loading and
// creation reports, allowed cars and layout objects. Anything that would
// connect, send, download, change the track, run an admin action or alter
// the program's settings is refused. A single-player replay's texts may only
// be texts.
#include <cstdint>

#include "net/packetcheck.h"
#include "race/services.h"

namespace {

bool TextOnly(uint8_t type) {
    return type == MP_TEXT || type == MP_HOST_TEXT || type == MP_SYSTEM_MESSAGE || type == MP_PLAYER_NOTICE;
}

bool ReplayControlAllowed(uint8_t type) {
    switch (type) {
        case MP_TEXT:
        case MP_HOST_TEXT:
        case MP_SYSTEM_MESSAGE:
        case MP_PLAYER_NOTICE:
        case MP_VOTE_STATE:
        case MP_RESULTS_RESYNC:
        case MP_CAR_RESET:
        case MP_TRACK_LOADED:
        case MP_CARS_CREATED:
        case MP_LEAVE:
        case MP_ALLOWED_CARS:
        case MP_SYNC_VERDICT:
        case MP_LAYOUT_OBJECTS: return true;
        default: return false;
    }
}

}  // namespace

int CheckReplayPacket(int path, const uint8_t* p, int n, int connectionId) {
    if (!p || n < 1) return 1;
    const int fromGuest = connectionId != 0;
    switch (path) {
        case REPLAY_PATH_SPR_TEXT:
            // Recorded by the single-player program itself: host permissions.
            return TextOnly(p[0]) && CheckControlPacket(p, 0, n) == 0 ? 0 : 1;
        case REPLAY_PATH_SPR_GAME: return CheckGamePacket(p, 0, n);
        case REPLAY_PATH_MPR_MESSAGE: return CheckGamePacket(p, fromGuest, n);
        case REPLAY_PATH_MPR_CONTROL:
            return ReplayControlAllowed(p[0]) && CheckControlPacket(p, fromGuest, n) == 0 ? 0 : 1;
        case REPLAY_PATH_MPR_JOIN:
            // What a host sends a joining guest: its game messages, the
            // allowed control packets, and the session state that ends it.
            if (CheckPacketSize(p, n) != 0 && CheckControlPacket(p, 0, n) != 0) return 1;
            if (p[0] == MP_SESSION_STATE || PacketCheckTable[p[0]].game != PERMIT_NONE) {
                return CheckPacketSize(p, n);
            }
            return ReplayControlAllowed(p[0]) && CheckControlPacket(p, 0, n) == 0 ? 0 : 1;
        default: return 1;
    }
}
