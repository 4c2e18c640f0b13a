// The one grow routine of the mesh and list builders.
#include <gtest/gtest.h>

#include "base/growarray.h"

namespace {

struct Item {
    int32_t a;
    float b;
};

TEST(GrowArray, GrowsKeepingItsItemsAndRefusesBeyondItsMost) {
    Item* items = nullptr;
    int32_t capacity = 0;
    ASSERT_TRUE(ReserveArray(&items, &capacity, 0, 5, 4, 40));
    EXPECT_EQ(capacity, 7);  // half as much again as needed, above the first size
    for (int i = 0; i < 5; ++i) items[i] = Item{i * 3 + 1, 0.25f * i};
    ASSERT_TRUE(ReserveArray(&items, &capacity, 5, 30, 4, 40));
    EXPECT_EQ(capacity, 40);  // 45 held to the most
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(items[i].a, i * 3 + 1);
        EXPECT_EQ(items[i].b, 0.25f * i);
    }
    Item* before = items;
    EXPECT_TRUE(ReserveArray(&items, &capacity, 5, 40, 4, 40));  // room enough: nothing moves
    EXPECT_FALSE(ReserveArray(&items, &capacity, 5, 41, 4, 40));
    EXPECT_FALSE(ReserveArray(&items, &capacity, 5, int64_t(INT32_MAX) + 7));
    EXPECT_EQ(items, before);
    EXPECT_EQ(capacity, 40);
    delete[] items;
}

TEST(GrowArray, PushAppendsInOrder) {
    GrowArray<Item> list;
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(list.Push(Item{100 - i, 0.0f}));
    EXPECT_EQ(list.count, 100);
    EXPECT_GE(list.capacity, 100);
    EXPECT_EQ(list[0].a, 100);
    EXPECT_EQ(list[63].a, 37);
    EXPECT_EQ(list[99].a, 1);
    list.Clear();
    EXPECT_EQ(list.count, 0);
    EXPECT_GE(list.capacity, 100);
}

}  // namespace
