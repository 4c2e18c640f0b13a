#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/datafile.h"
#include "car/carrecords.h"
#include "support/bytewriter.h"

using testutil::ByteWriter;

namespace {

// A memory stream over the writer's bytes; the writer must outlive it.
struct Stream {
    explicit Stream(const ByteWriter& w) { EXPECT_TRUE(file.OpenMemory(w.bytes.data(), w.size(), &version)); }
    ~Stream() { file.Close(); }
    DataFile file;
    int32_t version = 0;
};

// A stored point record list: points, an empty member list, the count byte
// and three spare bytes, then the records.
struct ListFixture {
    struct Pt {
        float x, y;
    };
    std::vector<Pt> points;
    std::vector<std::array<int16_t, 4>> records;

    ByteWriter Write(int version) const {
        ByteWriter w(version);
        w.I32(static_cast<int32_t>(points.size()));
        for (const Pt& p : points) w.F32(p.x).F32(p.y);
        w.U8(0).U8(0).I16(0);  // member list: two dropped bytes, count 0
        w.U8(static_cast<uint32_t>(records.size())).U8(0).U8(0).U8(0);
        for (const auto& r : records)
            for (int16_t v : r) w.I16(v);
        return w;
    }
};

ListFixture FourPointsFirstOnAxis() {
    ListFixture f;
    f.points = {{0.5f, 0.0f}, {0.6f, 1.0f}, {0.7f, 2.0f}, {0.8f, 3.0f}, {0.9f, 4.0f}};
    f.records = {{0, 1, 2, 3}, {2, 3, 4, -1}, {3, 0, 7, 0}};
    return f;
}

}  // namespace

TEST(CarPointRecord, ReadsTheStoredNode) {
    ByteWriter w;
    w.I32(-65536).I32(0x18000).I32(7).F32(0.25f).I16(0x8001).U8(3).U8(0xAA);
    Stream s(w);
    CarPointRecord node{};
    ASSERT_TRUE(node.Read(&s.file));
    EXPECT_EQ(node.position.x, -65536);
    EXPECT_EQ(node.position.y, 0x18000);
    EXPECT_EQ(node.position.z, 7);
    EXPECT_EQ(node.thickness, 0.25f);
    EXPECT_EQ(node.flags, 0x8001);
    EXPECT_EQ(node.kind, 3);
    EXPECT_EQ(node.spare, 0xAA);
    EXPECT_EQ(s.file.ReadByte(), -1) << "a node is 20 bytes";
}

TEST(CarPointRecord, ShortStreamIsRefusedAndNodeKept) {
    ByteWriter w;
    w.I32(1).I32(2).I32(3).F32(1.0f).I16(1).U8(1);  // one byte short
    Stream s(w);
    CarPointRecord node{{9, 9, 9}, 9.0f, 9, 9, 9};
    EXPECT_FALSE(node.Read(&s.file));
    EXPECT_EQ(node.position.x, 9);
    EXPECT_EQ(node.thickness, 9.0f);
    EXPECT_EQ(node.kind, 9);
}

TEST(CarLinkRecord, StoredFloatBecomesMassPerMetreOrThickness) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float stored;
        uint32_t flags;
        float massPerMetre, thickness;
    } cases[] = {
        {0.2f, 0, 0.5f, 0.0f},     {100.0f, 0, 40.0f, 0.0f},
        {12.5f, 0, 12.5f, 0.0f},   {0.5f, 0, 0.5f, 0.0f},
        {40.0f, 0, 40.0f, 0.0f},   {-3.0f, 1, 0.5f, 0.0f},
        {nan, 0, 0.5f, 0.0f},      {0.2f, 2, 0.0f, 0.2f},
        {100.0f, 3, 0.0f, 100.0f}, {12.5f, 0x80000002u, 0.0f, 12.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " flags " << c.flags);
        ByteWriter w;
        w.I16(-6).I16(0x7FFF).F32(c.stored).I32(static_cast<int32_t>(c.flags));
        Stream s(w);
        CarLinkRecord beam{{1, 1}, 7.0f, 7.0f, 7.0f, 7};
        ASSERT_TRUE(beam.Read(&s.file));
        EXPECT_EQ(beam.node[0], -6);
        EXPECT_EQ(beam.node[1], 0x7FFF);
        EXPECT_EQ(beam.flags, c.flags);
        EXPECT_EQ(beam.massPerMetre, c.massPerMetre);
        EXPECT_EQ(beam.thickness, c.thickness);
        EXPECT_EQ(beam.beamMass, 0.0f);
        EXPECT_EQ(s.file.ReadByte(), -1) << "a stored beam is 12 bytes";
    }
}

