#include <gtest/gtest.h>

#include <vector>

#include "net/packetcheck.h"
#include "race/services.h"

namespace {

std::vector<uint8_t> Packet(uint8_t type, int size) {
    std::vector<uint8_t> p(size_t(size), 0);
    p[0] = type;
    if (size > 1) p[1] = uint8_t(size);  // the own size of self-sized types
    return p;
}

TEST(ReplayCheck, WhatAReplayMayPlay) {
    struct Case {
        const char* what;
        int path;
        uint8_t type;
        int size;
        int connection;
        bool allowed;
    };
    const Case cases[] = {
        {"single-player text", REPLAY_PATH_SPR_TEXT, MP_TEXT, 16, 0, true},
        {"host text", REPLAY_PATH_SPR_TEXT, MP_HOST_TEXT, 68, 0, true},
        {"text of a wrong own size", REPLAY_PATH_SPR_TEXT, MP_TEXT, 15, 0, false},
        {"a vote is no text", REPLAY_PATH_SPR_TEXT, MP_VOTE, 4, 0, false},
        {"recorded game packet", REPLAY_PATH_SPR_GAME, MP_PITS, 4, 0, true},
        {"game packet of a wrong size", REPLAY_PATH_SPR_GAME, MP_PITS, 8, 0, false},
        {"new player from the host", REPLAY_PATH_MPR_MESSAGE, MP_NEW_PLAYER, 68, 0, true},
        {"new player from a guest", REPLAY_PATH_MPR_MESSAGE, MP_NEW_PLAYER, 68, 2, false},
        {"results from the host", REPLAY_PATH_MPR_CONTROL, MP_RESULTS_RESYNC, 132, 0, true},
        {"host text from a guest", REPLAY_PATH_MPR_CONTROL, MP_HOST_TEXT, 68, 3, false},
        {"clock sync", REPLAY_PATH_MPR_CONTROL, MP_CLOCK_SYNC, 12, 0, false},
        {"track change", REPLAY_PATH_MPR_CONTROL, MP_TRACK_CHANGE, 36, 0, false},
        {"skin offer", REPLAY_PATH_MPR_CONTROL, MP_SKIN_OFFER, 24, 1, false},
        {"admin action", REPLAY_PATH_MPR_CONTROL, MP_ADMIN_ACTION, 4, 1, false},
        {"position request", REPLAY_PATH_MPR_CONTROL, MP_POSITION_REQUEST, 4, 1, false},
        {"session state", REPLAY_PATH_MPR_JOIN, MP_SESSION_STATE, 72, 0, true},
        {"session state cut", REPLAY_PATH_MPR_JOIN, MP_SESSION_STATE, 71, 0, false},
        {"car choice", REPLAY_PATH_MPR_JOIN, MP_CAR_INFO, 212, 0, true},
        {"join request", REPLAY_PATH_MPR_JOIN, MP_JOIN_REQUEST, 96, 0, false},
        {"new connection", REPLAY_PATH_MPR_JOIN, MP_NEW_CONNECTION, 60, 0, false},
        {"type beyond the table", REPLAY_PATH_MPR_MESSAGE, 200, 4, 0, false},
    };
    for (const Case& c : cases) {
        const auto p = Packet(c.type, c.size);
        EXPECT_EQ(CheckReplayPacket(c.path, p.data(), c.size, c.connection) == 0, c.allowed) << c.what;
    }
    EXPECT_NE(CheckReplayPacket(9, Packet(MP_PITS, 4).data(), 4, 0), 0);  // no such path
}

}  // namespace
