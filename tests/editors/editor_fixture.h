#pragma once
// What the layout editor tests share: the packets the editor queued,
// played as the packet flow plays them on this side.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "net/flow.h"
#include "world/layout.h"

namespace editorfix {

// Plays what was queued until nothing more comes; the packets, in order.
inline std::vector<std::vector<uint8_t>> PlayQueued() {
    std::vector<std::vector<uint8_t>> played;
    while (BundleMessageCount() > 0) {
        std::vector<std::vector<uint8_t>> queued;
        for (int i = 0; i < BundleMessageCount(); i++) {
            int n = 0;
            const uint8_t* m = BundleMessage(i, &n);
            queued.emplace_back(m, m + n);
        }
        ClearOutgoingBundle();
        for (const auto& p : queued) {
            if (p[0] == LAYOUT_PACKET_TYPE) {
                EXPECT_TRUE(OnLayoutPacket(p.data(), int(p.size()), true));
            }
            played.push_back(p);
        }
    }
    return played;
}

}  // namespace editorfix