TEST(CarLinkRecord, ShortStreamIsRefusedAndBeamKept) {
    ByteWriter w;
    w.I16(0).I16(1).F32(2.0f).I16(0);  // flags cut in half
    Stream s(w);
    CarLinkRecord beam{{4, 5}, 6.0f, 7.0f, 8.0f, 9};
    EXPECT_FALSE(beam.Read(&s.file));
    EXPECT_EQ(beam.node[0], 4);
    EXPECT_EQ(beam.massPerMetre, 6.0f);
    EXPECT_EQ(beam.flags, 9u);
}

TEST(MassElement, SetStoresEveryPart) {
    MassElement e{};
    e.Set(12.5f, {1, 2, 3}, {0.5f, 0.25f, 0.125f}, 0xFF336699u);
    EXPECT_EQ(e.mass, 12.5f);
    EXPECT_EQ(e.centre.y, 2.0f);
    EXPECT_EQ(e.halfExtents.z, 0.125f);
    EXPECT_EQ(e.colour, 0xFF336699u);
}

TEST(PointRecordList, ReadsEveryPartOfTheStoredList) {
    ListFixture f = FourPointsFirstOnAxis();
    // A member list with two records in place of the empty one.
    ByteWriter m(252);
    m.I32(5);
    for (const auto& p : f.points) m.F32(p.x).F32(p.y);
    m.U8(0x11).U8(0x22).I16(2);
    for (int i = 0; i < 96; i++) m.U8(static_cast<uint32_t>(i));
    m.U8(1).U8(0xA).U8(0xB).U8(0xC).I16(-2).I16(300).I16(-32768).I16(32767);
    Stream s(m);
    PointRecordList list;
    ASSERT_TRUE(list.Load(&s.file, s.version));
    ASSERT_EQ(list.count, 5);
    EXPECT_EQ(list.points[4].x, 0.9f);
    ASSERT_EQ(list.members.count, 2);
    EXPECT_EQ(list.members.records[1].bytes[0], 48);
    EXPECT_EQ(list.members.records[1].bytes[47], 95);
    ASSERT_EQ(list.recordCount, 1);
    EXPECT_EQ(list.spare[0], 0xA);
    EXPECT_EQ(list.spare[2], 0xC);
    EXPECT_EQ(list.records[0].value[0], -2);
    EXPECT_EQ(list.records[0].value[1], 300);
    EXPECT_EQ(list.records[0].value[2], -32768);
    EXPECT_EQ(list.records[0].value[3], 32767);
    EXPECT_EQ(s.file.ReadByte(), -1);

    list.Release();
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.points, nullptr);
    EXPECT_EQ(list.members.count, 0);
    EXPECT_EQ(list.members.records, nullptr);
    EXPECT_EQ(list.recordCount, 0);
    EXPECT_EQ(list.records, nullptr);
}

TEST(PointRecordList, OlderListsWithTheFirstPointOnTheAxisAreConverted) {
    const ListFixture f = FourPointsFirstOnAxis();
    ByteWriter w = f.Write(251);
    Stream s(w);
    PointRecordList list;
    ASSERT_TRUE(list.Load(&s.file, s.version));
    ASSERT_EQ(list.count, 5);
    // Pairs (0, 1) and (2, 3) exchanged; point 4 stays.
    const float xs[5] = {0.7f, 0.8f, 0.5f, 0.6f, 0.9f};
    for (int i = 0; i < 5; i++) EXPECT_EQ(list.points[i].x, xs[i]) << i;
    EXPECT_EQ(list.points[2].y, 0.0f);
    // First two values remapped 0<->2, 1<->3; 4 and above, negatives and the
    // last two values stay.
    const int32_t want[3][4] = {{2, 3, 2, 3}, {0, 1, 4, -1}, {1, 2, 7, 0}};
    ASSERT_EQ(list.recordCount, 3);
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 4; k++) EXPECT_EQ(list.records[r].value[k], want[r][k]) << r << "," << k;

    ListFixture g;
    g.points = {{1, 0}, {2, 0}, {3, 0}, {4, 0}};
    g.records = {{4, 5, 0, 0}, {-1, 3, 0, 0}};
    ByteWriter w2 = g.Write(100);
    Stream s2(w2);
    ASSERT_TRUE(list.Load(&s2.file, s2.version));
    EXPECT_EQ(list.points[0].x, 3.0f);
    EXPECT_EQ(list.records[0].value[0], 4);
    EXPECT_EQ(list.records[0].value[1], 5);
    EXPECT_EQ(list.records[1].value[0], -1);
    EXPECT_EQ(list.records[1].value[1], 1);
}

