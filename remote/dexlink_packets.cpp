// The first checks of a received Dexlink packet, the size rules of the
// requests a program may send, and the names the log lines use.
#include "remote/dexlink_packets.h"

namespace dl {

namespace {

const char* const kTypeNames[] = {
    "",           "DLI",          "DL_VER",        "DL_TINY",          "DL_SMALL",     "DL_STATE",
    "DL_SCH",     "DL_SFP",       "DL_SCC",        "DL_CPP",           "DL_DLM",       "DL_MESSAGE",
    "DL_GUEST_TEXT", "DL_MST",    "DL_MTC",        "DL_MOD",           "DL_VOTE",      "DL_RST",
    "DL_NCN",     "DL_CONN_LEFT", "DL_RENAME",     "DL_NPL",           "DL_PITTED",    "DL_PLAYER_LEFT",
    "DL_LAP",     "DL_SPLIT",     "DL_PIT_STOP",   "DL_PIT_DONE",      "DL_PIT_LANE",  "DL_CAR_STATE",
    "DL_PENALTY", "DL_PENALTY_SERVED", "DL_CAR_FLAGS", "DL_PLAYER_FLAGS", "DL_FINISH", "DL_RES",
    "DL_REO",     "DL_NLP",       "DL_MCI",        "DL_MSX",           "DL_MSL",       "DL_CAR_RESET",
    "DL_BFN",     "DL_AXI",       "DL_TIME_ADDED", "DL_BTN",           "DL_BTC",       "DL_BTT",
    "DL_RIP",     "DL_SSH",       "DL_CONTACT",    "DL_OBJECT_HIT",    "DL_CAR_EVENT", "DL_PLC",
    "DL_AXM",     "DL_COMMAND_TEXT", "DL_HCP",     "DL_NCI",           "DL_JRR",       "DL_ROUTE_EVENT",
    "DL_OCO",     "DL_TTC",       "DL_SLC",        "DL_CAR_EVENT2",    "DL_VIEW_STATE",
};
constexpr int kTypeCount = sizeof kTypeNames / sizeof kTypeNames[0];
static_assert(kTypeCount == DLP_VIEW_STATE + 1);

const char* const kTinyNames[] = {
    "TINY_KEEPALIVE", "TINY_VER",    "TINY_CLOSE",     "TINY_PING",       "TINY_PING_REPLY",
    "TINY_VOTE_CANCEL", "TINY_SCP",  "TINY_SST",       "TINY_GTH",        "TINY_MP_LEFT",
    "TINY_DLM",       "TINY_GAME_LEFT", "TINY_PLAYERS_CLEARED", "TINY_NCN", "TINY_NPL",
    "TINY_RES",       "TINY_NLP",    "TINY_MCI",       "TINY_REO",        "TINY_RST",
    "TINY_AXI",       "TINY_LAYOUT_CLEARED", "TINY_RIP", "TINY_NCI",      "TINY_ALC",
    "TINY_AXM",       "TINY_SLC",
};
static_assert(sizeof kTinyNames / sizeof kTinyNames[0] == TINY_COUNT);

// The fixed size of each request a program may send; 0 for types that are
// never received (or have a range of sizes, checked on their own).
int FixedRequestSize(int type) {
    switch (type) {
        case DLP_TINY: return 4;
        case DLP_SMALL:
        case DLP_SCH:
        case DLP_SFP:
        case DLP_SCC:
        case DLP_BFN:
        case DLP_OCO:
        case DLP_TTC: return 8;
        case DLP_CPP: return 32;
        case DLP_MST:
        case DLP_HCP: return 68;
        case DLP_MOD: return 20;
        case DLP_REO: return 44;
        case DLP_MSX: return 100;
        case DLP_MSL: return 132;
        case DLP_RIP: return 80;
        case DLP_SSH: return 40;
        case DLP_PLC: return 12;
        case DLP_JRR: return 16;
        default: return 0;
    }
}

}  // namespace

PacketCheck CheckPacket(const uint8_t* data, int size) {
    if (size == 0) return PACKET_ZERO_SIZE;
    if (size % 4 != 0) return PACKET_SIZE_NOT_4;
    // A datagram of 256 bytes or more can never match its size byte.
    if (!data || size < 0 || data[0] != size) return PACKET_SIZE_LIES;
    return PACKET_OK;
}

const char* PacketCheckText(PacketCheck check) {
    switch (check) {
        case PACKET_ZERO_SIZE: return "received a packet with zero size";
        case PACKET_SIZE_NOT_4: return "received a packet with invalid size";
        case PACKET_SIZE_LIES: return "first byte in packet does not match size";
        default: return "";
    }
}

const char* CheckRequestSize(const uint8_t* p, int size) {
    switch (p[1]) {
        case DLP_MTC:
            if (size < 12) return "- too short";
            if (size > 136) return "- too long";
            return nullptr;
        case DLP_BTN: return size < BUTTON_HEAD ? "- wrong size" : nullptr;
        case DLP_AXM:
            if (size < 8) return "- too short";
            if (size >= 249) return "- too long";
            return size == 8 + 8 * p[3] ? nullptr : "- wrong size";
        default: {
            const int want = FixedRequestSize(p[1]);
            return want && want != size ? "- wrong size" : nullptr;
        }
    }
}

const char* TypeName(int type) { return type >= 0 && type < kTypeCount ? kTypeNames[type] : ""; }

const char* TinyName(int subT) { return subT >= 0 && subT < TINY_COUNT ? kTinyNames[subT] : "DL_TINY"; }

int NextStreamPacket(const uint8_t* held, int count) {
    if (count <= 0) return 0;
    if (held[0] == 0) return -1;
    return count >= held[0] ? held[0] : 0;
}

}  // namespace dl
