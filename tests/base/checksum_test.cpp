#include "base/checksum.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/clock.h"

namespace {

const uint8_t kCheck[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(Crc, TableIsTheMsbFirstTableOfThePolynomial) {
    InitCrcTable();
    EXPECT_EQ(CrcTable[0], 0u);
    EXPECT_EQ(CrcTable[1], 0x04C11DB7u);
    EXPECT_EQ(CrcTable[2], 0x09823B6Eu);
    EXPECT_EQ(CrcTable[255], 0xB1F740B4u);
}

TEST(Crc, ReflectedStringCheckValue) {
    EXPECT_EQ(CrcString("123456789"), 0xCBF43926u);
    EXPECT_EQ(CrcString(""), 0u);
    EXPECT_EQ(CrcString("a"), 0xE8B7BE43u);
}

// The running form shifts each byte in at the low end, so feeding a message
// and four zero bytes from 0 gives the plain CRC (the inverse of the POSIX
// check value 0x765E7680); a whole block with the first word inverted and a
// final inversion gives the BZIP2 check value.
TEST(Crc, RunningFormGoldenValues) {
    InitCrcTable();
    uint8_t padded[13] = {};
    std::memcpy(padded, kCheck, 9);
    EXPECT_EQ(CrcAddBytes(0, padded, 13), 0x89A1897Fu);
    EXPECT_EQ(CrcBlock(padded, 13), 0xFC891918u);
    EXPECT_EQ(CrcBlock(kCheck, 9), 0x74527081u);
    EXPECT_EQ(CrcAddBytes(0xFFFFFFFFu, kCheck, 9), 0x466A5B7Au);

    const uint8_t four[] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(CrcBlock(four, 4), 0x12345678u);
    EXPECT_EQ(CrcBlock(four, 3), 0u);  // too short: nothing is read
    EXPECT_EQ(CrcAddBytes(0xABCDu, four, 0), 0xABCDu);
    EXPECT_EQ(CrcAddBytes(0xABCDu, four, -5), 0xABCDu);
}

TEST(Crc, ShortWordAndStringFeedTheSameBytes) {
    InitCrcTable();
    const uint8_t bytes[] = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12};
    uint32_t fields = CrcAddWord(CrcAddShort(0x1234u, 0x1234), 0x12345678);
    EXPECT_EQ(fields, CrcAddBytes(0x1234u, bytes, 6));

    EXPECT_EQ(CrcAddString(77, "plain text"), CrcAddBytes(77, "plain text", 10));
    // A character of 128 or above is sign-extended: its upper 24 bits are set
    // before the XOR.
    EXPECT_EQ(CrcAddString(0, "\xC0"), 0xFFFFFFC0u);
    EXPECT_EQ(CrcAddString(0,
                           "\xC0"
                           "A"),
              0x4E0880F5u);
    EXPECT_NE(CrcAddString(0,
                           "\xC0"
                           "A"),
              CrcAddBytes(0,
                          "\xC0"
                          "A",
                          2));
}

struct TeaCase {
    uint32_t key[4];
    uint32_t plain[2];
    uint32_t cipher[2];
};

TEST(Tea, KnownAnswersAndRoundTrip) {
    const TeaCase cases[] = {
        {{0, 0, 0, 0}, {0, 0}, {0x41EA3A0A, 0x94BAA940}},
        {{0x00112233, 0x44556677, 0x8899AABB, 0xCCDDEEFF}, {0x01234567, 0x89ABCDEF}, {0x126C6B92, 0xC0653A3E}},
        {{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, {0xFFFFFFFF, 0xFFFFFFFF}, {0x319BBEFB, 0x016ABDB2}},
    };
    for (const TeaCase& c : cases) {
        // The block is taken as it lies in memory, little-endian words.
        uint8_t block[8], expect[8];
        for (int w = 0; w < 2; ++w)
            for (int b = 0; b < 4; ++b) {
                block[4 * w + b] = uint8_t(c.plain[w] >> (8 * b));
                expect[4 * w + b] = uint8_t(c.cipher[w] >> (8 * b));
            }
        uint8_t out[8];
        TeaEncipher(block, out, c.key);
        EXPECT_EQ(std::memcmp(out, expect, 8), 0) << std::hex << c.plain[0];
        uint8_t back[8];
        TeaDecipher(out, back, c.key);
        EXPECT_EQ(std::memcmp(back, block, 8), 0);

        // In place.
        TeaEncipher(block, block, c.key);
        EXPECT_EQ(std::memcmp(block, expect, 8), 0);
        TeaDecipher(block, block, c.key);
        EXPECT_EQ(std::memcmp(back, block, 8), 0);
    }
}

class Flood : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetTestClock(true, 1000);
        ResetFloodHistory();
    }
    void TearDown() override {
        ResetFloodHistory();
        plat::SetTestClock(false);
    }
};

TEST_F(Flood, TenAttemptsAMinuteThenRefusedUntilAPause) {
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(FloodCheck(7), 0) << i;
        plat::AdvanceTestClock(1000);
    }
    EXPECT_EQ(FloodCheck(7), 1);
    EXPECT_EQ(FloodCheck(99), 0);  // another source is not affected
    // Keeping on trying keeps it refused, even after the first attempts age.
    for (int i = 0; i < 70; ++i) {
        plat::AdvanceTestClock(1000);
        EXPECT_EQ(FloodCheck(7), 1) << i;
    }
    plat::AdvanceTestClock(60001);
    EXPECT_EQ(FloodCheck(7), 0);
    EXPECT_EQ(GetFloodHistory().count, 1);  // 99 is gone as well
}

TEST_F(Flood, FullHistoryDropsTheOldestEntry) {
    for (uint32_t id = 1; id <= 80; ++id) EXPECT_EQ(FloodCheck(id), 0);
    const FloodHistory& h = GetFloodHistory();
    ASSERT_EQ(h.count, 80);
    EXPECT_EQ(h.entries[0].id, 80u);
    EXPECT_EQ(h.entries[79].id, 1u);
    EXPECT_EQ(FloodCheck(81), 0);
    EXPECT_EQ(h.count, 80);
    EXPECT_EQ(h.entries[0].id, 81u);
    EXPECT_EQ(h.entries[79].id, 2u);
}

TEST_F(Flood, ExpiredEntriesAreForgottenAndOrderKept) {
    FloodCheck(1);
    plat::AdvanceTestClock(30000);
    FloodCheck(2);
    plat::AdvanceTestClock(30000);  // 1 is exactly a window old: kept
    FloodCheck(3);
    const FloodHistory& h = GetFloodHistory();
    EXPECT_EQ(h.count, 3);
    plat::AdvanceTestClock(1);  // now 1 is older than the window
    FloodCheck(4);
    ASSERT_EQ(h.count, 3);
    EXPECT_EQ(h.entries[0].id, 4u);
    EXPECT_EQ(h.entries[1].id, 3u);
    EXPECT_EQ(h.entries[2].id, 2u);
    EXPECT_EQ(h.entries[2].timeMs, 31000u);
}

// The clock wraps at 2^32; ages are unsigned differences.
TEST_F(Flood, AgesSurviveTheClockWrap) {
    plat::SetTestClock(true, 0xFFFFF000u);
    for (int i = 0; i < 10; ++i) FloodCheck(5);
    plat::AdvanceTestClock(0x2000);  // past the wrap, 8 s later
    EXPECT_EQ(FloodCheck(5), 1);
}

}  // namespace