TEST(PointRecordList, ListsThatNeedNoConversionStayAsStored) {
    struct Case {
        const char* what;
        int version;
        float firstY;
        int pointCount;
    } cases[] = {
        {"version 252", 252, 0.0f, 5},
        {"later version", 300, 0.0f, 5},
        {"point 0 off the axis", 251, 0.01f, 5},
        {"fewer than four points", 251, 0.0f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListFixture f = FourPointsFirstOnAxis();
        f.points[0].y = c.firstY;
        f.points.resize(static_cast<size_t>(c.pointCount));
        ByteWriter w = f.Write(c.version);
        Stream s(w);
        PointRecordList list;
        ASSERT_TRUE(list.Load(&s.file, s.version));
        ASSERT_EQ(list.count, c.pointCount);
        for (int i = 0; i < c.pointCount; i++) EXPECT_EQ(list.points[i].x, f.points[i].x) << i;
        for (int r = 0; r < 3; r++)
            for (int k = 0; k < 4; k++) EXPECT_EQ(list.records[r].value[k], f.records[r][k]);
    }
}

TEST(PointRecordList, CorruptStreamsAreRefusedAndTheListKept) {
    const ListFixture good = FourPointsFirstOnAxis();
    struct Case {
        const char* what;
        ByteWriter bytes;
    };
    std::vector<Case> cases;
    {
        ByteWriter w(252);
        w.I32(-1);
        cases.push_back({"negative point count", w});
    }
    {
        ByteWriter w(252);
        w.I32(0x7FFFFFFF).F32(1).F32(2);
        cases.push_back({"point count beyond the stream", w});
    }
    {
        ByteWriter w(252);
        w.I32(0).U8(0).U8(0).I16(-1).U8(0).Zeros(3);
        cases.push_back({"negative member count", w});
    }
    {
        ByteWriter w(252);
        w.I32(0).U8(0).U8(0).I16(3).Zeros(48 * 2 + 4);
        cases.push_back({"member count beyond the stream", w});
    }
    {
        ByteWriter w(252);
        w.I32(0).U8(0).U8(0).I16(0).U8(0).U8(0);
        cases.push_back({"count bytes cut short", w});
    }
    cases.push_back({"records cut short", good.Write(251).Cut(1)});
    {
        ByteWriter w(252);
        w.I32(0).U8(0).U8(0).I16(0).U8(255).Zeros(3).Zeros(8 * 254);
        cases.push_back({"record count beyond the stream", w});
    }
    cases.push_back({"empty body", ByteWriter(252)});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteWriter first = good.Write(252);
        Stream s1(first);
        PointRecordList list;
        ASSERT_TRUE(list.Load(&s1.file, s1.version));
        Stream s2(c.bytes);
        EXPECT_FALSE(list.Load(&s2.file, s2.version));
        ASSERT_EQ(list.count, 5);
        EXPECT_EQ(list.points[0].x, 0.5f);
        ASSERT_EQ(list.recordCount, 3);
        EXPECT_EQ(list.records[1].value[2], 4);
        EXPECT_EQ(list.members.count, 0);
    }
}

TEST(PointRecordList, ReleasedThroughTheBaseListOperation) {
    const ListFixture f = FourPointsFirstOnAxis();
    ByteWriter w = f.Write(252);
    Stream s(w);
    PointRecordList list;
    ASSERT_TRUE(list.Load(&s.file, s.version));
    PointList2D* base = &list;
    base->Free();
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.points, nullptr);
    EXPECT_EQ(list.records, nullptr);
    EXPECT_EQ(list.recordCount, 0);
}
