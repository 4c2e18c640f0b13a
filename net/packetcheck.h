#pragma once
// Packet types of a session and the table that checks every control packet
// and game message before anything acts on it: the size for its type, and
// whether the type may come by that path and from that sender.
#include <cstdint>

enum MpPacketType : uint8_t {
    MP_TEXT = 1,
    MP_CAR_WEAR = 2,
    MP_JOIN_REQUEST = 3,
    MP_NEW_PLAYER = 4,
    MP_CAR_INFO = 5,
    MP_PLAYER_NAME = 6,
    MP_NEW_CONNECTION = 7,
    MP_DRIVER_MODEL = 8,
    MP_SWAP_SIDE = 9,
    MP_TRACK_CHANGE = 10,
    MP_GRID_EDIT = 11,
    MP_PLAY_DELAY = 12,
    MP_READY = 14,
    MP_PLAYER_ORDER_32 = 15,
    MP_SYNC_REPORT = 16,
    MP_RACE_ACTION = 17,
    MP_PITS = 18,
    MP_SESSION_STATE = 19,
    MP_CONNECTION_ADDED = 20,
    MP_VOTE = 21,
    MP_TRACK_LOADED = 23,
    MP_NEW_USER = 24,
    MP_LEAVE = 25,
    MP_PLAYER_FLAGS = 26,
    MP_QUALIFY_MINUTES = 27,
    MP_RACE_LAPS = 28,
    MP_WIND = 29,
    MP_CAR_SOUND = 30,
    MP_CAR_SOUND_FLAG = 31,
    MP_GUEST_CONNECTING = 32,
    MP_GUEST_FAILED = 33,
    MP_CLOCK_SYNC = 34,
    MP_SETUP_SENT = 35,
    MP_SYNC_CHECK = 36,
    MP_VOTE_STATE = 37,
    MP_SPLIT_TIME = 38,
    MP_LAP_TIME = 39,
    MP_START_LIGHTS = 40,
    MP_CARS_CREATED = 41,
    MP_PACKET_RATE = 42,
    MP_HOST_TEXT = 43,
    MP_POSITION_REQUEST = 44,
    MP_TRAVEL_REPORT = 48,
    MP_RESULT = 49,
    MP_TIME_PENALTY = 50,
    MP_LAP_ADJUST = 51,
    MP_RACE_LENGTH_RESET = 52,
    MP_CAR_MASK = 53,
    MP_SESSION_FLAGS = 54,
    MP_PLAYER_SKIN = 55,
    MP_PLAYER_OPTIONS = 56,
    MP_CAR_EVENT = 57,
    MP_CAR_DAMAGE = 58,
    MP_RESULTS_RESYNC = 59,
    MP_PIT_STOP = 60,
    MP_REMOVE_CONNECTION = 63,
    MP_BLOCK_MESSAGES = 64,
    MP_SKIN_OFFER = 65,
    MP_PENALTY = 66,
    MP_CAR_SETTINGS = 67,
    MP_PLAYER_NOTICE = 68,
    MP_SETUP_PART = 69,
    MP_CAR_SWITCHES = 70,
    MP_DRIVER_SWAP = 71,
    MP_HOST_OPTIONS = 72,
    MP_CAR_LABEL = 73,
    MP_CAR_RACE_STATE = 74,
    MP_PLAYER_VALUE = 75,
    MP_CAR_HANDICAPS = 78,
    MP_RESET_REFUSED = 79,
    MP_CAR_RESET = 80,
    MP_CAR_STATE_BYTE = 81,
    MP_REFUSAL = 82,
    MP_ADMIN_ACTION = 83,
    MP_COMMAND_PREFIXES = 84,
    MP_SESSION_VOTES = 85,
    MP_CLEAR_CAR_INFO = 86,
    MP_SYNC_VERDICT = 88,
    MP_SYSTEM_MESSAGE = 89,
    MP_CAR_CONTACT = 90,
    MP_RACE_EVENT = 92,
    MP_ALLOWED_CARS = 93,
    MP_PLAYER_FLAGS2 = 94,
    MP_PLAYER_ORDER = 95,
    MP_PLACE_CAR = 96,
    MP_LIGHTS = 98,
    MP_SELECTION_REQUEST = 99,
    MP_LAYOUT_OBJECTS = 100,
    MP_LIGHT_STATES = 101,
    MP_SELECTED_CAR = 102,
};

constexpr int MP_PACKET_TYPES = 103;
constexpr int MP_LAYOUT_MAX_RECORDS = 30;

// Permissions of a path.
enum PacketPermission : uint8_t { PERMIT_NONE = 0, PERMIT_ANY = 1, PERMIT_HOST = 2 };

struct PacketCheckEntry {
    uint8_t size;  // bytes with the type byte; 0 for the types of variable size
    uint8_t control;
    uint8_t game;
    uint8_t zero;
};
static_assert(sizeof(PacketCheckEntry) == 4);
extern const PacketCheckEntry PacketCheckTable[MP_PACKET_TYPES];

// 0 when the size is right for the type (no permissions: the initial state
// of a joining guest), 1 for a type of 103 or more or a wrong size.
int CheckPacketSize(const uint8_t* packet, int size);
// 0 when acceptable on the path; fromGuest is nonzero when the sender is
// not the host's own connection.
int CheckControlPacket(const uint8_t* packet, int fromGuest, int size);
int CheckGamePacket(const uint8_t* packet, int fromGuest, int size);
