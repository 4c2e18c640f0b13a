#include <gtest/gtest.h>

#include <cstdint>

#include "base/datafile.h"
#include "car/services.h"
#include "support/bytewriter.h"
#include "support/testutil.h"

using testutil::ByteWriter;

namespace {

struct Stream {
    explicit Stream(const ByteWriter& w) { EXPECT_TRUE(file.OpenMemory(w.bytes.data(), w.size(), &version)); }
    ~Stream() { file.Close(); }
    DataFile file;
    int32_t version = 0;
};

}  // namespace

TEST(PointList2D, ReadsCountAndPairs) {
    ByteWriter w;
    w.I32(2).F32(1.5f).F32(-2.0f).F32(0.25f).F32(8.0f).U8(0x5A);
    Stream s(w);
    PointList2D list;
    ASSERT_TRUE(list.Read(&s.file, 0));
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.points[0].x, 1.5f);
    EXPECT_EQ(list.points[0].y, -2.0f);
    EXPECT_EQ(list.points[1].x, 0.25f);
    EXPECT_EQ(list.points[1].y, 8.0f);
    EXPECT_EQ(s.file.ReadByte(), 0x5A) << "reading stops after the pairs";

    ByteWriter empty;
    empty.I32(0);
    Stream s2(empty);
    ASSERT_TRUE(list.Read(&s2.file, 0));
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.points, nullptr);
}

TEST(PointList2D, LyingCountsAreRefusedAndTheListKept) {
    struct Case {
        const char* what;
        ByteWriter bytes;
    };
    ByteWriter negative, huge, oneShort, noCount;
    negative.I32(-1).F32(1).F32(1);
    huge.I32(0x10000000).F32(1).F32(1);
    oneShort.I32(2).F32(1).F32(1).F32(1).Zeros(3);
    noCount.U8(1).U8(0);
    const Case cases[] = {{"negative", negative},
                          {"far beyond the stream", huge},
                          {"one byte short", oneShort},
                          {"count cut short", noCount}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteWriter good;
        good.I32(1).F32(3.0f).F32(4.0f);
        Stream s1(good);
        PointList2D list;
        ASSERT_TRUE(list.Read(&s1.file, 0));
        Stream s2(c.bytes);
        EXPECT_FALSE(list.Read(&s2.file, 0));
        ASSERT_EQ(list.count, 1);
        EXPECT_EQ(list.points[0].y, 4.0f);
    }
}

TEST(PointList2D, FileStreamCountsAreCheckedAgainstTheFile) {
    testutil::TempDir dir;
    const std::string name = dir.file("points.bin");
    ByteWriter w(1, "VKRPTS");
    w.I32(1000).F32(1).F32(2);
    ASSERT_TRUE(testutil::WriteBytes(name, w.bytes));
    DataFile file;
    int32_t version = 0;
    ASSERT_TRUE(file.OpenRead(nullptr, name.c_str(), "VKRPTS", &version, 1, true));
    PointList2D list;
    EXPECT_FALSE(list.Read(&file, version));
    EXPECT_EQ(list.count, 0);
    file.Close();

    ByteWriter ok(1, "VKRPTS");
    ok.I32(1).F32(1).F32(2);
    ASSERT_TRUE(testutil::WriteBytes(name, ok.bytes));
    ASSERT_TRUE(file.OpenRead(nullptr, name.c_str(), "VKRPTS", &version, 1, true));
    ASSERT_TRUE(list.Read(&file, version));
    EXPECT_EQ(list.points[0].y, 2.0f);
    file.Close();
}

TEST(CountedList, ReadsRecordsAfterTheTwoDroppedBytes) {
    ByteWriter w;
    w.U8(0xEE).U8(0xFF).I16(2);
    for (int i = 0; i < 96; i++) w.U8(static_cast<uint32_t>(200 - i));
    w.U8(0x77);
    Stream s(w);
    CountedList list;
    ASSERT_TRUE(list.Read(&s.file, 0));
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.records[0].bytes[0], 200);
    EXPECT_EQ(list.records[1].bytes[47], 200 - 95);
    EXPECT_EQ(s.file.ReadByte(), 0x77);
    list.Free();
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.records, nullptr);
}

TEST(CountedList, NegativeOrLyingCountsAreRefusedAndTheListKept) {
    ByteWriter negative, beyond, noCount;
    negative.U8(0).U8(0).I16(-1).Zeros(48);
    beyond.U8(0).U8(0).I16(3).Zeros(48 * 2);
    noCount.U8(0).U8(0).U8(1);
    const ByteWriter* cases[] = {&negative, &beyond, &noCount};
    for (const ByteWriter* c : cases) {
        ByteWriter good;
        good.U8(0).U8(0).I16(1).Zeros(47).U8(9);
        Stream s1(good);
        CountedList list;
        ASSERT_TRUE(list.Read(&s1.file, 0));
        Stream s2(*c);
        EXPECT_FALSE(list.Read(&s2.file, 0));
        ASSERT_EQ(list.count, 1);
        EXPECT_EQ(list.records[0].bytes[47], 9);
        list.Free();
    }
}
