#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "path_fixture.h"
#include "world/pathlocator.h"

using pathfix::M;
using pathfix::TestWorld;

namespace {

void AddItem(IntArray& list, int32_t object, uint8_t mask) {
    list.items = static_cast<int32_t*>(std::realloc(list.items, sizeof(int32_t) * size_t(list.count + 1)));
    list.items[list.count++] = object | (int32_t(mask) << 16);
}

FixVec At(float xMetres, float yMetres, float zMetres = 0.0f) {
    return FixVec{int32_t(xMetres * 65536.0f), int32_t(yMetres * 65536.0f), int32_t(zMetres * 65536.0f)};
}

}  // namespace

TEST(PathLocator, FollowsAPointNodeByNodeWithTheSameTablesAsARebuild) {
    TestWorld tw(1);
    tw.AddGround();
    TrackPath* path = tw.Path(1);
    pathfix::LayStraight(path, 10, 10.0f, 0);
    tw.Select(1, false);
    AddItem(path->baseA, 3, 0x0F);
    AddItem(path->baseB, 4, 0x01);
    for (int i = 0; i < 10; ++i) {
        AddItem(path->mainNodes[i].listA, 3, uint8_t(1 << (i % 8)));
        AddItem(path->mainNodes[i].listB, 5 + i, 0x80);
    }

    auto walker = std::make_unique<PathLocator>();
    ASSERT_EQ(walker->Locate(At(1.0f, 2.0f), true), 0);
    EXPECT_EQ(walker->path, path);
    EXPECT_EQ(walker->node, 0);
    EXPECT_EQ(walker->visibilityA[0], 0);     // the world's own object
    EXPECT_EQ(walker->visibilityA[2], 0xFF);  // an index past the world's objects
    EXPECT_EQ(walker->visibilityA[3], 0x0F ^ 0x01);

    // The point drives on; its owner steps the node whenever it passes one.
    auto fresh = std::make_unique<PathLocator>();
    for (float y = 2.0f; y < 89.0f; y += 2.5f) {
        const int32_t expected = int32_t(y / 10.0f);
        while (walker->node < expected) {
            walker->node = walker->NextNode();
            walker->ApplyNodeVisibility(walker->node);
        }
        fresh->Reset();
        ASSERT_EQ(fresh->Locate(At(-3.0f, y), true), 0) << y;
        EXPECT_EQ(fresh->node, expected) << y;
        EXPECT_EQ(std::memcmp(fresh->visibilityA, walker->visibilityA, PATH_VISIBILITY_OBJECTS), 0) << y;
        EXPECT_EQ(std::memcmp(fresh->visibilityB, walker->visibilityB, PATH_VISIBILITY_OBJECTS), 0) << y;
    }
    EXPECT_EQ(fresh->visibilityB[4], 0x01);
    EXPECT_EQ(fresh->visibilityB[5 + 8], 0xFF ^ 0x80);  // run-time slots start all visible
}

TEST(PathLocator, SegmentEndsLateralMarginsAndOpenPathEnds) {
    TestWorld tw(1);
    TrackPath* path = tw.Path(1);
    pathfix::LayStraight(path, 4, 10.0f, 0);
    tw.Select(1, false);
    struct Case {
        FixVec point;
        int32_t node;  // -1 = not located
    } cases[] = {
        {At(0.0f, 20.0f), 1},    // on node 2's cross-section: the segment that ends there comes first
        {At(-6.9f, 15.0f), 1},   // 1.9 m outside the left limit
        {At(-7.0f, 15.0f), -1},  // 2.0 m outside
        {At(6.9f, 15.0f), 1},   {At(7.0f, 15.0f), -1},
        {At(0.0f, 30.5f), -1},  // past the last node: an open path has no segment there
        {At(0.0f, -0.5f), -1},
    };
    for (const Case& c : cases) {
        auto loc = std::make_unique<PathLocator>();
        EXPECT_EQ(loc->Locate(c.point, false), c.node < 0 ? 1 : 0);
        EXPECT_EQ(loc->node, c.node);
        EXPECT_EQ(loc->lost, c.node < 0 ? 1u : 0u);
    }
    // On a closed lap the last node starts the segment back to node 0.
    pathfix::LayCircle(path, 8, 50.0f, 0);
    const float a = -0.4f;  // radians: between node 7 (-45 degrees) and node 0
    auto loc = std::make_unique<PathLocator>();
    EXPECT_EQ(loc->Locate(At(50.0f * std::cos(a), 50.0f * std::sin(a)), false), 0);
    EXPECT_EQ(loc->node, 7);
}

TEST(PathLocator, LocatedAndLostStatesLastUntilReset) {
    TestWorld tw(1);
    pathfix::LayStraight(tw.Path(1), 4, 10.0f, 0);
    tw.Select(1, false);
    auto loc = std::make_unique<PathLocator>();
    ASSERT_EQ(loc->Locate(At(0.0f, 5.0f), false), 0);
    EXPECT_EQ(loc->Locate(At(0.0f, 25.0f), false), 0);
    EXPECT_EQ(loc->node, 0);  // not searched again

    auto lost = std::make_unique<PathLocator>();
    EXPECT_EQ(lost->Locate(At(100.0f, 5.0f), false), 1);
    EXPECT_EQ(lost->Locate(At(0.0f, 5.0f), false), 1);  // still lost
    lost->Reset();
    EXPECT_EQ(lost->Locate(At(0.0f, 5.0f), false), 0);
}

TEST(PathLocator, WithoutACurrentPathTheNearestHeightAmongConfigurationsWins) {
    TestWorld tw(3);
    for (int c = 1; c <= 3; ++c) pathfix::LayStraight(tw.Path(c), 4, 10.0f, 0);
    tw.world->currentPath = nullptr;
    struct Case {
        float heights[3];
        int winner;  // configuration
    } cases[] = {{{5.0f, 1.0f, 3.0f}, 2}, {{2.0f, 2.0f, 2.0f}, 1}, {{9.0f, 3.0f, -3.0f}, 2}};
    for (const Case& c : cases) {
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 4; ++i) tw.Path(k + 1)->mainNodes[i].z = int32_t(c.heights[k] * 65536.0f);
        auto loc = std::make_unique<PathLocator>();
        ASSERT_EQ(loc->Locate(At(0.0f, 12.0f), false), 0);
        EXPECT_EQ(loc->path, tw.Path(c.winner));
        EXPECT_EQ(loc->node, 1);
    }
}

TEST(PathLocator, NoWorldMeansLost) {
    ASSERT_EQ(CurrentWorld, nullptr);
    auto loc = std::make_unique<PathLocator>();
    EXPECT_EQ(loc->node, -1);
    EXPECT_EQ(loc->Locate(At(0.0f, 0.0f), true), 1);
    EXPECT_EQ(loc->lost, 1u);
}
