#include <gtest/gtest.h>

#include <vector>

#include "net/packetcheck.h"

namespace {

enum Path { CONTROL, GAME, SIZE_ONLY };

struct Case {
    const char* what;
    Path path;
    uint8_t type;
    uint8_t byte1;
    int size;
    int fromGuest;
    int expected;  // 0 accepted, 1 refused
};

int Check(const Case& c) {
    std::vector<uint8_t> p(size_t(c.size < 2 ? 2 : c.size), 0);
    p[0] = c.type;
    p[1] = c.byte1;
    switch (c.path) {
        case CONTROL: return CheckControlPacket(p.data(), c.fromGuest, c.size);
        case GAME: return CheckGamePacket(p.data(), c.fromGuest, c.size);
        default: return CheckPacketSize(p.data(), c.size);
    }
}

}  // namespace

TEST(PacketCheck, SizeRulesAndPermissions) {
    const Case cases[] = {
        {"text of 8 with its size", CONTROL, 1, 8, 8, 1, 0},
        {"text of 100", CONTROL, 1, 100, 100, 1, 0},
        {"text of 104", CONTROL, 1, 104, 104, 1, 1},
        {"text whose byte 1 lies", CONTROL, 1, 12, 8, 1, 1},
        {"text not a multiple of 4", CONTROL, 1, 10, 10, 1, 1},
        {"text on the game path", GAME, 1, 8, 8, 0, 1},
        {"host message from the host", CONTROL, 89, 132, 132, 0, 0},
        {"host message from a guest", CONTROL, 89, 8, 8, 1, 1},
        {"host message of 136", CONTROL, 89, 136, 136, 0, 1},
        {"button text of 104", CONTROL, 47, 104, 104, 1, 0},
        {"button text of 20 on control", CONTROL, 47, 20, 20, 1, 1},
        {"button of 12 from the host", CONTROL, 45, 12, 12, 0, 0},
        {"button from a guest", CONTROL, 45, 12, 12, 1, 1},
        {"layout of 30 records", CONTROL, 100, 30, 244, 1, 0},
        {"layout of 30 on the game path", GAME, 100, 30, 244, 1, 0},
        {"layout of 31 records", GAME, 100, 31, 252, 0, 1},
        {"layout of 31 at any size", CONTROL, 100, 31, 244, 0, 1},
        {"layout with a spare record", GAME, 100, 2, 28, 0, 1},
        {"counted of 2 at 20", GAME, 46, 2, 20, 1, 0},
        {"counted of 2 at 24", GAME, 46, 2, 24, 1, 0},
        {"counted of 2 at 16", GAME, 46, 2, 16, 1, 1},
        {"click of 8 on control", CONTROL, 46, 8, 8, 1, 0},
        {"click of 20 on control", CONTROL, 46, 2, 20, 1, 1},
        {"play delay from the host", GAME, 12, 0, 4, 0, 0},
        {"play delay from a guest", GAME, 12, 0, 4, 1, 1},
        {"new player from a guest", GAME, 4, 0, 68, 1, 1},
        {"new player from the host", GAME, 4, 0, 68, 0, 0},
        {"car info of the wrong size", GAME, 5, 0, 208, 1, 1},
        {"car info", GAME, 5, 0, 212, 1, 0},
        {"clock sync to a guest", CONTROL, 34, 0, 12, 0, 0},
        {"track loaded on both paths", CONTROL, 23, 0, 4, 1, 0},
        {"track loaded game", GAME, 23, 0, 4, 1, 0},
        {"type 0", GAME, 0, 0, 4, 0, 1},
        {"type 103", CONTROL, 103, 0, 4, 0, 1},
        {"type 255", SIZE_ONLY, 255, 0, 4, 0, 1},
        {"empty packet", GAME, 8, 0, 0, 0, 1},
        {"initial state: result", SIZE_ONLY, 49, 0, 88, 0, 0},
        {"initial state: counted", SIZE_ONLY, 46, 3, 28, 0, 0},
        {"initial state: wrong size", SIZE_ONLY, 101, 0, 64, 0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Check(c), c.expected) << c.what;
}

TEST(PacketCheck, InitialStateTypesAreRefusedOnBothPaths) {
    for (uint8_t t : {7, 19, 49, 58, 101, 22, 61, 62, 87}) {
        const int size = PacketCheckTable[t].size ? PacketCheckTable[t].size : 4;
        for (int guest : {0, 1}) {
            EXPECT_EQ(Check({"", CONTROL, t, 0, size, guest, 1}), 1) << int(t);
            EXPECT_EQ(Check({"", GAME, t, 0, size, guest, 1}), 1) << int(t);
        }
    }
    // Every size in the table is a multiple of 4.
    for (int t = 0; t < MP_PACKET_TYPES; ++t) EXPECT_EQ(PacketCheckTable[t].size % 4, 0) << t;
    EXPECT_EQ(PacketCheckTable[MP_CAR_SETTINGS].size, 124);
    EXPECT_EQ(PacketCheckTable[MP_SELECTED_CAR].game, PERMIT_ANY);
}
