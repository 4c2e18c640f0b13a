#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/datafile.h"
#include "base/fixmath.h"
#include "base/floatmath.h"
#include "support/testutil.h"

using testutil::TempDir;

TEST(MathsFileIo, WritesLittleEndianAndReadsBack) {
    TempDir dir;
    std::string name = dir.file("maths.bin");
    DataFile out;
    ASSERT_TRUE(out.CreateWrite(nullptr, name.c_str(), "VKRTST", 3));
    const FixVec v{1, -2, 0x01020304};
    FixVec::Write(&v, &out);
    const Mat3f m{{{1.0f, -2.0f, 0.5f}, {0, 0, 0}, {0, 0, 1.0f}}};
    Mat3f::Write(&m, &out);
    // A transform: nine matrix values in row order, then the translation.
    for (int i = 0; i < 9; ++i) out.WriteInt(i * 65536 - 4);
    const FixVec t{-65536, 65536, 7};
    FixVec::Write(&t, &out);
    ASSERT_TRUE(out.Close());

    std::vector<uint8_t> bytes = testutil::ReadBytes(name);
    ASSERT_EQ(bytes.size(), 8u + 12 + 36 + 48);
    const uint8_t vecBytes[12] = {1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(bytes.data() + 8, vecBytes, 12), 0);
    const uint8_t floatBytes[12] = {0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0, 0x3F};  // 1, -2, 0.5
    EXPECT_EQ(std::memcmp(bytes.data() + 20, floatBytes, 12), 0);

    DataFile in;
    int32_t version = 0;
    ASSERT_TRUE(in.OpenRead(nullptr, name.c_str(), "VKRTST", &version, 3, false));
    FixVec rv;
    FixVec::Read(&rv, &in);
    EXPECT_EQ(rv.x, 1);
    EXPECT_EQ(rv.y, -2);
    EXPECT_EQ(rv.z, 0x01020304);
    // The matrix read back as three rows of float vectors.
    Vec3f rows[3];
    for (Vec3f& row : rows) EXPECT_EQ(Vec3f::Read(&row, &in), 1);
    EXPECT_EQ(rows[0].x, 1.0f);
    EXPECT_EQ(rows[0].y, -2.0f);
    EXPECT_EQ(rows[0].z, 0.5f);
    EXPECT_EQ(rows[2].z, 1.0f);
    FixTransform tr;
    FixTransform::Read(&tr, &in);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(tr.m.m[i / 3][i % 3], i * 65536 - 4);
    EXPECT_EQ(tr.t.x, -65536);
    EXPECT_EQ(tr.t.y, 65536);
    EXPECT_EQ(tr.t.z, 7);
    in.Close();
}

TEST(MathsFileIo, ShortBodyReadsAsZeros) {
    // Header, then two and a half integers.
    const uint8_t block[] = {'V', 'K', 'R', 'T', 'S', 'T', 0, 1, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0};
    DataFile in;
    int32_t version = 0;
    ASSERT_TRUE(in.OpenMemory(block, sizeof block, &version));
    FixVec v{9, 9, 9};
    FixVec::Read(&v, &in);
    EXPECT_EQ(v.x, 5);
    EXPECT_EQ(v.y, 6);
    EXPECT_EQ(v.z, 0);

    ASSERT_TRUE(in.OpenMemory(block, sizeof block, &version));
    Vec3f f{1, 1, 1};
    EXPECT_EQ(Vec3f::Read(&f, &in), 0);
    in.Close();
}
