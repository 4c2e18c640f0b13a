#include "base/sorttree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Each node's payload holds the order of insertion, so stability shows.
void InsertTagged(SortTree& t, int32_t key, int32_t tag) {
    SortTreeNode* n = t.Insert(key);
    ASSERT_NE(n, nullptr);
    std::memcpy(n->Payload(), &tag, sizeof tag);
}

int32_t Tag(SortTreeNode* n) {
    int32_t tag;
    std::memcpy(&tag, n->Payload(), sizeof tag);
    return tag;
}

using Walk = std::vector<std::pair<int32_t, int32_t>>;  // key, tag

Walk Forward(SortTree& t) {
    Walk w;
    for (SortTreeNode* n = t.First(); n; n = t.Next()) w.push_back({n->key, Tag(n)});
    return w;
}

Walk Backward(SortTree& t) {
    Walk w;
    for (SortTreeNode* n = t.Last(); n; n = t.Prev()) w.push_back({n->key, Tag(n)});
    return w;
}

TEST(SortTree, SingleTreeKeepsEqualKeysInInsertionOrder) {
    SortTree t;
    ASSERT_TRUE(t.Init(10, 1, 0, 20));  // one bucket means one single tree
    EXPECT_EQ(t.bucketCount, 0);
    EXPECT_EQ(t.First(), nullptr);
    EXPECT_EQ(t.Last(), nullptr);
    EXPECT_EQ(t.Next(), nullptr);

    const int32_t keys[] = {5, 3, 5, 1};
    for (int i = 0; i < 4; ++i) InsertTagged(t, keys[i], i);
    EXPECT_EQ(Forward(t), (Walk{{1, 3}, {3, 1}, {5, 0}, {5, 2}}));
    EXPECT_EQ(Backward(t), (Walk{{5, 2}, {5, 0}, {3, 1}, {1, 3}}));
}

// Keys spread over the whole range, many equal, against a stable sort.
TEST(SortTree, BucketsIterateInAscendingOrderOverTheWholeKeyRange) {
    SortTree t;
    ASSERT_TRUE(t.Init(600, 64, 22, 24));
    EXPECT_EQ(t.BucketOf(-1), 0);
    EXPECT_EQ(t.BucketOf(INT_MIN), 0);
    EXPECT_EQ(t.BucketOf((1 << 22) * 5 + 7), 5);
    EXPECT_EQ(t.BucketOf(1 << 28), 63);
    EXPECT_EQ(t.BucketOf(INT_MAX), 63);

    Walk expected;
    uint32_t seed = 12345;
    const int32_t edgeKeys[] = {INT_MIN, -1, 0, 1 << 28, INT_MAX, (1 << 22) - 1, 1 << 22};
    for (int i = 0; i < 600; ++i) {
        seed = seed * 1664525u + 1013904223u;
        int32_t key = i < 7 ? edgeKeys[i] : i % 3 == 0 ? int32_t(seed >> 20) - 2048 : int32_t(seed);
        if (i % 5 == 0 && i > 0) key = expected[size_t(i) / 2].first;  // repeats
        InsertTagged(t, key, i);
        expected.push_back({key, i});
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    EXPECT_EQ(Forward(t), expected);
    Walk back = Backward(t);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, expected);
}

TEST(SortTree, FullPoolRefusesAndCountsUntilReset) {
    SortTree t;
    ASSERT_TRUE(InitEditorSortTree(t));
    EXPECT_EQ(t.capacity, 2100);
    EXPECT_EQ(t.nodeSize, 40);
    for (int i = 0; i < 2100; ++i) {
        SortTreeNode* n = t.Insert(2100 - i);
        ASSERT_NE(n, nullptr);
        std::memset(n->Payload(), 0xAB, 24);  // the whole payload is the node's own
        std::memcpy(n->Payload(), &i, sizeof i);
    }
    EXPECT_EQ(t.Insert(7), nullptr);
    EXPECT_EQ(t.overflow, 1);
    EXPECT_EQ(t.used, 2100);
    int count = 0;
    int32_t lastKey = INT_MIN;
    for (SortTreeNode* n = t.First(); n; n = t.Next(), ++count) {
        EXPECT_GE(n->key, lastKey);
        EXPECT_EQ(Tag(n), 2100 - n->key);
        lastKey = n->key;
    }
    EXPECT_EQ(count, 2100);

    t.Reset();
    EXPECT_EQ(t.used, 0);
    EXPECT_EQ(t.overflow, 0);
    EXPECT_EQ(t.First(), nullptr);
    InsertTagged(t, 42, 1);
    EXPECT_EQ(Forward(t), (Walk{{42, 1}}));

    // A second user's tree is its own.
    SortTree other;
    ASSERT_TRUE(other.Init(2, 0, 0, 16));
    EXPECT_NE(other.Insert(1), nullptr);
    EXPECT_NE(other.Insert(2), nullptr);
    EXPECT_EQ(other.Insert(3), nullptr);
    EXPECT_EQ(t.overflow, 0);
    EXPECT_EQ(Forward(t).size(), 1u);

    FreeEditorSortTree(t);
    EXPECT_EQ(t.capacity, 0);
    EXPECT_EQ(t.Insert(1), nullptr);  // a freed tree refuses, it does not crash
}

}  // namespace
