// Layout packets played from the packet flow reach the world's layout; only
// this program's own packets, outside a replay, are checked and answered.
#include <gtest/gtest.h>

#include "../world/layout_fixture.h"
#include "net/flow.h"
#include "net/gamepackets.h"
#include "net/session.h"
#include "race/gameview.h"
#include "world/layout.h"
#include "world/world.h"

namespace {

TEST(LayoutPackets, OwnPacketsAreCheckedOthersAndReplaysAreNot) {
    struct Case {
        const char* what;
        int sender;
        uint8_t mode;
        int answers;
    } cases[] = {
        {"own packet", 0, GAME_LIVE, 1},
        {"another connection's", 2, GAME_LIVE, 0},
        {"own packet in a replay", 0, GAME_REPLAY, 0},
    };
    for (const Case& c : cases) {
        auto* w = new World();
        CurrentWorld = w;
        layoutfix::CanModel(w, 30, 0.15f, 0.5f, MODEL_PHYSICS_MOVABLE);
        ResetLocalSession();
        GameMode = c.mode;
        ClearOutgoingBundle();
        // A cone that looks for ground where there is none.
        LayoutObjectsPacket p{LAYOUT_PACKET_TYPE, 1, 0, LAYOUT_ADD_CHECKED, {{16, 16, 0, 0, 30, 128}}};
        WorldLayoutPacket(reinterpret_cast<const uint8_t*>(&p), 12, c.sender);
        EXPECT_EQ(w->runTimeObjectCount, 1) << c.what << ": every peer adds it";
        EXPECT_EQ(BundleMessageCount(), c.answers) << c.what;
        ClearOutgoingBundle();
        delete w;
        CurrentWorld = nullptr;
    }
    ResetLocalSession();
    GameMode = 0;
}

TEST(LayoutPackets, ARecordPlacesACarOnlyWhereItCanStand) {
    auto* w = new World();
    CurrentWorld = w;
    const LayoutRecord kept{-160, 32, 8, LAYOUT_KEEPS_HEIGHT, 30, 192};
    int32_t pos[3];
    float heading = 0;
    ASSERT_TRUE(LayoutRecordToPlacement(reinterpret_cast<const uint8_t*>(&kept), pos, &heading));
    EXPECT_EQ(pos[0], -10 * 65536);
    EXPECT_EQ(pos[2], 2 * 65536);
    EXPECT_NEAR(heading, 3.14159265f / 2, 1e-6);
    const LayoutRecord grounded{0, 0, 0, 0, 30, 128};
    EXPECT_FALSE(LayoutRecordToPlacement(reinterpret_cast<const uint8_t*>(&grounded), pos, &heading));
    delete w;
    CurrentWorld = nullptr;
}

}  // namespace
