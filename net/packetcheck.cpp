#include "net/packetcheck.h"

// Expected size, control permission, game permission. A new player may be
// announced only by the host: its game permission is "host only", as its
// handler requires.
const PacketCheckEntry PacketCheckTable[MP_PACKET_TYPES] = {
    {0, 0, 0, 0},    // 0
    {0, 1, 0, 0},    // 1 MP_TEXT
    {56, 0, 1, 0},   // 2 MP_CAR_WEAR
    {96, 1, 0, 0},   // 3 MP_JOIN_REQUEST
    {68, 0, 2, 0},   // 4 MP_NEW_PLAYER
    {212, 0, 1, 0},  // 5 MP_CAR_INFO
    {36, 0, 1, 0},   // 6 MP_PLAYER_NAME
    {60, 0, 0, 0},   // 7 MP_NEW_CONNECTION
    {4, 0, 1, 0},    // 8 MP_DRIVER_MODEL
    {4, 0, 1, 0},    // 9 MP_SWAP_SIDE
    {36, 1, 2, 0},   // 10 MP_TRACK_CHANGE
    {4, 0, 1, 0},    // 11 MP_GRID_EDIT
    {4, 0, 2, 0},    // 12 MP_PLAY_DELAY
    {4, 0, 1, 0},    // 13
    {4, 0, 1, 0},    // 14 MP_READY
    {36, 0, 1, 0},   // 15 MP_PLAYER_ORDER_32
    {20, 1, 0, 0},   // 16 MP_SYNC_REPORT
    {4, 0, 1, 0},    // 17 MP_RACE_ACTION
    {4, 0, 1, 0},    // 18 MP_PITS
    {72, 0, 0, 0},   // 19 MP_SESSION_STATE
    {60, 0, 2, 0},   // 20 MP_CONNECTION_ADDED
    {4, 1, 0, 0},    // 21 MP_VOTE
    {0, 0, 0, 0},    // 22
    {4, 1, 1, 0},    // 23 MP_TRACK_LOADED
    {68, 0, 0, 0},   // 24 MP_NEW_USER
    {4, 1, 0, 0},    // 25 MP_LEAVE
    {4, 0, 1, 0},    // 26 MP_PLAYER_FLAGS
    {4, 0, 1, 0},    // 27 MP_QUALIFY_MINUTES
    {4, 0, 1, 0},    // 28 MP_RACE_LAPS
    {4, 0, 1, 0},    // 29 MP_WIND
    {4, 0, 1, 0},    // 30 MP_CAR_SOUND
    {4, 0, 1, 0},    // 31 MP_CAR_SOUND_FLAG
    {4, 0, 2, 0},    // 32 MP_GUEST_CONNECTING
    {4, 0, 2, 0},    // 33 MP_GUEST_FAILED
    {12, 2, 0, 0},   // 34 MP_CLOCK_SYNC
    {4, 0, 1, 0},    // 35 MP_SETUP_SENT
    {8, 0, 2, 0},    // 36 MP_SYNC_CHECK
    {56, 2, 0, 0},   // 37 MP_VOTE_STATE
    {8, 0, 1, 0},    // 38 MP_SPLIT_TIME
    {12, 0, 1, 0},   // 39 MP_LAP_TIME
    {12, 0, 2, 0},   // 40 MP_START_LIGHTS
    {4, 1, 0, 0},    // 41 MP_CARS_CREATED
    {4, 1, 2, 0},    // 42 MP_PACKET_RATE
    {68, 2, 0, 0},   // 43 MP_HOST_TEXT
    {4, 1, 0, 0},    // 44 MP_POSITION_REQUEST
    {12, 2, 1, 0},   // 45
    {0, 1, 1, 0},    // 46
    {20, 1, 1, 0},   // 47
    {4, 1, 0, 0},    // 48 MP_TRAVEL_REPORT
    {88, 0, 0, 0},   // 49 MP_RESULT
    {4, 0, 1, 0},    // 50 MP_TIME_PENALTY
    {8, 0, 1, 0},    // 51 MP_LAP_ADJUST
    {4, 0, 1, 0},    // 52 MP_RACE_LENGTH_RESET
    {8, 0, 2, 0},    // 53 MP_CAR_MASK
    {8, 0, 2, 0},    // 54 MP_SESSION_FLAGS
    {24, 0, 1, 0},   // 55 MP_PLAYER_SKIN
    {8, 0, 1, 0},    // 56 MP_PLAYER_OPTIONS
    {8, 0, 1, 0},    // 57 MP_CAR_EVENT
    {68, 0, 0, 0},   // 58 MP_CAR_DAMAGE
    {132, 2, 0, 0},  // 59 MP_RESULTS_RESYNC
    {4, 0, 1, 0},    // 60 MP_PIT_STOP
    {0, 0, 0, 0},    // 61
    {0, 0, 0, 0},    // 62
    {4, 0, 2, 0},    // 63 MP_REMOVE_CONNECTION
    {4, 0, 1, 0},    // 64 MP_BLOCK_MESSAGES
    {24, 1, 0, 0},   // 65 MP_SKIN_OFFER
    {4, 0, 1, 0},    // 66 MP_PENALTY
    {124, 0, 1, 0},  // 67 MP_CAR_SETTINGS
    {4, 2, 0, 0},    // 68 MP_PLAYER_NOTICE
    {16, 0, 1, 0},   // 69 MP_SETUP_PART
    {4, 0, 1, 0},    // 70 MP_CAR_SWITCHES
    {4, 0, 1, 0},    // 71 MP_DRIVER_SWAP
    {4, 0, 2, 0},    // 72 MP_HOST_OPTIONS
    {68, 0, 2, 0},   // 73 MP_CAR_LABEL
    {20, 0, 1, 0},   // 74 MP_CAR_RACE_STATE
    {12, 0, 1, 0},   // 75 MP_PLAYER_VALUE
    {8, 0, 1, 0},    // 76
    {4, 0, 1, 0},    // 77
    {60, 0, 2, 0},   // 78 MP_CAR_HANDICAPS
    {4, 0, 2, 0},    // 79 MP_RESET_REFUSED
    {24, 1, 2, 0},   // 80 MP_CAR_RESET
    {4, 0, 1, 0},    // 81 MP_CAR_STATE_BYTE
    {4, 2, 0, 0},    // 82 MP_REFUSAL
    {4, 1, 0, 0},    // 83 MP_ADMIN_ACTION
    {12, 2, 0, 0},   // 84 MP_COMMAND_PREFIXES
    {52, 0, 2, 0},   // 85 MP_SESSION_VOTES
    {4, 0, 1, 0},    // 86 MP_CLEAR_CAR_INFO
    {0, 0, 0, 0},    // 87
    {4, 2, 0, 0},    // 88 MP_SYNC_VERDICT
    {0, 2, 0, 0},    // 89 MP_SYSTEM_MESSAGE
    {40, 0, 1, 0},   // 90 MP_CAR_CONTACT
    {24, 0, 1, 0},   // 91
    {16, 0, 1, 0},   // 92 MP_RACE_EVENT
    {8, 2, 0, 0},    // 93 MP_ALLOWED_CARS
    {4, 0, 1, 0},    // 94 MP_PLAYER_FLAGS2
    {44, 0, 1, 0},   // 95 MP_PLAYER_ORDER
    {12, 0, 2, 0},   // 96 MP_PLACE_CAR
    {24, 0, 1, 0},   // 97
    {8, 0, 2, 0},    // 98 MP_LIGHTS
    {8, 2, 0, 0},    // 99 MP_SELECTION_REQUEST
    {0, 1, 1, 0},    // 100 MP_LAYOUT_OBJECTS
    {68, 0, 0, 0},   // 101 MP_LIGHT_STATES
    {36, 0, 1, 0},   // 102 MP_SELECTED_CAR
};

