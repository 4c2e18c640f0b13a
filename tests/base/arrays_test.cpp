#include "base/arrays.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/messages.h"

namespace {

// A bounded memory stream with the binary file stream's readers; reads past
// the end give zeros and a failed block read.
struct MemStream {
    std::vector<uint8_t> bytes;
    size_t pos = 0;

    void Put16(uint16_t v) {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    }
    void Put32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    }
    int32_t ReadShort() {
        uint8_t b[2] = {};
        if (!ReadBlock(b, 2)) return 0;
        return int16_t(b[0] | b[1] << 8);
    }
    int32_t ReadInt() {
        uint8_t b[4] = {};
        if (!ReadBlock(b, 4)) return 0;
        return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    }
    int ReadBlock(void* out, uint32_t n) {
        if (pos + size_t(n) > bytes.size()) {
            pos = bytes.size();
            return 0;
        }
        std::memcpy(out, bytes.data() + pos, size_t(n));
        pos += size_t(n);
        return 1;
    }
    int Skip(int32_t n) {
        if (n < 0 || pos + size_t(n) > bytes.size()) return 0;
        pos += size_t(n);
        return 1;
    }
};

TEST(IntArray, ReadsSkipsAndRefusesBadCounts) {
    MemStream s;
    s.Put32(3);
    for (uint32_t v : {0x00010203u, 0xFF80FF01u, 0x12345678u}) s.Put32(v);
    s.Put32(0);            // an empty array
    s.Put32(2);            // skipped
    s.Put32(9);
    s.Put32(9);
    s.Put32(0xFFFFFFFFu);  // -1
    s.Put32(0x7FFFFFFFu);  // far more than memory should be asked for
    s.Put32(5);            // more than the stream holds
    s.Put32(1);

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
    EXPECT_EQ(s.pos, size_t(4 * 3 + 4 + 4 + 4 + 8));

    // Bad counts change nothing and say so.
    ClearShownMessages();
    EXPECT_FALSE(a.Read(s));
    EXPECT_EQ(std::string(LastShownMessage()), "Bad count in file : -1");
    EXPECT_FALSE(a.Read(s));
    EXPECT_EQ(std::string(LastShownMessage()), "Bad count in file : 2147483647");
    EXPECT_FALSE(a.Read(s));  // the block is short
    ASSERT_EQ(a.count, 3);
    EXPECT_EQ(uint32_t(a.items[2]), 0x122C5678u);

    MemStream neg;
    neg.Put32(0x80000000u);
    EXPECT_FALSE(SkipIntArray(neg));
    a.Free();
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.items, nullptr);
}

TEST(FrameRecordArray, KeepsTheFirstFrameAndSkipsTheRest) {
    MemStream s;
    s.Put16(3);
    s.Put16(10);
    for (uint32_t i = 0; i < 3 * 10 * 4; ++i) s.Put32(i);
    s.Put32(0xC0FFEEu);  // what follows the array

    FrameRecordArray f;
    ASSERT_TRUE(f.Read(s));
    EXPECT_EQ(s.pos, 4u + 160u + 320u);
    EXPECT_EQ(f.frameCount, 0);
    ASSERT_EQ(f.recordCount, 10);
    EXPECT_EQ(f.records[9].w[3], 39u);
    EXPECT_EQ(uint32_t(s.ReadInt()), 0xC0FFEEu);

    // No frames: no records, nothing read or skipped (never a skip backwards).
    MemStream none;
    none.Put16(0);
    none.Put16(10);
    none.Put32(0xABCD);
    ASSERT_TRUE(f.Read(none));
    EXPECT_EQ(f.recordCount, 0);
    EXPECT_EQ(f.records, nullptr);
    EXPECT_EQ(none.pos, 4u);

    // Frames that are not all there: refused, the array unchanged.
    MemStream cut;
    cut.Put16(1);
    cut.Put16(2);
    cut.Put32(1);
    FrameRecordArray g;
    EXPECT_FALSE(g.Read(cut));
    EXPECT_EQ(g.recordCount, 0);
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
