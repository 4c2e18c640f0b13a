#include "base/arrays.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/datafile.h"
#include "shell/messages.h"

namespace {

// The bytes of a file in memory: a header, then the body put in.
struct Block {
    std::vector<uint8_t> bytes{'V', 'K', 'R', 'T', 'S', 'T', 0, 1};
    DataFile s;

    void Put16(uint16_t v) {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    }
    void Put32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    }
    // Opens the stream once everything is put in.
    DataFile& Stream() {
        int32_t version;
        EXPECT_TRUE(s.OpenMemory(bytes.data(), uint32_t(bytes.size()), &version));
        return s;
    }
    size_t Pos() const { return size_t(s.readPos - bytes.data()) - 8; }
};

TEST(IntArray, ReadsSkipsAndRefusesBadCounts) {
    Block b;
    b.Put32(3);
    for (uint32_t v : {0x00010203u, 0xFF80FF01u, 0x12345678u}) b.Put32(v);
    b.Put32(0);  // an empty array
    b.Put32(2);  // skipped
    b.Put32(9);
    b.Put32(9);
    b.Put32(0xFFFFFFFFu);  // -1
    b.Put32(0x7FFFFFFFu);  // far more than memory should be asked for
    b.Put32(5);            // more than the stream holds
    b.Put32(1);

    DataFile& s = b.Stream();
    IntArray a;
    ASSERT_TRUE(a.Read(s));
    ASSERT_EQ(a.count, 3);
    EXPECT_EQ(uint32_t(a.items[2]), 0x12345678u);
    a.ReverseByte2Bits();  // byte 2: 01 -> 80, 80 -> 01, 34 -> 2C
    EXPECT_EQ(uint32_t(a.items[0]), 0x00800203u);
    EXPECT_EQ(uint32_t(a.items[1]), 0xFF01FF01u);
    EXPECT_EQ(uint32_t(a.items[2]), 0x122C5678u);

    IntArray empty;
    ASSERT_TRUE(empty.Read(s));
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(empty.items, nullptr);

    ASSERT_TRUE(SkipIntArray(s));
    EXPECT_EQ(b.Pos(), size_t(4 + 4 * 3 + 4 + 4 + 8));

    // Bad counts change nothing and say so.
    ClearShownMessages();
    EXPECT_FALSE(a.Read(s));
    EXPECT_EQ(std::string(LastShownMessage()), "File is corrupted : count -1");
    EXPECT_FALSE(a.Read(s));
    EXPECT_EQ(std::string(LastShownMessage()), "File is corrupted : count 2147483647");
    EXPECT_FALSE(a.Read(s));  // 5 items, but only one is left
    EXPECT_EQ(std::string(LastShownMessage()), "File is corrupted : count 5");
    ASSERT_EQ(a.count, 3);
    EXPECT_EQ(uint32_t(a.items[2]), 0x122C5678u);

    Block neg;
    neg.Put32(0x80000000u);
    EXPECT_FALSE(SkipIntArray(neg.Stream()));
    a.Free();
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.items, nullptr);
}

TEST(FrameRecordArray, KeepsTheFirstFrameAndSkipsTheRest) {
    Block b;
    b.Put16(3);
    b.Put16(10);
    for (uint32_t i = 0; i < 3 * 10 * 4; ++i) b.Put32(i);
    b.Put32(0xC0FFEEu);  // what follows the array

    DataFile& s = b.Stream();
    FrameRecordArray f;
    ASSERT_TRUE(f.Read(s));
    EXPECT_EQ(b.Pos(), 4u + 160u + 320u);
    EXPECT_EQ(f.frameCount, 0);
    ASSERT_EQ(f.recordCount, 10);
    EXPECT_EQ(f.records[9].w[3], 39u);
    EXPECT_EQ(uint32_t(s.ReadInt()), 0xC0FFEEu);

    // Frames that are not all there: refused, the array unchanged.
    Block cut;
    cut.Put16(1);
    cut.Put16(2);
    cut.Put32(1);
    ClearShownMessages();
    EXPECT_FALSE(f.Read(cut.Stream()));
    EXPECT_EQ(std::string(LastShownMessage()), "File is corrupted : count 1");
    ASSERT_EQ(f.recordCount, 10);
    EXPECT_EQ(f.records[9].w[3], 39u);

    // No frames: no records, nothing read or skipped (never a skip backwards).
    Block none;
    none.Put16(0);
    none.Put16(10);
    none.Put32(0xABCD);
    ASSERT_TRUE(f.Read(none.Stream()));
    EXPECT_EQ(f.recordCount, 0);
    EXPECT_EQ(f.records, nullptr);
    EXPECT_EQ(none.Pos(), 4u);
}

TEST(TwoArrayRecord, FreeReleasesBothArraysAndClears) {
    TwoArrayRecord r;
    EXPECT_EQ(r.first, nullptr);
    r.word0 = 7;
    r.word1 = 9;
    r.first = std::malloc(12);
    r.second = std::malloc(40);
    r.Free();
    EXPECT_EQ(r.first, nullptr);
    EXPECT_EQ(r.second, nullptr);
    EXPECT_EQ(r.word0 + r.word1, 0u);
    r.second = std::malloc(8);  // the destructor frees what is left
}

}  // namespace