namespace {

bool Refused(uint8_t permission, int fromGuest) {
    return permission == PERMIT_NONE || (permission == PERMIT_HOST && fromGuest);
}

// Type 100 on both paths: a count of at most 30 records, exactly 4 + 8 x count.
bool LayoutSizeOk(const uint8_t* p, int n) {
    return n >= 4 && p[1] <= MP_LAYOUT_MAX_RECORDS && n == 4 + 8 * p[1];
}

// Type 46 on the game path: a count of at most 30, at least 4 + 8 x count.
bool CountedSizeOk(const uint8_t* p, int n) {
    return n >= 4 && p[1] <= MP_LAYOUT_MAX_RECORDS && n >= 4 + 8 * p[1];
}

// Texts whose byte 1 is their size.
bool SelfSizedOk(const uint8_t* p, int n, int least, int most) {
    return n >= least && n <= most && n % 4 == 0 && p[1] == n;
}

}  // namespace

int CheckPacketSize(const uint8_t* p, int n) {
    if (!p || n < 1 || p[0] >= MP_PACKET_TYPES) return 1;
    if (p[0] == 46) return CountedSizeOk(p, n) ? 0 : 1;
    if (p[0] == MP_LAYOUT_OBJECTS) return LayoutSizeOk(p, n) ? 0 : 1;
    return n == PacketCheckTable[p[0]].size ? 0 : 1;
}

int CheckControlPacket(const uint8_t* p, int fromGuest, int n) {
    if (!p || n < 1 || p[0] >= MP_PACKET_TYPES) return 1;
    const int t = p[0];
    if (Refused(PacketCheckTable[t].control, fromGuest)) return 1;
    // Byte 1 is read only once the size shows it is there.
    bool ok;
    switch (t) {
        case MP_TEXT: ok = SelfSizedOk(p, n, 8, 100); break;
        case 42:
        case 46: ok = n == 8 && p[1] == 8; break;
        case 45: ok = SelfSizedOk(p, n, 12, 255); break;
        case 47: ok = n == 104 && p[1] == 104; break;
        case MP_SYSTEM_MESSAGE: ok = SelfSizedOk(p, n, 8, 132); break;
        case MP_LAYOUT_OBJECTS: ok = LayoutSizeOk(p, n); break;
        default: ok = n == PacketCheckTable[t].size; break;
    }
    return ok ? 0 : 1;
}

int CheckGamePacket(const uint8_t* p, int fromGuest, int n) {
    if (!p || n < 1 || p[0] >= MP_PACKET_TYPES) return 1;
    const int t = p[0];
    if (Refused(PacketCheckTable[t].game, fromGuest)) return 1;
    bool ok;
    if (t == 46)
        ok = CountedSizeOk(p, n);
    else if (t == MP_LAYOUT_OBJECTS)
        ok = LayoutSizeOk(p, n);
    else
        ok = n == PacketCheckTable[t].size;
    return ok ? 0 : 1;
}
